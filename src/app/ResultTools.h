// TResultTools: the tools around the main window's result list: the count and "nothing found",
// copying, export and print, the OEM look-up in all brands, Back and Forward, the remembered
// window, the keyboard shortcuts to the filter fields and the wheel over the navigation area.
#pragma once

#include "results/ResultText.h"
#include "search/NavigationHistory.h"
#include "search/OemLookup.h"

#include <QObject>

class QAction;
class QLabel;
class QMenu;
class QPrinter;
class TFiltersInForcePanel;
class TMainWindow;
class TResultColumns;

// The result list's tools of one main window, which owns them; they work on its controls.
class TResultTools : public QObject
{
public:
    explicit TResultTools(TMainWindow &window);
    ~TResultTools() override;

    // The File and View commands, the result list's context menu, the status bar's count and
    // the history's hand-made changes; BuildCommands with the menus, Connect once the
    // navigation panels are in place.
    void BuildCommands(QMenu *file, QMenu *view);
    void Connect();

    // The result list as cells: the visible columns and the category name, every row in list
    // order, or only the selected rows (in list order).
    TResultTable ResultTable(bool selectedOnly) const;
    // Every row of the result list in the same cells, read from the result query as they are
    // asked for (export and print hold no second copy of a long list).
    TResultRows ResultRows() const;
    // The result list's context menu and Ctrl+C: codes, OEM lists or whole rows of the
    // selected rows to the clipboard.
    void CopySelectedCodes();
    void CopySelectedOemLists();
    void CopySelectedRows();
    // File menu. `path` empty: asks for the file. False when nothing was written.
    bool ExportList(const QString &path = QString());
    bool PrintList(QPrinter &printer);
    void PrintListActionExecute();
    QString PrintTitle() const;
    // The OEM look-up over all brands, with a number to start from (empty: the field's or the
    // detail panel's selected number).
    void FindOemActionExecute(const QString &oem = QString());
    // Jumps to a look-up row: here when it is of the current vendor and group (not "All"),
    // else after a change of group the user confirms.
    void JumpToLookupRow(const TOemLookupRow &row);

    // Back and Forward: the navigation point before the last jump, several levels deep.
    TNavigationPoint CurrentNavigationPoint() const;
    void RestoreNavigationPoint(const TNavigationPoint &point);
    void RememberJump();
    void BackActionExecute();
    void ForwardActionExecute();
    const TNavigationHistory &history() const { return m_history; }

    // The window's place, size, maximised state, the result columns and the list's height, kept
    // in the per-user settings.
    void SaveWindowLayout();
    void RestoreWindowLayout();
    void ResetWindowLayout();
    // Shows the window as it was left (maximised the first time).
    void ShowRemembered();

private:
    void ShowResultCount();
    void FollowOemListsOfSelection(QAction *copyOem);
    // Export and print wait until the rows of a search have all come in.
    void UpdateListActions();
    // Makes the part a restored point or a jump asked for the current row once its row is in
    // the list; each row is looked at once per search, as the rows stream in.
    void ApplyPendingPart();
    void SetPendingPart(int partId);
    void UpdateHistoryActions();
    void RestorePropertyChoices(const TNavigationPoint &point);

    // The filters-in-force panel below the "nothing found" message, on the window's choices.
    static TFiltersInForcePanel *NewFiltersInForcePanel(TMainWindow &window, QWidget *parent);

    TMainWindow &m_window;
    QAction *ExportListAction = nullptr;
    QAction *PrintListAction = nullptr;
    QAction *FindOemAction = nullptr;
    QAction *BackAction = nullptr;
    QAction *ForwardAction = nullptr;
    QAction *FocusCodeAction = nullptr;
    QAction *FocusOemAction = nullptr;
    TResultColumns *m_columns = nullptr; // the result list's widths, by content or by hand
    QLabel *ResultCountLabel = nullptr; // the status bar's count of the last search
    QLabel *NothingFoundLabel = nullptr; // over the empty result list
    TFiltersInForcePanel *FiltersInForcePanel = nullptr; // below it: what narrows the list
    TNavigationHistory m_history;
    int m_pendingPartId = -1;
    int m_pendingScanned = 0; // the rows of the list already looked at for it
    bool m_restoringPoint = false;
};
