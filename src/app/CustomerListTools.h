// TCustomerListTools: the main window's customer lists: the store, the "Customer list" tool
// panel beside the detail panel, its View menu entry, adding parts from the result list and the
// detail panel, and the jump from a line to its part.
#pragma once

#include "lists/ListStore.h"

#include <QList>
#include <QObject>
#include <memory>

class QAction;
class QMenu;
class QSplitter;
class QWidget;
class TCustomerListPanel;
class TMainWindow;

// The customer lists of one main window, which owns them; they work on its controls.
class TCustomerListTools : public QObject
{
public:
    explicit TCustomerListTools(TMainWindow &window);
    ~TCustomerListTools() override;

    // The information area: `detailArea` with the panel beside it, in a splitter.
    QWidget *BuildBeside(QWidget *detailArea, QWidget *parent);
    // The View menu's entry of the panel.
    void BuildCommands(QMenu *view);
    // Once the result list and the detail panel are in place: opens the lists (a notice once
    // when the file could not be used as it was), the add commands, the panel's visibility.
    void Connect();
    // After the catalogue was opened (a new group, a data update): marks the lines whose part
    // is no longer in it.
    void CatalogOpened();

    // The selected rows of the result list (or its current row) onto the current list.
    bool AddSelectedParts();
    // The part the detail panel shows.
    bool AddShownPart();
    // A line's part in the result list, as the OEM look-up's jump (a change of vendor and group
    // when needed).
    void JumpToLine(const TListLine &line);

    TListStore &store() { return m_store; }
    TCustomerListPanel *panel() const { return m_panel; }

    // The panel shown or hidden, as the user left it.
    void TogglePanel();
    void ApplyVisibility();

private:
    QList<TListPart> PartsOfRows(const QList<int> &rows) const;

    TMainWindow &m_window;
    TListStore m_store;
    TCustomerListPanel *m_panel = nullptr;
    QSplitter *m_splitter = nullptr;
    bool m_sizeDeferred = false; // the first sizing waited for the layout once
    QAction *m_viewAction = nullptr;
    QAction *m_addAction = nullptr;
    QAction *m_addShownAction = nullptr;
};
