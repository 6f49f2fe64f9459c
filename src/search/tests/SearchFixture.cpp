// BuildSearchFixture, QueryRows, Sqlite3Rows: the fixture catalogue, and its rows as read
// by our query and by the sqlite3 command.
#include "search/tests/SearchFixture.h"

#include "catalog/Query.h"
#include "mkcatalog/CatalogBuilder.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <gtest/gtest.h>

// Builds a small catalogue file through TCatalogBuilder and reads search results back in two ways
// that can be compared. QueryRows turns an open query into JSON arrays, while Sqlite3Rows replays
// the same statement and values through the sqlite3 command and brings its output into the same
// shape. Both keep the order of rows and columns, so one comparison of the arrays checks values
// and order together. The expected rows in SearchResultsTest.cpp are worked out from the numbers
// and NULLs written here, so a change to one needs a look at the other.
const QString kLinkLada = QStringLiteral("LADA 2107 'Zhiguli'\n1982-2012");
const QString kLinkVolga = QStringLiteral("GAZ \"Volga\" 31");
const QString kAwkwardOemList = QStringLiteral("A 1\tB\\2\nC \"3\"");

void BuildSearchFixture(const QString &folder)
{
    using namespace Fx;
    TCatalogBuilder b(folder + QStringLiteral("/database.sqb"));
    b.addVendor(QStringLiteral("Alpha"), Alpha);
    b.addVendor(QStringLiteral("Beta"), Beta);
    b.addGroup(QStringLiteral("Drive"), 1, GroupJoints);
    b.addGroup(QStringLiteral("Suspension"), 2, GroupBushes);
    b.addGroup(QStringLiteral("Bearings"), 3, GroupBearings);
    b.addGroup(QStringLiteral("Engine"), 4, GroupEngine);
    // The last argument decides how a group is searched: the tests expect TrueModelMode for
    // Alpha's joints (1) and not for all its groups together. Beta gets joints alone, so asking
    // for its bushes finds no group.
    b.addVG(Alpha, GroupJoints, 1);
    b.addVG(Alpha, GroupBushes, 0);
    b.addVG(Alpha, GroupBearings, 0);
    b.addVG(Alpha, GroupEngine, 0);
    b.addVG(Beta, GroupJoints, 1);
    b.addSubGroup(QStringLiteral("Шрусы"), QStringLiteral("Joints"), 1, CatJoints);
    b.addSubGroup(QStringLiteral("Сайлентблоки"), QStringLiteral("Bushes"), 2, CatBushes);
    b.addSubGroup(QStringLiteral("Разное"), QStringLiteral("Misc"), std::nullopt, CatMisc);

    b.addMark(QStringLiteral("LADA"), 0, 0, Lada);
    b.addMark(QStringLiteral("GAZ"), 1, 0, Gaz);
    b.addModel(Lada, QStringLiteral("2107"), std::nullopt, Lada2107);
    b.addModel(Lada, QStringLiteral("Niva"), std::nullopt, Niva);
    b.addModel(Gaz, QStringLiteral("Volga"), std::nullopt, Volga);
    b.addBody(Lada, QStringLiteral("Sedan"), Sedan);
    b.addBody(Lada, QStringLiteral("Wagon"), Wagon);
    b.addEngine(Lada, QStringLiteral("1.6"), Engine16);
    b.addEngine(Lada, QStringLiteral("1.7"), Engine17);
    b.addTransmission(Lada, QStringLiteral("4MT"), Manual4);
    b.addTransmission(Lada, QStringLiteral("5MT"), Manual5);

    // An empty oems gives a text made from the code, so AB-100 is listed with "OEM of AB-100".
    const auto part
        = [&](int id, int vendor, const char *code, const char *name, const char *engName,
              bool oemList = true, const QString &oems = QString()) {
              TPartRow row;
              row.id = id;
              row.vendor = vendor;
              row.code = QString::fromUtf8(code);
              row.name = QString::fromUtf8(name);
              row.engName = QString::fromUtf8(engName);
              row.description = QStringLiteral("Описание ") + row.name;
              row.engDescription = QStringLiteral("About ") + row.engName;
              b.addPart(row);
              if (oemList)
                  b.addOEMRelated(id, oems.isEmpty() ? QStringLiteral("OEM of ") + row.code : oems);
          };
    part(OuterJoint, Alpha, "AB-100", "Шрус наружный", "Outer CV joint");
    part(InnerJoint, Alpha, "AB-200", "Шрус внутренний", "Inner CV joint");
    part(VolgaJoint, Alpha, "XY12", "Шрус Волга", "Volga CV joint");
    // Written in lower case so that a search for "ab" has to ignore case to find it next to
    // AB-100.
    part(NoMarkJoint, Alpha, "ab12", "Шрус общий", "Any CV joint");
    // Its car row below is complete, so the missing OEM list is the one thing that can keep it out
    // of the results.
    part(NoOemList, Alpha, "AB-500", "Шрус без OEM", "No OEM list", false);
    part(BetaJoint, Beta, "AB-600", "Шрус Бета", "Beta CV joint");
    part(NoCompat, Alpha, "AB-700", "Шрус без машин", "No cars");
    part(BushLow, Alpha, "TL-1", "Сайлентблок ёлка", "Bush low");
    part(BushOut, Alpha, "TL-2", "Сайлентблок наружу", "Bush out");
    part(BushHigh, Alpha, "TL-3", "Сайлентблок верх", "Bush high");
    part(BushWide, Alpha, "TL-4", "Сайлентблок широкий", "Bush wide", true, kAwkwardOemList);
    part(WheelBearing, Alpha, "BR-1", "Подшипник ступицы", "Wheel bearing");
    part(BallBearing, Alpha, "BR-2", "Подшипник шариковый", "Ball bearing");
    part(Piston, Alpha, "PS-1", "Поршень", "Piston");
    part(BrakePad, Alpha, "BP-1", "Колодка", "Brake pad");

    // A std::nullopt becomes NULL in the compatibility row. What NULL means differs by column: the
    // tests expect it to match a chosen category, model or body, but not a chosen mark or period.
    const auto car
        = [&](int partId, std::optional<int> subGroup, std::optional<int> mark,
              std::optional<int> model, std::optional<int> body, std::optional<int> engine,
              std::optional<int> transmission, std::optional<int> begin, std::optional<int> end,
              int group = GroupJoints) {
              b.addPartCompat(
                  {partId, group, subGroup, mark, model, body, engine, transmission, begin, end});
          };
    car(OuterJoint, CatJoints, Lada, Lada2107, Sedan, Engine16, Manual4, 1999, 2005);
    car(InnerJoint, std::nullopt, Lada, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
        2003, 2010);
    // A second row for the same part under another category: one part gives two result rows, and
    // choosing Lada2107 or CatJoints leaves just the first.
    car(InnerJoint, CatBushes, Lada, Niva, Wagon, Engine17, Manual5, 2003, 2010);
    car(VolgaJoint, CatJoints, Gaz, Volga, std::nullopt, std::nullopt, std::nullopt, 1990, 1998);
    car(NoMarkJoint, CatJoints, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
        std::nullopt, std::nullopt, std::nullopt);
    car(NoOemList, CatJoints, Lada, std::nullopt, std::nullopt, std::nullopt, std::nullopt, 1999,
        2005);
    car(BetaJoint, CatJoints, Lada, Lada2107, std::nullopt, std::nullopt, std::nullopt, 2000, 2001);

    // CV joint options: type 1 teeth 22/30, seal 22.5; type 1 teeth 24/28; type 0 teeth 20/26.
    b.addOptionsJoint(OuterJoint, 1, 22, 22.5, 30);
    // Seal 22.75 lies above 22.5 + 0.2 = 22.7, so a search by teeth alone finds this joint and one
    // that adds seal 22.5 does not.
    b.addOptionsJoint(InnerJoint, 1, 24, 22.75, 28);
    b.addOptionsJoint(VolgaJoint, 0, 20, 0, 26);
    b.addOptionsJoint(BetaJoint, 1, 22, 22.5, 30);
    // Each pair is the tolerance upwards, then downwards, one pair per dimension in the order of
    // the options.
    b.addJointAccuracy(1, {1.5, 0.5}, {0.2, 0.1}, {2.5, 1.5});
    b.addJointAccuracy(0, {0, 0}, {0, 0}, {0, 0});

    const auto link = [&](int partId, std::optional<int> subGroup, const QString &text, int group) {
        b.addTextCompat({partId, Alpha, group, subGroup, text, std::nullopt});
    };
    link(BushLow, CatBushes, kLinkLada, GroupBushes);
    link(BushOut, CatBushes, kLinkLada, GroupBushes);
    link(BushHigh, std::nullopt, kLinkVolga, GroupBushes);
    link(BushWide, CatBushes, kLinkVolga, GroupBushes);
    link(WheelBearing, std::nullopt, kLinkLada, GroupBearings);
    link(BallBearing, std::nullopt, kLinkLada, GroupBearings);
    link(Piston, CatMisc, kLinkVolga, GroupEngine);
    link(BrakePad, CatMisc, kLinkVolga, GroupEngine);
    // Two text links of the same part in one category: listed once (DISTINCT).
    link(Piston, CatMisc, kLinkLada, GroupEngine);

    // Arm bushes of type 245, searched with B 22.5 and the tolerances minus 0.1, plus 0.2:
    // the widened bounds are 22.399 and 22.701.
    b.addOptionsArmBush(BushLow, 245, 25.4, 22.5 - 0.1 - 0.0005, 10, 12);
    b.addOptionsArmBush(BushOut, 245, 25.0, 22.5 - 0.1 - 0.002, 10, 12);
    // 22.7005 is just under the upper bound 22.701. The first dimension, 26.0, has another whole
    // part than the 25.4 and 25.0 above, which the search by that dimension relies on.
    b.addOptionsArmBush(BushHigh, 245, 26.0, 22.5 + 0.2 + 0.0005, 10, 12);
    b.addOptionsArmBush(BushWide, 246, 25.5, 30, 10, 12);
    b.addArmBushAccuracy(245, {3, 3}, {0.2, 0.1}, {0, 0}, {0.5, 0.5});
    b.addArmBushAccuracy(246, {0, 0}, {0, 0}, {0, 0}, {0, 0});
    // A tolerance written with a decimal comma: no number for the search.
    b.execute(QStringLiteral("INSERT INTO ArmBushAccuracy ([Type], Aplus, Aminus, Bplus, Bminus, "
                             "Cplus, Cminus, Dplus, Dminus) VALUES (247, '0.5', '0.25', '0,2', "
                             "'0.1', '0', '0', '0', '0')"));
    b.addOptionsBearing(WheelBearing, 222, 40.5, 80, 20, 18);
    b.addOptionsBearing(BallBearing, 223, 40.2, 80, 20, std::nullopt);
    b.addBearingAccuracy(222, {0, 0}, {0.5, 0.5}, {0.5, 0.5}, {0.25, 0.5});
    b.addBearingAccuracy(223, {0, 0}, {0.5, 0.5}, {0.5, 0.5}, {0, 0});
    b.addOptionsPistonCylinder(Piston, 82, 21, 60, 2.5, 1.5);
    b.addPistonCylinderAccuracy({0.05, 0.05}, {0, 0}, {0, 0}, {0, 0}, {0, 0});
    b.addOptionsBrakePad(BrakePad, 50, 120.5, 17);
    b.addBrakePadAccuracy({0.5, 0.5}, {0.5, 0.5}, {0.1, 0.1});

    // OEM numbers: a tail of NULL takes any word, a tail pattern must match the typed word.
    b.addOEM(QStringLiteral("1K0 407 271"));
    // Linked here with spaces and to BushLow below with hyphens: two spellings of one number.
    b.addOemPart(OuterJoint, QStringLiteral("1K0 407 271"));
    // The pattern begins with the digit 0 where the number has the letter O, so a typed word can
    // match it only after look-alike characters have been made the same.
    b.addOEM(QStringLiteral("OC-123"), QStringLiteral("0C1%"));
    b.addOemPart(InnerJoint, QStringLiteral("oc123"));
    // Typing 555 finds this number but fails its pattern 666%, so VolgaJoint must stay out of that
    // result.
    b.addOEM(QStringLiteral("555"), QStringLiteral("666%"));
    b.addOemPart(VolgaJoint, QStringLiteral("555"));
    b.addOemPart(BushLow, QStringLiteral("1K0-407-271"));
    // Has to follow the last row, because the test suite opens the file as soon as this function
    // returns.
    b.finish();
}

