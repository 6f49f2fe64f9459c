// TListLineModel: a customer list's lines for a view, edits committed to the store.
#include "lists/ListLineModel.h"

#include "core/Translation.h"
#include "lists/ListText.h"

#include <QBrush>

#include <algorithm>

// Shows one customer list from a copy in m_lines and writes edits to the store, not to that copy.
// An edit, addition, removal or undo calls the store; its changed() signal, sent after the commit,
// brings storeChanged() and reload(), which alone carries new content into m_lines and tells the
// view. The methods that look at rows after a store call rely on that signal arriving directly,
// within the call. A store error comes as an EListError and leaves through errorOccurred, mostly
// with the rows as they were. The store is held by reference, so it must outlive the model.
TListLineModel::TListLineModel(TListStore &store, QObject *parent)
    : QAbstractTableModel(parent)
    , m_store(store)
{
    connect(&m_store, &TListStore::changed, this, &TListLineModel::storeChanged);
}

void TListLineModel::setListId(qint64 listId)
{
    if (listId == m_listId)
        return;
    beginResetModel();
    m_listId = listId;
    // Emptied inside the reset, so that reload() fills an empty table by inserting rows. If that
    // read fails, the view shows no lines rather than the former list's lines under the new ID.
    m_lines.clear();
    m_info = {};
    endResetModel();
    reload();
}

int TListLineModel::rowOfLine(qint64 lineId) const
{
    for (qsizetype row = 0; row < m_lines.size(); ++row)
        if (m_lines.at(row).Id == lineId)
            return int(row);
    return -1;
}

void TListLineModel::fail(const QString &message)
{
    emit errorOccurred(message);
}

void TListLineModel::storeChanged()
{
    reload();
}

void TListLineModel::reload()
{
    // With no list chosen or the store closed both stay empty, and the code below then removes the
    // rows shown.
    QList<TListLine> fresh;
    TListInfo info;
    if (m_listId != 0 && m_store.isOpen()) {
        try {
            fresh = m_store.lines(m_listId);
            info = m_store.list(m_listId).value_or(TListInfo {});
        } catch (const EListError &e) {
            // Nothing has been changed yet, so a failed read keeps the rows and totals on show.
            fail(e.message());
            return;
        }
    }
    // Lines added (at the end, or back at their places by an undo) or removed: only those rows
    // change, so the view keeps its selection and current row; anything else is a new table.
    const auto isSubsequence = [](const QList<TListLine> &part, const QList<TListLine> &whole) {
        // Matches IDs in order, in one pass. Part 3, 7 in whole 3, 5, 7: i becomes 1 at 3, stays
        // at 5, becomes 2 at 7, which is the size. Part 7, 3 ends with i at 1 and fails.
        qsizetype i = 0;
        for (const TListLine &line : whole)
            if (i < part.size() && part.at(i).Id == line.Id)
                ++i;
        return i == part.size();
    };
    // Equal sizes with the same IDs in the same order come here too and insert nothing.
    if (fresh.size() >= m_lines.size() && isSubsequence(m_lines, fresh)) {
        // Rows before `row` already agree with fresh. From 3, 7 to 3, 5, 7: row 0 matches, 5 is
        // inserted at row 1, and 7, now at row 2, matches.
        for (qsizetype row = 0; row < fresh.size(); ++row) {
            if (row < m_lines.size() && m_lines.at(row).Id == fresh.at(row).Id) {
                m_lines[row] = fresh.at(row);
                continue;
            }
            beginInsertRows({}, int(row), int(row));
            m_lines.insert(row, fresh.at(row));
            endInsertRows();
        }
    } else if (isSubsequence(fresh, m_lines)) {
        // Goes backwards so that a removal never shifts a row still to be looked at. From 3, 5, 7
        // to 3, 7: 7 matches, 5 goes, 3 matches. Once next is -1, the rows left are all removed.
        for (qsizetype row = m_lines.size() - 1, next = fresh.size() - 1; row >= 0; --row) {
            if (next >= 0 && m_lines.at(row).Id == fresh.at(next).Id) {
                m_lines[row] = fresh.at(next--);
                continue;
            }
            beginRemoveRows({}, int(row), int(row));
            m_lines.removeAt(row);
            endRemoveRows();
        }
    } else {
        beginResetModel();
        m_lines = fresh;
        endResetModel();
    }
    // Kept rows were overwritten above without a signal, so the whole table is announced. An empty
    // table has no last row to name.
    if (!m_lines.isEmpty())
        emit dataChanged(index(0, 0), index(int(m_lines.size()) - 1, ColumnCount - 1));
    const bool infoChanged = info.Id != m_info.Id || info.Name != m_info.Name
        || info.Date != m_info.Date || info.LineCount != m_info.LineCount
        || info.TotalQuantity != m_info.TotalQuantity;
    // Stored before the signal, so that a slot calling listInfo() reads the new values.
    m_info = info;
    if (infoChanged)
        emit listInfoChanged();
}

