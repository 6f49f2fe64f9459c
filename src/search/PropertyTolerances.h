// AccuracyStatement, LoadTolerancesQt: the tolerances of the part kinds with dimension filters,
// read on the window's connection.
#pragma once

#include "lookup/LookupCatalog.h"

#include <QString>

class TDatabase;

// The statement that reads a kind's tolerances (":Type" for the kinds with a type list).
QString AccuracyStatement(lookup::TPropertyKind kind);

// lookup::LoadTolerances on the window's connection: the plus and minus tolerances of
// `filter.Type` (of the kind's single row for the two kinds without types) loaded into `filter`.
// A missing row or a column that is no such number throws EConvertError, a statement error
// EDatabaseError; the tolerances read before the failing column are kept.
void LoadTolerancesQt(TDatabase &db, lookup::TPropertyKind kind, lookup::PropertyFilter &filter);
