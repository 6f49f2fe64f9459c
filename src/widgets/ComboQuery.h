// FillComboFromQuery, SyncQueryToCombo and FirstItemText: keep a TIdComboBox and the query
// behind it in step, so every list of the windows fills and follows its rows the same way.
#pragma once

#include <QString>

class TIdComboBox;
class TQuery;

// The optional first item of a list filled from a query; each carries the ID 0.
enum class TFirstItem { None, All, Select, Guest };

// The text of a first item ("All", "Select..." or "Guest", translated); empty for None.
QString FirstItemText(TFirstItem first);

// Fills `list` from the rows of an open query: the first item (if any), then one item per row
// with the text column's value and the ID column's integer value. The query is left on its
// first row. With a first item, item 0 is selected; without, the item of the first row (none on
// an empty query). The list's SyncedIndex becomes the selected index. A missing column raises
// EDatabaseError and leaves the list empty.
void FillComboFromQuery(TQuery &query, TIdComboBox *list, const QString &idColumn, TFirstItem first,
                        const QString &textColumn);

// Moves an open query to the row of the list's selected item when the selection changed since
// the last move (SyncedIndex). With no item selected, item 0 is selected first. An ID no row
// holds (the 0 of a first item) leaves the query where it is.
void SyncQueryToCombo(TIdComboBox *list, TQuery &query, const QString &idColumn);