namespace {

// Keeps numbers as JSON numbers and NULL as null, as the sqlite3 command prints them; a number
// turned into text would make equal rows compare as different.
QJsonValue JsonOf(const QVariant &value)
{
    // Checked before the types, since a NULL that still carries a type would otherwise come out as
    // 0 or as empty text.
    if (value.isNull())
        return QJsonValue(QJsonValue::Null);
    if (value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::Int)
        return QJsonValue(value.toLongLong());
    if (value.typeId() == QMetaType::Double)
        return QJsonValue(value.toDouble());
    return QJsonValue(value.toString());
}

// Doubles each single quote, so 'Zhiguli' inside a text becomes ''Zhiguli''. Line breaks, tabs and
// backslashes need no change in an SQL literal. The text is taken by value because replace() edits
// it in place.
QString SqlLiteral(QString text)
{
    return u'\'' + text.replace(u'\'', QStringLiteral("''")) + u'\'';
}

} // namespace

// Needs an open query. One without rows gives an empty array, which equals what Sqlite3Rows
// returns when the command prints nothing.
QJsonArray QueryRows(TQuery &query)
{
    QJsonArray rows;
    for (int row = 0; row < query.recordCount(); ++row) {
        QJsonArray values;
        for (int col = 0; col < query.fieldCount(); ++col)
            values.append(JsonOf(query.value(row, col)));
        rows.append(values);
    }
    return rows;
}

