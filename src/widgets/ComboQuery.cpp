// FirstItemText, FillComboFromQuery and SyncQueryToCombo: filling a TIdComboBox from a query
// and moving the query after the list's selection.
#include "widgets/ComboQuery.h"

#include "catalog/Query.h"
#include "core/Translation.h"
#include "widgets/IdComboBox.h"
#include "widgets/ScopedUpdates.h"

QString FirstItemText(TFirstItem first)
{
    switch (first) {
    case TFirstItem::All:
        return _("All");
    case TFirstItem::Select:
        return _("Select...");
    case TFirstItem::Guest:
        return _("Guest");
    case TFirstItem::None:
        break;
    }
    return {};
}

void FillComboFromQuery(TQuery &query, TIdComboBox *list, const QString &idColumn, TFirstItem first,
                        const QString &textColumn)
{
    TScopedUpdates batch(list);
    list->clear();
    list->setSyncedIndex(-1);

    // Columns are checked before anything is added, so a bad column leaves an empty list.
    const int idField = query.requireField(idColumn);
    const int textField = query.requireField(textColumn);

    if (first != TFirstItem::None)
        list->addIdItem(FirstItemText(first), 0);
    // The rows are read in place: walking the query would run its scroll handlers once per row.
    const int rows = query.recordCount();
    for (int row = 0; row < rows; ++row)
        list->addIdItem(query.text(row, textField), int(query.integer(row, idField)));
    query.first();

    if (first != TFirstItem::None) {
        list->setCurrentIndex(0);
    } else {
        list->setCurrentIndex(rows > 0 ? list->findId(int(query.integer(0, idField))) : -1);
    }
    list->setSyncedIndex(list->currentIndex());
}

void SyncQueryToCombo(TIdComboBox *list, TQuery &query, const QString &idColumn)
{
    if (list->currentIndex() == list->syncedIndex() || !query.active())
        return;
    if (list->currentIndex() < 0 && list->count() > 0)
        list->setCurrentIndex(0);
    const int id = list->currentId();
    if (id >= 0 && list->currentIndex() >= 0)
        query.locate(idColumn, id);
    list->setSyncedIndex(list->currentIndex());
}
