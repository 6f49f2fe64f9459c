// TUpdatePanel, TUpdateButton: the update panel as the update steps see it, free of widgets.
#pragma once

#include "core/AppContext.h"

#include <QString>
#include <cstdint>

// The buttons of the update panel: the action button ("Continue") and the cancel button.
enum class TUpdateButton : uint8_t { Action, Cancel };

// What the update steps report to and ask of the update panel, free of widgets: the splash
// window implements it, tests give a recording one. Clicks on the two buttons set the
// process-wide flags UpdateActionRequested and UpdateCancelRequested of the context (the
// connector's worker reads the cancel flag too); the helpers at the end read and clear them.
class TUpdatePanel
{
public:
    virtual ~TUpdatePanel() = default;

    // The panel itself; showing it puts it above the login panel.
    virtual void ShowPanel() = 0;
    virtual void HidePanel() = 0;
    virtual bool PanelVisible() const = 0;
    // The login panel beneath it, hidden by an update that logged in by itself.
    virtual void HideLoginPanel() = 0;

    // The two text lines, "Current task:" and "Current file:".
    virtual void SetStatusText(const QString &text) = 0;
    virtual void SetFileText(const QString &text) = 0;
    virtual QString StatusText() const = 0;
    virtual QString FileText() const = 0;

    // The progress bar; `maximum` 100 unless a step says otherwise.
    virtual void SetProgress(int position, int maximum = 100) = 0;
    virtual int Progress() const = 0;
    // The amount line beside the bar: how much of a download has arrived and how fast, or how
    // many pictures of the picture step; empty when the step has no amount to show.
    virtual void SetProgressText(const QString &text) = 0;
    virtual QString ProgressText() const = 0;

    // The two home-made buttons: caption, default mark (0 or 1), enabled state.
    virtual void SetButtonCaption(TUpdateButton button, const QString &caption) = 0;
    virtual QString ButtonCaption(TUpdateButton button) const = 0;
    virtual void SetButtonDefault(TUpdateButton button, int mark) = 0;
    virtual void EnableButton(TUpdateButton button) = 0;
    virtual void DisableButton(TUpdateButton button) = 0;

    // Lets the user-interface thread process its pending window messages, so the panel repaints
    // and its buttons react during a long step.
    virtual void ProcessMessages() = 0;

    // Clears both flags, then counts down from n to 1 on the button's caption, filling the "%u"
    // of `format` with the count, one second per count in 100 ms slices that process window
    // messages; returns as soon as a button is clicked. The caption keeps the last text shown;
    // the caller reads the flags to learn which button, if any, was clicked.
    virtual void Countdown(TUpdateButton caption, const QString &format, unsigned n) = 0;

    // Shows an update error: the file line shows the text, the cancel button gets the default
    // mark and counts down "Finish (%u)" from 5.
    virtual void ShowUpdateError(const QString &text) = 0;

    // The two flags of the buttons.
    static bool ActionRequested() { return AppContext().UpdateActionRequested.load() != 0; }
    static bool CancelRequested() { return AppContext().UpdateCancelRequested.load() != 0; }
    static void ClearRequests()
    {
        AppContext().UpdateActionRequested = 0;
        AppContext().UpdateCancelRequested = 0;
    }
};
