// TSplashHost: what the splash window asks of the main window (choice, catalogue, plugs of
// accounts and updates), so TSplashForm never needs TMainWindow.
#pragma once

#include "core/MainState.h"

#include <cstdint>

class TDatabase;
class TSplashForm;
class TUpdatePanel;

// What the splash window needs from the main window, so that it never knows TMainWindow.
class TSplashHost
{
public:
    virtual ~TSplashHost() = default;

    virtual TGroupChoice &GroupChoice() = 0;
    // The catalogue connection the vendor and group queries run on.
    virtual TDatabase &CatalogConnection() = 0;
    // Opens the catalogue; on failure it has reported the error and asked the application to
    // end (the shutdown clean-up included), and returns false.
    virtual bool OpenCatalog() = 0;
    // True during a change of group until the splash window is destroyed.
    virtual bool ChangingGroup() const = 0;
    virtual void SetChangingGroup(bool changing) = 0;
    // Ends the process: the new executable of start mode 1 when the data update returns.
    virtual void TerminateApplication() = 0;

    // Plugs of the accounts and update code; the defaults are the offline behaviour.
    //
    // Prepares the user database and fills the login panel; false when accounts cannot be used,
    // and the splash window goes straight on to the catalogue.
    virtual bool SetUpLoginPanel(TSplashForm &splash) { return false; }
    // The data update (start modes 1 and 2), reporting to the update panel.
    virtual void RunDataUpdate(TUpdatePanel &panel) { }
    // Checks the handed-over session with the server (mode 1: silently).
    virtual bool EnsureSession(int mode) { return false; }
    // Records the logged-in user in the user database.
    virtual void RememberUser() { }
};
