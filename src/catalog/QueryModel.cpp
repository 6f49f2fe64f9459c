// TQueryModel: columns mapped to query fields, reset around the query's opening and closing.
#include "catalog/QueryModel.h"

#include "catalog/Query.h"
#include "core/TextUtil.h"

#include <utility>

// Presents the rows of a query to Qt views as a flat, read-only table. The query's signals drive
// the model: opening and closing reset it, appended rows become row insertions. rebuild() fills
// m_map, which takes a model column to a query column, and data() reads the text through it at the
// moment a view asks, so no rows are copied here. m_open gates the reads and changes inside a
// reset, which keeps views and model in step.
TQueryModel::TQueryModel(TQuery *query, QObject *parent)
    : QAbstractTableModel(parent)
{
    setQuery(query);
}

void TQueryModel::setQuery(TQuery *query)
{
    // Drops the connections to the previous query, destroyed included; otherwise its opening or
    // closing would still reset this model.
    if (m_query)
        disconnect(m_query, nullptr, this, nullptr);
    beginResetModel();
    m_query = query;
    m_open = false;
    if (m_query) {
        // Reset before the rows go away and after new ones arrive, so a view never reads a
        // closed query.
        connect(m_query, &TQuery::beforeClose, this, [this] {
            beginResetModel();
            // Cleared while the query still holds its rows, so rowCount() is already 0 when the
            // views re-read after the reset.
            m_open = false;
            m_map.clear();
            endResetModel();
        });
        connect(m_query, &TQuery::afterOpen, this, [this] {
            beginResetModel();
            rebuild();
            endResetModel();
        });
        // Rows that stream in are inserted at the end, so the view keeps its place.
        connect(m_query, &TQuery::beforeAppend, this, [this](int first, int last) {
            if (m_open)
                beginInsertRows(QModelIndex(), first, last);
            // Remembers whether an insertion was begun, so that afterAppend ends exactly that one;
            // Qt needs the two calls paired.
            m_appending = m_open;
        });
        connect(m_query, &TQuery::afterAppend, this, [this] {
            if (std::exchange(m_appending, false))
                endInsertRows();
        });
        // The QPointer clears itself but tells the views nothing, hence the reset.
        connect(m_query, &QObject::destroyed, this, [this] {
            beginResetModel();
            m_open = false;
            m_map.clear();
            endResetModel();
        });
        rebuild();
    }
    endResetModel();
}

void TQueryModel::setColumns(const QStringList &fields, const QStringList &captions)
{
    beginResetModel();
    m_fields = fields;
    m_captions = captions;
    rebuild();
    endResetModel();
}

// Changes the column count and mapping, so callers wrap it in a model reset. A chosen field the
// query lacks maps to -1: its column stays, with empty cells, and the later ones keep their places
// under their captions.
void TQueryModel::rebuild()
{
    m_map.clear();
    m_open = m_query && m_query->active();
    if (!m_open)
        return;
    if (m_fields.isEmpty()) {
        for (int c = 0; c < m_query->fieldCount(); ++c)
            m_map.append(c);
    } else {
        for (const QString &field : std::as_const(m_fields))
            m_map.append(m_query->fieldIndex(field));
    }
}

int TQueryModel::sourceColumn(int column) const
{
    return column >= 0 && column < m_map.size() ? m_map.at(column) : -1;
}

int TQueryModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid() || !m_open || !m_query)
        return 0;
    return m_query->recordCount();
}

int TQueryModel::columnCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    // Chosen fields give the column count even while the query is closed, so the headers stay
    // visible.
    if (!m_fields.isEmpty())
        return int(m_fields.size());
    return m_open ? int(m_map.size()) : 0;
}

QVariant TQueryModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !m_open || !m_query
        || (role != Qt::DisplayRole && role != Qt::ToolTipRole && role != Qt::EditRole))
        return QVariant();
    const int column = sourceColumn(index.column());
    if (column < 0)
        return QVariant();
    const QString text = m_query->text(index.row(), column);
    // A cell shows the beginning of a huge text; the tool tip shows more and the edit role
    // (what copying reads) all of it.
    switch (role) {
    case Qt::DisplayRole:
        return ShownText(text);
    case Qt::ToolTipRole:
        return text.size() > kShownTextLength ? QVariant(ShownText(text, kTipTextLength))
                                              : QVariant();
    default:
        return text;
    }
}

QVariant TQueryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Vertical)
        return section + 1;
    // Falls back section by section: with three fields and two captions, the third header shows
    // its field name.
    if (section >= 0 && section < m_captions.size())
        return m_captions.at(section);
    if (section >= 0 && section < m_fields.size())
        return m_fields.at(section);
    if (m_open && m_query)
        return m_query->fieldName(sourceColumn(section));
    return QVariant();
}
