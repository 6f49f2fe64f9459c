// TQueryModel: table model that shows a TQuery's rows in a view.
#pragma once

#include <QAbstractTableModel>
#include <QPointer>
#include <QStringList>

class TQuery;

// Shows a TQuery's rows in a view. Columns are the query's fields, or the ones chosen with
// setColumns (field name and caption); the model resets when the query opens or closes
// and inserts the rows appended to it.
class TQueryModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit TQueryModel(TQuery *query = nullptr, QObject *parent = nullptr);

    void setQuery(TQuery *query);
    TQuery *query() const { return m_query; }
    // Field names to show, in order, with their header captions; empty: every field.
    void setColumns(const QStringList &fields, const QStringList &captions);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    void rebuild();
    int sourceColumn(int column) const;

    QPointer<TQuery> m_query;
    QStringList m_fields;
    QStringList m_captions;
    QList<int> m_map;
    bool m_open = false;
    bool m_appending = false; // between beginInsertRows and endInsertRows
};
