// TListLineModel: the lines of one customer list as an editable table for a view.
#pragma once

#include "lists/ListStore.h"

#include <QAbstractTableModel>
#include <QList>

// The lines of one list of a TListStore: code, vendor, name, quantity, note. Quantity (a whole
// number 1–9999, as a number or as typed text) and note are edited in place; every edit, addition
// and removal is committed to the store at once. The model follows the store: a change made
// through the store, here or by another program (the store's watch), is shown without losing the
// view's rows when the lines stayed the same. A change the store refuses leaves the line as it
// was, and errorOccurred carries the user's message.
class TListLineModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { CodeColumn, VendorColumn, NameColumn, QuantityColumn, NoteColumn, ColumnCount };
    enum Role {
        LineIdRole = Qt::UserRole + 1,
        PartIdRole,
        VendorIdRole,
        GroupIdRole,
        MissingRole, // bool: the part is no longer in the catalogue
    };

    explicit TListLineModel(TListStore &store, QObject *parent = nullptr);

    // The list shown (0: none, an empty model).
    void setListId(qint64 listId);
    qint64 listId() const { return m_listId; }
    // The list's name, date and totals as of the last reload (Id 0 when none is shown).
    const TListInfo &listInfo() const { return m_info; }
    const QList<TListLine> &lines() const { return m_lines; }
    const TListLine &lineAt(int row) const { return m_lines.at(row); }
    // The row of a line, -1 when it is not shown.
    int rowOfLine(qint64 lineId) const;

    // Commands of the window, on the list shown; false (with errorOccurred) when refused.
    // Adding returns the rows of the lines added or raised.
    QList<int> addParts(const QList<TListPart> &parts);
    bool removeLineRows(const QList<int> &rows);
    bool canUndoRemoval() const;
    bool undoRemoval();
    // Reads the lines again from the store.
    void reload();

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    bool removeRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;

signals:
    // The name, date or totals of the list shown changed (also when another list is shown).
    void listInfoChanged();
    void errorOccurred(const QString &message);

private:
    void storeChanged();
    void fail(const QString &message);

    TListStore &m_store;
    qint64 m_listId = 0;
    TListInfo m_info;
    QList<TListLine> m_lines;
};
