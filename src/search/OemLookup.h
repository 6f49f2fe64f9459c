// BuildOemLookupStatementQt, RunOemLookup, TOemLookupRow: an OEM number searched over every brand
// and group of the catalogue.
#pragma once

#include "search/SearchStatement.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

class TDatabase;

// One part found by the look-up, under one vendor and group in which the main window lists it.
struct TOemLookupRow
{
    int32_t PartID = 0;
    int32_t VendorID = 0;
    QString Vendor;
    int32_t GroupID = 0;
    QString Group;
    QString Code;
    QString Name;
    QString OemList;
};

// The look-up statement in the window's form: the numbers of `oemText` (lookup::OemLookupWords),
// hashed and matched exactly as the OEM filter of the search matches its words, over every part
// of every vendor, one row per part and group of its vendor in which the group's own search lists
// it (compatibility rows of the group's kind, CV joint options for a CV joint group). Ordered by
// vendor, group, code. No statement lines when the text holds no OEM word.
TSearchStatement BuildOemLookupStatementQt(const QString &oemText, const QString &languagePrefix,
                                           lookup::TOemHasher &hasher);

// Runs the look-up on an open catalogue; no rows for a text without an OEM word. Database and
// hash errors go to the caller.
std::vector<TOemLookupRow> RunOemLookup(TDatabase &catalog, const QString &oemText,
                                        const QString &languagePrefix, lookup::TOemHasher &hasher);
