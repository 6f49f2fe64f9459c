// BuildSearchFixture and the Fx IDs: the small catalogue of the result tests; row readers.
#pragma once

#include "search/SearchStatement.h"

#include <QJsonArray>
#include <QString>
#include <QTemporaryDir>

class TQuery;

// A small catalogue for the result tests, with every part chosen to show one rule of the search.
// IDs below name the rows the tests refer to.
namespace Fx {
enum : int {
    // Vendors
    Alpha = 1,
    Beta = 2,
    // Groups: CV joints (car tables), arm bushes, bearings, pistons and pads (text links)
    GroupJoints = 10,
    GroupBushes = 11,
    GroupBearings = 12,
    GroupEngine = 13,
    // Categories
    CatJoints = 100, // Special 1
    CatBushes = 101, // Special 2
    CatMisc = 102, // Special NULL
    // Cars
    Lada = 20,
    Gaz = 21,
    Lada2107 = 30,
    Niva = 31,
    Volga = 32,
    Sedan = 40,
    Wagon = 41,
    Engine16 = 50,
    Engine17 = 51,
    Manual4 = 60,
    Manual5 = 61,
    // Parts, car tables
    OuterJoint = 1, // LADA 2107 sedan 1.6 4MT 1999-2005, category 100
    InnerJoint = 2, // LADA, any model, 2003-2010, any category; and Niva in category 101
    VolgaJoint = 3, // GAZ Volga 1990-1998
    NoMarkJoint = 4, // no mark, no years
    NoOemList = 5, // no OEMRelated row: never listed
    BetaJoint = 6, // vendor Beta
    NoCompat = 7, // no compatibility row: never listed
    // Parts, text links
    BushLow = 8, // arm bush 245: B at the lower edge inside the widened bound
    BushOut = 9, // arm bush 245: B just outside the lower bound
    BushHigh = 10, // arm bush 245: B at the upper edge inside
    BushWide = 11, // arm bush 246
    WheelBearing = 12,
    BallBearing = 13,
    Piston = 14,
    BrakePad = 15,
};
} // namespace Fx

// The text links of the fixture.
extern const QString kLinkLada;
extern const QString kLinkVolga;
// The OEM list of BushWide: a tab, a backslash, a line break and double quotes.
extern const QString kAwkwardOemList;

// Builds the fixture catalogue as `folder`/database.sqb.
void BuildSearchFixture(const QString &folder);

// The rows of an open query as JSON values, one array per row, columns in order.
QJsonArray QueryRows(TQuery &query);

// The sqlite3 command's rows for the same statement text and bound values on `file`.
QJsonArray Sqlite3Rows(const QString &file, const TSearchStatement &statement);
