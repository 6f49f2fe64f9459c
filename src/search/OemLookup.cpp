// BuildOemLookupStatementQt and RunOemLookup: the cross-brand OEM look-up.
#include "search/OemLookup.h"

#include "catalog/Query.h"
#include "lookup/LookupStatement.h"
#include "search/SearchRun.h"
#include "search/SearchText.h"

// Turns an OEM text into a statement and runs it, copying each result row into a plain struct so
// that the rows outlive the query. The statement is built first, and a text that yields no
// statement lines ends the run before a query is made.
TSearchStatement BuildOemLookupStatementQt(const QString &oemText, const QString &languagePrefix,
                                           lookup::TOemHasher &hasher)
{
    try {
        return FromLookupStatement(lookup::BuildOemLookupStatement(
            oemText.toStdString(), languagePrefix.toStdString(), LookupHashText(hasher)));
    } catch (const lookup::TLookupError &e) {
        // Nothing is returned on this path, so the call must leave by throwing.
        RaiseLookupError(e);
    }
}

std::vector<TOemLookupRow> RunOemLookup(TDatabase &catalog, const QString &oemText,
                                        const QString &languagePrefix, lookup::TOemHasher &hasher)
{
    std::vector<TOemLookupRow> rows;
    const TSearchStatement statement = BuildOemLookupStatementQt(oemText, languagePrefix, hasher);
    if (statement.Lines.isEmpty())
        return rows;
    TQuery query(&catalog, QStringLiteral("OemLookupQuery"));
    SetSearchStatement(query, statement);
    query.open();
    rows.reserve(size_t(query.recordCount()));
    for (int row = 0; row < query.recordCount(); ++row) {
        TOemLookupRow r;
        // Columns are read by position: 0 to 7 must keep the order of the statement's select list.
        r.PartID = int32_t(query.integer(row, 0));
        r.VendorID = int32_t(query.integer(row, 1));
        r.Vendor = query.text(row, 2);
        r.GroupID = int32_t(query.integer(row, 3));
        r.Group = query.text(row, 4);
        r.Code = query.text(row, 5);
        r.Name = query.text(row, 6);
        r.OemList = query.text(row, 7);
        rows.push_back(std::move(r));
    }
    return rows;
}