// Feeds the command a script on its standard input. Output is sent away while .dbconfig reports
// its setting, then restored, so that the JSON rows are all that is left to parse. The command
// must be installed and found through the path.
QJsonArray Sqlite3Rows(const QString &file, const TSearchStatement &statement)
{
    // The test writes the values as literals for the command; the program only ever binds them.
    QString script = QStringLiteral(".output /dev/null\n.dbconfig dqs_dml on\n.output stdout\n"
                                    ".mode json\n.parameter init\n");
    // The command binds parameters from this temporary table by name. Both places are filled in
    // one arg() call, so percent signs in a LIKE value stay as they are.
    for (const TSearchParam &param : statement.Params)
        script += QStringLiteral("INSERT INTO temp.sqlite_parameters VALUES (%1, %2);\n")
                      .arg(SqlLiteral(param.Name), SqlLiteral(param.Value));
    script += statement.Text() + u'\n';

    QProcess sqlite3;
    // Read-only covers the catalogue file; the parameter table lives in the temporary database and
    // can still be written.
    sqlite3.start(QStringLiteral("sqlite3"), {QStringLiteral("-readonly"), file});
    sqlite3.write(script.toUtf8());
    // The command reads until its input ends, so without this the wait below would run into its 30
    // seconds.
    sqlite3.closeWriteChannel();
    EXPECT_TRUE(sqlite3.waitForFinished(30000));
    EXPECT_EQ(sqlite3.exitCode(), 0) << sqlite3.readAllStandardError().toStdString();
    const QByteArray out = sqlite3.readAllStandardOutput().trimmed();
    if (out.isEmpty())
        return {}; // no rows: the command prints nothing
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(out, &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << out.toStdString();

    // Rows as arrays in the statement's column order.
    static const char *const columns[]
        = {"Part_ID", "Code", "Vendor", "Name", "OEMList", "SubGroup"};
    QJsonArray rows;
    // QJsonObject sorts its keys and loses the column order, so the values are picked by name in
    // the order QueryRows gives by position.
    for (const auto &object : doc.array()) {
        QJsonArray values;
        for (const char *column : columns)
            values.append(object.toObject().value(QLatin1String(column)));
        // A column missing from the list above would never be looked up; the count makes it show.
        EXPECT_EQ(object.toObject().size(), 6);
        rows.append(values);
    }
    return rows;
}
