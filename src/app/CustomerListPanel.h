// TCustomerListPanel: the "Customer list" tool panel: the current customer list with its lines,
// the commands on the lists and their print, export and copy.
#pragma once

#include "lists/ListLineModel.h"
#include "lists/ListStore.h"
#include "widgets/ToolPanel.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>

class QAction;
class QComboBox;
class QLabel;
class QPrinter;
class QTableView;
struct TMainWindowSeams;

// The current list of a TListStore as a tool panel: the chooser of the lists (most recent
// first) with New, Rename and Delete, the list's name and date, its lines (code, vendor, name,
// quantity and note, the last two edited in place), the number of lines and the total quantity,
// and Print, Export (separated by "," or ";") and Copy. Delete removes the selected lines,
// Ctrl+Z takes the last removals back; a double click on a line asks for a jump to its part.
// Every change is committed to the store at once; a refused one is shown through the prompt
// seam and changes nothing. The dialogs are the window's seams' when set (read as they open).
class TCustomerListPanel : public TToolPanel
{
    Q_OBJECT
public:
    TCustomerListPanel(TListStore &store, const TMainWindowSeams &seams, QWidget *parent = nullptr);
    ~TCustomerListPanel() override;

    // After the store's opening: the last used list, or a panel that takes no commands when the
    // store could not be opened.
    void Start(bool storeOpened);
    bool usable() const { return m_usable; }

    TListLineModel &model() { return *m_model; }
    QTableView *view() const { return m_view; }

    // Puts the parts on the current list (a new one when there is none), raising the quantity
    // of a part already on it; selects their lines. False when refused.
    bool AddParts(const QList<TListPart> &parts);

    // The commands, as the panel's buttons run them.
    void NewList();
    void RenameList();
    void DeleteList();
    void ShowList(qint64 listId);
    void RemoveSelectedLines();
    void UndoRemoval();
    bool PrintList(QPrinter &printer);
    void PrintActionExecute();
    // `path` empty: asks for the file. False when nothing was written.
    bool ExportList(QChar separator, const QString &path = QString());
    void CopyList();

signals:
    // A double click on a line (not on its quantity or note, which it edits).
    void jumpRequested(const TListLine &line);

private:
    QAction *NewAction(const char *name, const QString &text, const QKeySequence &shortcut = {});
    void FillChooser();
    void ShowInfo();
    void UpdateCommands();
    template<typename F> bool Guarded(F &&work);
    std::optional<QString> AskListName(const QString &title, const QString &current);

    TListStore &m_store;
    const TMainWindowSeams &m_seams;
    TListLineModel *m_model = nullptr;
    QComboBox *m_chooser = nullptr;
    QLabel *m_title = nullptr;
    QTableView *m_view = nullptr;
    QLabel *m_totals = nullptr;
    QAction *m_newAction = nullptr;
    QAction *m_renameAction = nullptr;
    QAction *m_deleteAction = nullptr;
    QAction *m_removeAction = nullptr;
    QAction *m_undoAction = nullptr;
    QAction *m_printAction = nullptr;
    QAction *m_exportCommaAction = nullptr;
    QAction *m_exportSemicolonAction = nullptr;
    QAction *m_copyAction = nullptr;
    bool m_usable = false;
};
