// TPropertyKind, LoadTolerances: the part kinds with dimension filters and their tolerances.
#pragma once

#include "lookup/LookupCatalog.h"
#include "search/SearchCriteria.h"

#include <QString>
#include <vector>

class TDatabase;

// The five part kinds that have dimension filters, their dimensions and type lists: the look-up
// layer's (lookup/LookupCatalog.h).
using lookup::DimensionCount;
using lookup::PropertyTypeValues;
using lookup::TPropertyKind;

// The statement that reads a kind's tolerances (":Type" for the kinds with a type list).
QString AccuracyStatement(TPropertyKind kind);

// Loads the plus and minus tolerances of `filter.Type` (of the kind's single row for the two
// kinds without types) into `filter`, each column read as text with "." as decimal separator.
// A missing row or a column that is no such number throws EConvertError; the tolerances read
// before the failing column are kept.
void LoadTolerances(TDatabase &db, TPropertyKind kind, PropertyFilter &filter);
