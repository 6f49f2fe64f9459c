// TListStore: the customer lists in lists.sqb (lists, their lines, the undo of removals), with
// TListInfo, TListPart, TListLine, TListOpenResult, EListError and ParseListQuantity.
#pragma once

#include "core/Exceptions.h"

#include <QDate>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class TDatabase;
class QTimer;

// A change the lists cannot take: a quantity out of range, an empty name, a list or line that
// another program removed meanwhile, a failed statement. The message is the user's (translated).
DRAVOK_DECLARE_EXCEPTION(EListError, EComCodeException)

inline const QString kListFileName = QStringLiteral("lists.sqb");
inline constexpr int kMinListQuantity = 1;
inline constexpr int kMaxListQuantity = 9999;
// How many removals Undo can take back.
inline constexpr int kListUndoDepth = 100;

// One list: a customer or a job, with its date, and its totals.
struct TListInfo
{
    qint64 Id = 0;
    QString Name;
    QDate Date;
    int LineCount = 0;
    qint64 TotalQuantity = 0;
};

// A part as the user saw it when adding it: its identity in the catalogue, and what was shown.
struct TListPart
{
    qint64 PartId = 0;
    qint64 VendorId = 0;
    qint64 GroupId = 0;
    QString VendorName;
    QString Code;
    QString Name;
    QString OemNumbers;
};

struct TListLine
{
    qint64 Id = 0;
    qint64 ListId = 0;
    qint64 Position = 0;
    TListPart Part;
    int Quantity = 1;
    QString Note;
    bool Missing = false; // the part is no longer in the catalogue
};

// What opening the file gave: whether the lists can be used, and a text to show the user once
// (a damaged file kept aside, a file of a newer program, a folder that cannot be created).
struct TListOpenResult
{
    bool Opened = false;
    QString Notice;
    QString KeptAsidePath; // where a damaged or foreign file was moved, when one was
};

// The outcome of adding one part: its line, and whether it joined a line already there.
struct TListAddResult
{
    qint64 LineId = 0;
    bool Merged = false;
    int Quantity = 0; // the line's quantity afterwards
};

// A quantity typed by the user: a whole number from 1 to 9999 (blanks around it allowed);
// otherwise nothing, with the reason in `error`.
std::optional<int> ParseListQuantity(const QString &text, QString *error = nullptr);
// The message for a quantity out of range.
QString ListQuantityError();

// The customer lists of one user, in a SQLite file of their own ($XDG_DATA_HOME/Dravok/lists.sqb).
// Every change is one transaction, committed before the call returns, so a line the window shows
// as added survives a kill. Two programs of the same user share the file: WAL, a busy time-out,
// and checkForOutsideChanges() to notice the other's commits. Calls on a closed store throw
// EListError. User-interface thread only.
class TListStore : public QObject
{
    Q_OBJECT
public:
    explicit TListStore(QObject *parent = nullptr);
    ~TListStore() override;

    // $XDG_DATA_HOME/Dravok/lists.sqb (~/.local/share/Dravok/lists.sqb by default).
    static QString DefaultFilePath();

    // Opens the file, creating it (and its folder) when missing and bringing an older schema up
    // to date. A file that is not SQLite, is damaged, or is another program's SQLite file is
    // never written to: it is renamed to "<name>.damaged-YYYYMMDD-HHMMSS" (with its WAL) and a
    // new file is started; the result's Notice says so. `programFolder` chooses the SQLite
    // library as for the user database (empty: AppContext().ProgramFolder).
    TListOpenResult open(const QString &filePath = DefaultFilePath(),
                         const QString &programFolder = QString());
    void close();
    bool isOpen() const;
    QString filePath() const { return m_path; }

    // Lists.
    qint64 createList(const QString &name, const QDate &date);
    void renameList(qint64 listId, const QString &name);
    void setListDate(qint64 listId, const QDate &date);
    void deleteList(qint64 listId);
    // Every list, most recently used or changed first.
    QList<TListInfo> lists();
    std::optional<TListInfo> list(qint64 listId);
    // The last used list: the one made current here, or at opening the one made current last
    // (kept in the file's State table, so by this program or another one); when it is gone,
    // the most recent list; 0 when there is none. Another program's choice does not switch the
    // list of this one while it runs.
    qint64 currentListId();
    void setCurrentList(qint64 listId);

    // Lines. Adding a part already on the list raises its quantity instead of adding a line;
    // the sum may not pass 9999. Several parts are added in one transaction (all or nothing).
    TListAddResult addPart(qint64 listId, const TListPart &part, int quantity = 1);
    QList<TListAddResult> addParts(qint64 listId, const QList<TListPart> &parts);
    QList<TListLine> lines(qint64 listId);
    std::optional<TListLine> line(qint64 lineId);
    void setQuantity(qint64 lineId, int quantity);
    void setNote(qint64 lineId, const QString &note);
    // Removes the lines (of one list) as one step that undoRemoval takes back.
    void removeLines(const QList<qint64> &lineIds);
    bool canUndoRemoval(qint64 listId) const;
    // Puts the last removed lines of the list back at their places with their values; a part
    // added again meanwhile joins its old line. False when there is nothing to undo or the list
    // is gone.
    bool undoRemoval(qint64 listId);

    // After a data update: marks the lines (of every list) whose part is no longer in the
    // catalogue, and clears the mark of those that are back. The catalogue form counts a part
    // as present when its ID is there with the same vendor. Returns the marked lines' count.
    int markMissingParts(const QSet<qint64> &existingPartIds);
    int markMissingParts(TDatabase &catalog);

    // True when another connection committed to the file since the last call (or since opening);
    // emits changed() then. Cheap enough for a timer.
    bool checkForOutsideChanges();
    // Polls checkForOutsideChanges every `milliseconds` (0 stops).
    void watchOutsideChanges(int milliseconds);

    // Test seam: runs inside every write transaction just before its commit.
    std::function<void()> beforeCommit;

signals:
    // After every change committed here, and when another program's change was noticed.
    void changed();

private:
    struct TUndoStep
    {
        qint64 ListId = 0;
        QList<TListLine> Lines;
    };

    TDatabase &db() const;
    void requireOpen() const;
    template<typename F> auto write(F &&work);
    void touch(qint64 listId);
    bool listExists(qint64 listId);
    bool undoStep(const TUndoStep &step);
    TListAddResult addOne(qint64 listId, const TListPart &part, int quantity);
    qint64 readDataVersion();
    int markMissing(const std::function<bool(qint64 partId, qint64 vendorId)> &exists);
    TListOpenResult openFile(const QString &programFolder, bool afterMovingAside);

    std::unique_ptr<TDatabase> m_db;
    QString m_path;
    qint64 m_dataVersion = 0;
    qint64 m_currentListId = 0;
    bool m_openFoundBusy = false; // the last openFile failed on the other program's lock
    std::vector<TUndoStep> m_undo;
    QTimer *m_watch = nullptr;
};