QList<int> TListLineModel::addParts(const QList<TListPart> &parts)
{
    if (m_listId == 0) {
        fail(_("No list is chosen."));
        return {};
    }
    QList<TListAddResult> added;
    try {
        // One transaction for all the parts: if one is refused, none is added. The reload has run
        // by the time this returns, so the new lines have rows.
        added = m_store.addParts(m_listId, parts);
    } catch (const EListError &e) {
        fail(e.message());
        return {};
    }
    QList<int> rows;
    // The same part given twice yields the same line ID twice, but its row is listed once.
    for (const TListAddResult &result : added)
        if (const int row = rowOfLine(result.LineId); row >= 0 && !rows.contains(row))
            rows.append(row);
    return rows;
}

bool TListLineModel::removeLineRows(const QList<int> &rows)
{
    // IDs are gathered first, because the store call reloads m_lines and row numbers then mean
    // other lines. Rows out of range are skipped.
    QList<qint64> ids;
    for (const int row : rows)
        if (row >= 0 && row < m_lines.size())
            ids.append(m_lines.at(row).Id);
    if (ids.isEmpty())
        return false;
    try {
        m_store.removeLines(ids);
    } catch (const EListError &e) {
        fail(e.message());
        return false;
    }
    return true;
}

bool TListLineModel::canUndoRemoval() const
{
    return m_listId != 0 && m_store.canUndoRemoval(m_listId);
}

bool TListLineModel::undoRemoval()
{
    if (m_listId == 0)
        return false;
    try {
        // False without a message means that there was nothing to undo or that the list is gone.
        return m_store.undoRemoval(m_listId);
    } catch (const EListError &e) {
        fail(e.message());
        return false;
    }
}

int TListLineModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_lines.size());
}

int TListLineModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TListLineModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_lines.size())
        return {};
    const TListLine &line = m_lines.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        switch (index.column()) {
        case CodeColumn:
            return line.Part.Code;
        case VendorColumn:
            return line.Part.VendorName;
        case NameColumn:
            return line.Part.Name;
        case QuantityColumn:
            return line.Quantity;
        case NoteColumn:
            return line.Note;
        default:
            return {};
        }
    case Qt::ToolTipRole: {
        QStringList tip;
        if (line.Missing)
            tip.append(MissingPartText());
        if (index.column() == NameColumn && !line.Part.OemNumbers.isEmpty())
            tip.append(_("OEM numbers") + QStringLiteral(": ") + line.Part.OemNumbers);
        if (index.column() == NoteColumn && !line.Note.isEmpty())
            tip.append(line.Note);
        return tip.isEmpty() ? QVariant() : QVariant(tip.join(u'\n'));
    }
    case Qt::ForegroundRole:
        return line.Missing ? QVariant(QBrush(Qt::gray)) : QVariant();
    case Qt::TextAlignmentRole:
        return index.column() == QuantityColumn ? QVariant(int(Qt::AlignRight | Qt::AlignVCenter))
                                                : QVariant();
    case LineIdRole:
        return line.Id;
    case PartIdRole:
        return line.Part.PartId;
    case VendorIdRole:
        return line.Part.VendorId;
    case GroupIdRole:
        return line.Part.GroupId;
    case MissingRole:
        return line.Missing;
    default:
        return {};
    }
}

QVariant TListLineModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical)
        return section + 1;
    switch (section) {
    case CodeColumn:
        return _("Code");
    case VendorColumn:
        return _("Vendor");
    case NameColumn:
        return _("Name");
    case QuantityColumn:
        return _("Quantity");
    case NoteColumn:
        return _("Note");
    default:
        return {};
    }
}

Qt::ItemFlags TListLineModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    if (index.isValid() && (index.column() == QuantityColumn || index.column() == NoteColumn))
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool TListLineModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || index.row() >= m_lines.size())
        return false;
    // Not to be used after the store call: the reload inside it may replace or remove this
    // element. That reload also sends dataChanged, so it is not sent here.
    TListLine &line = m_lines[index.row()];
    try {
        if (index.column() == QuantityColumn) {
            std::optional<int> quantity;
            if (value.typeId() == QMetaType::QString) {
                QString error;
                quantity = ParseListQuantity(value.toString(), &error);
                if (!quantity) {
                    fail(error);
                    return false;
                }
            } else {
                bool ok = false;
                // Checked at 64 bits before narrowing: 4294967297 is refused, where a plain cast
                // to int would give 1.
                const qlonglong number = value.toLongLong(&ok);
                if (!ok || number < kMinListQuantity || number > kMaxListQuantity) {
                    fail(ListQuantityError());
                    return false;
                }
                quantity = int(number);
            }
            // An unchanged value counts as accepted but is not written, since a write would move
            // the list to the top of the order.
            if (*quantity == line.Quantity)
                return true;
            m_store.setQuantity(line.Id, *quantity);
        } else if (index.column() == NoteColumn) {
            const QString note = value.toString();
            if (note == line.Note)
                return true;
            m_store.setNote(line.Id, note);
        } else {
            return false;
        }
    } catch (const EListError &e) {
        fail(e.message());
        reload(); // the line may be gone: show what the file holds
        return false;
    }
    return true;
}

bool TListLineModel::removeRows(int row, int count, const QModelIndex &parent)
{
    // A range reaching past the end is refused whole, not cut to fit. The row removal signals come
    // from reload(), not from here.
    if (parent.isValid() || row < 0 || count <= 0 || row + count > m_lines.size())
        return false;
    QList<int> rows;
    for (int r = row; r < row + count; ++r)
        rows.append(r);
    return removeLineRows(rows);
}
