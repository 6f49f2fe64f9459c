// TFindCommand behind RunFindCommand: dravok-find's options, criteria, TSV/JSON output.
#include "search/find/FindCommand.h"

#include "catalog/CatalogSchemaCheck.h"
#include "core/BuildNumber.h"
#include "catalog/Database.h"
#include "catalog/Query.h"
#include "core/Language.h"
#include "core/OemHasher.h"
#include "core/TextUtil.h"
#include "core/Translation.h"
#include "search/OemLookup.h"
#include "search/PropertyTolerances.h"
#include "search/SearchChoices.h"
#include "search/SearchLimits.h"
#include "search/SearchRun.h"
#include "search/SearchText.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QLocale>
#include <QVariant>
#include <charconv>
#include <cmath>

namespace {

// Bad arguments or a catalogue that cannot be used: exit code 2.
struct TUsageError
{
    QString message;
};

const char *const kHelpText
    = R"(Searches a Dravok catalogue as the program's windows do and prints the result.

Usage: dravok-find --catalog PATH [criteria] [--format tsv|json] [--print-sql]
       dravok-find --catalog PATH --oem TEXT [--lang en|ru] [--format tsv|json] [--print-sql]
       dravok-find --oem-hash WORD

PATH is a catalogue folder or its database.sqb.

Criteria (IDs of 0 or less restrict nothing):
  --lang en|ru              language of the part names (default: from the environment)
  --vendor N, --group N     vendor and product group (group 0: all groups of the vendor)
  --compat car|text         compatibility by car tables or by text links
                            (default: as the group panel decides it for vendor and group)
  --category N              category
  --mark N, --model N, --body N, --engine N, --transmission N
                            car choices (car tables only)
  --period BEGIN-END        release period in years; END may be left out or 0, else it is
                            not before BEGIN
  --text-link TEXT          text link, as stored in the catalogue (text links only)
  --sort N                  0 Name, 1 Code (default), 2 Mark\Model (Model with text links),
                            3 Mark\Body, 4 Mark\Engine, 5 Mark\Transmission, 6 Category
  --code TEXT, --name TEXT, --oem TEXT
                            filter words, as typed in the filter fields
  --cvjoint TYPE[:A,B,C]    CV joint type 0-4; A and C whole numbers
  --armbush TYPE[:A,B,C,D]  arm bush type 245-252
  --bearing TYPE[:A,B,C,D]  bearing type 222 or 223 (D only for 222)
  --piston A,B,C,D,E        cylinder piston dimensions
  --brakepad A,B,C          brake pad dimensions
  --kinds LIST              active property kinds, comma-separated; empty: none
                            (default: the category's kind, else the kinds of the groups)
  Dimensions are numbers with "." as decimal separator, at most 9999; an empty or 0 value
  is not set. A filter text (--code, --name, --oem) takes at most 1000 characters.
  Tolerances are those the catalogue holds for the chosen type.

Output:
  --format tsv|json         tsv (default): a header line and one line per row, NULL empty,
                            tab, line break and backslash written as \t, \n, \r and \\;
                            json: an array of objects keyed by the column names
  --print-sql               print the statement and its bound values instead of running it
  --oem-hash WORD           print the normalised OEM word and its search hash
  --version                 print the version and the build number

--oem without --vendor and without any other criterion looks the OEM number up in every
brand and group, as the program's "Find OEM in all brands" does: TEXT holds numbers separated
by commas (blanks inside a number do not count); one row per part and group (Part_ID,
Vendor_ID, Vendor, Group_ID, GroupName, Code, Name, OEMList).

Exit codes: 0 done (with rows or none), 1 the search failed, 2 bad arguments or a catalogue
that does not open.
)";

void Write(FILE *file, const QByteArray &bytes)
{
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), file);
}

void Write(FILE *file, const QString &text)
{
    Write(file, text.toUtf8());
}

int32_t ParseInt(const QString &text, const QString &option)
{
    bool ok = false;
    const int32_t value = text.trimmed().toInt(&ok, 10);
    if (!ok)
        throw TUsageError {
            QStringLiteral("--%1 expects a whole number, not \"%2\"").arg(option, text)};
    return value;
}

double ParseDimension(const QString &text, const QString &option)
{
    if (text.trimmed().isEmpty())
        return 0;
    double value = 0;
    try {
        value = ParseSqlReal(text);
    } catch (const EConvertError &) {
        throw TUsageError {QStringLiteral("--%1: \"%2\" is no number (use \".\" as decimal "
                                          "separator)")
                               .arg(option, text)};
    }
    if (value < 0)
        throw TUsageError {QStringLiteral("--%1: dimensions cannot be negative (leave one empty or "
                                          "0 to leave it unset)")
                               .arg(option)};
    if (!DimensionWithinLimit(value))
        throw TUsageError {QStringLiteral("--%1: \"%2\" is larger than any part (at most %3)")
                               .arg(option, text.trimmed())
                               .arg(kMaxDimensionValue)};
    return value;
}

// "A,B,C" into the dimensions of a filter; fewer values leave the rest unset.
void ParseDimensions(const QString &text, int count, const QString &option, PropertyFilter &f)
{
    const QStringList items = text.split(u',');
    if (items.size() > count)
        throw TUsageError {QStringLiteral("--%1 takes at most %2 dimensions, not %3")
                               .arg(option)
                               .arg(count)
                               .arg(items.size())};
    for (qsizetype i = 0; i < items.size(); ++i)
        f.Value[size_t(i)] = ParseDimension(items.at(i), option);
}

const char kLetters[] = "ABCDE";

class TFindCommand
{
public:
    TFindCommand(FILE *out, FILE *err)
        : m_out(out)
        , m_err(err)
    {
    }
    int Run(const QStringList &arguments);

private:
    void DefineOptions();
    QString Value(const char *name) const { return m_parser.value(QLatin1String(name)); }
    bool IsSet(const char *name) const { return m_parser.isSet(QLatin1String(name)); }
    int32_t Id(const char *name) const
    {
        return IsSet(name) ? ParseInt(Value(name), QLatin1String(name)) : 0;
    }
    void Note(const QString &text)
    {
        Write(m_err, QStringLiteral("dravok-find: note: ") + text + u'\n');
    }

    int HashWord();
    bool IsOemLookup() const;
    int OemLookup(const QString &prefix, bool json);
    void OpenCatalogue();
    SearchCriteria Criteria();
    void TypedFilter(const char *option, TPropertyKind kind, PropertyFilter &filter);
    void PlainFilter(const char *option, TPropertyKind kind, PropertyFilter &filter);
    void NoteIneffective(const SearchCriteria &c);
    void PrintStatement(const TSearchStatement &statement);
    void PrintRows(TQuery &query, bool json);

    FILE *m_out;
    FILE *m_err;
    QCommandLineParser m_parser;
    TDatabase m_db {QStringLiteral("CatalogDB")};
    QString m_catalogPath;
};

void TFindCommand::DefineOptions()
{
    m_parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const auto add = [this](const char *name, const char *valueName) {
        m_parser.addOption(
            QCommandLineOption(QLatin1String(name), QString(), QLatin1String(valueName)));
    };
    for (const char *name :
         {"catalog", "lang", "compat", "period", "text-link", "code", "name", "oem", "cvjoint",
          "armbush", "bearing", "piston", "brakepad", "kinds", "format", "oem-hash"})
        add(name, "value");
    for (const char *name :
         {"vendor", "group", "category", "mark", "model", "body", "engine", "transmission", "sort"})
        add(name, "N");
    m_parser.addOption(QCommandLineOption(QStringLiteral("print-sql")));
    m_parser.addOption(QCommandLineOption(QStringLiteral("version")));
    m_parser.addOption(
        QCommandLineOption(QStringList {QStringLiteral("h"), QStringLiteral("help")}));
}

int TFindCommand::Run(const QStringList &arguments)
{
    DefineOptions();
    if (!m_parser.parse(QStringList {QStringLiteral("dravok-find")} + arguments))
        throw TUsageError {m_parser.errorText()};
    if (IsSet("help")) {
        Write(m_out, QByteArray(kHelpText));
        return 0;
    }
    if (IsSet("version")) {
        Write(m_out, VersionLine(QStringLiteral("dravok-find")).toUtf8() + '\n');
        return 0;
    }
    if (!m_parser.positionalArguments().isEmpty())
        throw TUsageError {QStringLiteral("unexpected argument \"%1\"")
                               .arg(m_parser.positionalArguments().first())};
    if (IsSet("oem-hash"))
        return HashWord();
    if (!IsSet("catalog"))
        throw TUsageError {QStringLiteral("--catalog PATH is required")};

    const QString format = IsSet("format") ? Value("format") : QStringLiteral("tsv");
    if (format != QLatin1String("tsv") && format != QLatin1String("json"))
        throw TUsageError {QStringLiteral("--format is tsv or json, not \"%1\"").arg(format)};
    QString prefix;
    {
        const QString lang
            = IsSet("lang") ? Value("lang") : ChooseLanguage(LanguageFromEnvironment()).code;
        if (lang == QLatin1String("en"))
            prefix = QStringLiteral("Eng");
        else if (lang != QLatin1String("ru"))
            throw TUsageError {QStringLiteral("--lang is en or ru, not \"%1\"").arg(lang)};
    }

    OpenCatalogue();
    if (IsOemLookup())
        return OemLookup(prefix, format == QLatin1String("json"));
    SearchCriteria criteria;
    try {
        criteria = Criteria();
    } catch (const EDatabaseError &e) {
        throw TUsageError {QStringLiteral("\"%1\" cannot be read as a catalogue: %2")
                               .arg(m_catalogPath, e.message())};
    }
    NoteIneffective(criteria);
    try {
        CheckSearchLimits(criteria);
    } catch (const ESearchLimitError &e) {
        throw TUsageError {e.message()};
    }

    TOemHasher hasher;
    QStringList words;
    if (IsSet("print-sql")) {
        PrintStatement(BuildSearchStatement(criteria, prefix, hasher, words));
        return 0;
    }
    TQuery detListQuery(&m_db, QStringLiteral("DetListQuery"));
    BuildAndRunSearch(
        detListQuery, [&] { return criteria; }, prefix, hasher, words);
    PrintRows(detListQuery, format == QLatin1String("json"));
    return 0;
}

int TFindCommand::HashWord()
{
    const QString word = NormalizeOem(Value("oem-hash"));
    if (word.isEmpty())
        throw TUsageError {
            QStringLiteral("\"%1\" holds no character of an OEM number").arg(Value("oem-hash"))};
    Write(m_out, word + u'\t' + HashOemText(word) + u'\n');
    return 0;
}

// The look-up over all brands: an OEM text and no criterion that would narrow it.
bool TFindCommand::IsOemLookup() const
{
    if (!IsSet("oem") || Id("vendor") > 0)
        return false;
    for (const char *option : {"group", "compat", "category", "mark", "model", "body", "engine",
                               "transmission", "period", "text-link", "sort", "code", "name",
                               "cvjoint", "armbush", "bearing", "piston", "brakepad", "kinds"}) {
        if (IsSet(option))
            return false;
    }
    return true;
}

int TFindCommand::OemLookup(const QString &prefix, bool json)
{
    SearchCriteria lookup;
    lookup.OemText = Value("oem");
    try {
        CheckSearchLimits(lookup);
    } catch (const ESearchLimitError &e) {
        throw TUsageError {e.message()};
    }
    TOemHasher hasher;
    const TSearchStatement statement = BuildOemLookupStatement(Value("oem"), prefix, hasher);
    if (statement.Lines.isEmpty())
        throw TUsageError {
            QStringLiteral("--oem: \"%1\" holds no character of an OEM number").arg(Value("oem"))};
    if (IsSet("print-sql")) {
        PrintStatement(statement);
        return 0;
    }
    TQuery query(&m_db, QStringLiteral("OemLookupQuery"));
    try {
        SetSearchStatement(query, statement);
        query.open();
    } catch (const EDatabaseError &e) {
        throw TUsageError {QStringLiteral("\"%1\" cannot be read as a catalogue: %2")
                               .arg(m_catalogPath, e.message())};
    }
    PrintRows(query, json);
    return 0;
}

void TFindCommand::OpenCatalogue()
{
    m_catalogPath = Value("catalog");
    const QFileInfo info(m_catalogPath);
    if (m_catalogPath.trimmed().isEmpty() || !info.exists())
        throw TUsageError {QStringLiteral("there is no catalogue at \"%1\"").arg(m_catalogPath)};
    const QString folder = info.isDir() ? info.absoluteFilePath() : info.absolutePath();
    const QString file = info.isDir() ? kCatalogFileName : info.fileName();
    m_catalogPath = IncludeTrailingPathDelimiter(folder) + file;
    ConfigureCatalogDB(m_db);
    uint8_t result = kDbLibraryError;
    try {
        result = OpenDatabaseFile(folder, file, &m_db);
    } catch (const EDatabaseError &) {
    }
    switch (result) {
    case kDbOpened: {
        const QString problem = CatalogSchemaProblem(m_db);
        if (problem.isEmpty())
            return;
        throw TUsageError {
            QStringLiteral("\"%1\" is no catalogue database: %2").arg(m_catalogPath, problem)};
    }
    case kDbFileNotFound:
        throw TUsageError {
            QStringLiteral("the catalogue file \"%1\" does not exist").arg(m_catalogPath)};
    case kDbLibraryError:
        throw TUsageError {QStringLiteral("the SQLite library cannot be loaded")};
    default:
        throw TUsageError {QStringLiteral("\"%1\" is missing, unreadable or no catalogue database")
                               .arg(m_catalogPath)};
    }
}

SearchCriteria TFindCommand::Criteria()
{
    SearchCriteria c;
    c.VendorID = Id("vendor");
    if (c.VendorID > 0) {
        TQuery vendor(&m_db);
        vendor.setSQL(QStringLiteral("SELECT Vendor_ID FROM Vendor WHERE Vendor_ID = :Vendor;"));
        vendor.setParam(QStringLiteral("Vendor"), c.VendorID);
        vendor.open();
        if (vendor.isEmpty())
            throw TUsageError {QStringLiteral("the catalogue has no vendor %1").arg(c.VendorID)};
    }

    // The group panel's decision, as the windows make it.
    const int32_t group = Id("group");
    const TGroupDecision choice = DecideGroup(LoadGroupRows(m_db, c.VendorID), group);
    if (group > 0 && !choice.Found) {
        if (c.VendorID > 0)
            throw TUsageError {
                QStringLiteral("vendor %1 offers no group %2").arg(c.VendorID).arg(group)};
        throw TUsageError {QStringLiteral("the catalogue has no group %1").arg(group)};
    }
    c.GroupID = choice.GroupID;
    c.TrueModelMode = choice.TrueModelMode;
    if (IsSet("compat")) {
        const QString compat = Value("compat");
        if (compat != QLatin1String("car") && compat != QLatin1String("text"))
            throw TUsageError {QStringLiteral("--compat is car or text, not \"%1\"").arg(compat)};
        c.TrueModelMode = compat == QLatin1String("car");
    }

    c.SubGroupID = Id("category");
    if (IsSet("kinds")) {
        const QString list = Value("kinds").trimmed();
        if (!list.isEmpty()) {
            for (const QString &item : list.split(u',')) {
                const int32_t kind = ParseInt(item, QStringLiteral("kinds"));
                if (kind < 0 || kind > 255)
                    throw TUsageError {
                        QStringLiteral("--kinds: %1 is no kind (0 to 255)").arg(kind)};
                c.PropertyKinds.set(size_t(kind));
            }
        }
    } else {
        qint64 special = 0;
        if (c.SubGroupID > 0) {
            const std::optional<qint64> found = LoadCategorySpecial(m_db, c.SubGroupID);
            if (!found)
                throw TUsageError {
                    QStringLiteral("the catalogue has no category %1").arg(c.SubGroupID)};
            special = *found;
        }
        c.PropertyKinds = CategoryPropertyKinds(c.SubGroupID, special, choice.GroupSpecialKinds);
    }

    c.MarkID = Id("mark");
    c.ModelID = Id("model");
    c.BodyID = Id("body");
    c.EngineID = Id("engine");
    c.TransmissionID = Id("transmission");
    if (IsSet("period")) {
        const QString text = Value("period").trimmed();
        const qsizetype dash = text.indexOf(u'-');
        const QString begin = dash < 0 ? text : text.left(dash);
        const QString end = dash < 0 ? QString() : text.mid(dash + 1);
        bool okBegin = false;
        bool okEnd = true;
        const int32_t b = begin.toInt(&okBegin);
        const int32_t e = end.isEmpty() ? 0 : end.toInt(&okEnd);
        if (!okBegin || !okEnd || b < 0 || b > 9999 || e < 0 || e > 9999)
            throw TUsageError {
                QStringLiteral("--period expects BEGIN-END in years, not \"%1\"").arg(text)};
        // No release period of the lists ends before it begins.
        if (e > 0 && e < b)
            throw TUsageError {
                QStringLiteral("--period ends in %2, before it begins in %1").arg(b).arg(e)};
        const TReleasePeriod period = DecodeReleasePeriod(EncodeReleasePeriod(b, e));
        c.PeriodBegin = period.Begin;
        c.PeriodEnd = period.End;
    }
    if (IsSet("text-link"))
        c.TextLink = Value("text-link");
    c.SortOrder = IsSet("sort") ? Id("sort") : 1;
    c.CodeText = Value("code");
    c.NameText = Value("name");
    c.OemText = Value("oem");

    TypedFilter("cvjoint", TPropertyKind::CvJoint, c.CvJoint);
    TypedFilter("armbush", TPropertyKind::ArmBush, c.ArmBush);
    TypedFilter("bearing", TPropertyKind::Bearing, c.Bearing);
    PlainFilter("piston", TPropertyKind::CylinderPiston, c.CylinderPiston);
    PlainFilter("brakepad", TPropertyKind::BrakePad, c.BrakePad);
    return c;
}

void TFindCommand::TypedFilter(const char *option, TPropertyKind kind, PropertyFilter &filter)
{
    if (!IsSet(option))
        return;
    const QString name = QLatin1String(option);
    const QString text = Value(option);
    const qsizetype colon = text.indexOf(u':');
    filter.Type = ParseInt(colon < 0 ? text : text.left(colon), name);
    const std::vector<int32_t> types = PropertyTypeValues(kind);
    if (std::find(types.begin(), types.end(), filter.Type) == types.end()) {
        QStringList known;
        for (const int32_t t : types)
            known.append(QString::number(t));
        throw TUsageError {QStringLiteral("--%1: %2 is no type of the list (%3)")
                               .arg(name)
                               .arg(filter.Type)
                               .arg(known.join(QStringLiteral(", ")))};
    }
    if (colon >= 0)
        ParseDimensions(text.mid(colon + 1), DimensionCount(kind), name, filter);

    // What the panels allow: CV joint teeth are whole numbers, and some types have no B or D.
    if (kind == TPropertyKind::CvJoint) {
        for (const int i : {0, 2}) {
            if (filter.Value[size_t(i)] != std::trunc(filter.Value[size_t(i)]))
                throw TUsageError {
                    QStringLiteral("--cvjoint: %1 counts teeth and is a whole number")
                        .arg(QLatin1Char(kLetters[i]))};
        }
        if (filter.Type >= 2 && filter.IsSet(1))
            throw TUsageError {
                QStringLiteral("--cvjoint: type %1 has no dimension B").arg(filter.Type)};
    }
    if (kind == TPropertyKind::Bearing && filter.Type != 222 && filter.IsSet(3))
        throw TUsageError {QStringLiteral("--bearing: only type 222 has a dimension D")};

    try {
        LoadTolerances(m_db, kind, filter);
    } catch (const EConvertError &e) {
        throw TUsageError {QStringLiteral("--%1: %2").arg(name, e.message())};
    }
}

void TFindCommand::PlainFilter(const char *option, TPropertyKind kind, PropertyFilter &filter)
{
    if (!IsSet(option))
        return;
    const QString name = QLatin1String(option);
    ParseDimensions(Value(option), DimensionCount(kind), name, filter);
    try {
        LoadTolerances(m_db, kind, filter);
    } catch (const EConvertError &e) {
        throw TUsageError {QStringLiteral("--%1: %2").arg(name, e.message())};
    }
}

// The windows never offer a choice that the search then ignores; here it can be typed, so say so.
void TFindCommand::NoteIneffective(const SearchCriteria &c)
{
    if (c.TrueModelMode) {
        if (IsSet("text-link"))
            Note(QStringLiteral("--text-link has no effect with car tables (--compat car)"));
    } else {
        for (const char *option : {"mark", "model", "body", "period", "engine", "transmission"}) {
            if (IsSet(option))
                Note(QStringLiteral("--%1 has no effect with text links (--compat text)")
                         .arg(QLatin1String(option)));
        }
    }
    const struct
    {
        const char *option;
        int kind;
    } filters[] = {{"cvjoint", kKindCvJoint},
                   {"armbush", kKindArmBush},
                   {"bearing", kKindBearing},
                   {"piston", kKindPistonAndBrakePad},
                   {"brakepad", kKindPistonAndBrakePad}};
    for (const auto &f : filters) {
        if (!IsSet(f.option))
            continue;
        if (!c.PropertyKinds.test(size_t(f.kind)))
            Note(QStringLiteral("--%1 has no effect: kind %2 is not active (see --kinds)")
                     .arg(QLatin1String(f.option))
                     .arg(f.kind));
        else if (c.TrueModelMode && f.kind != kKindCvJoint)
            Note(QStringLiteral("--%1 has no effect with car tables (--compat car)")
                     .arg(QLatin1String(f.option)));
    }
}

void TFindCommand::PrintStatement(const TSearchStatement &statement)
{
    QString text = statement.Text() + u'\n';
    if (!statement.Params.empty()) {
        text += u'\n';
        for (const TSearchParam &param : statement.Params) {
            QString value = param.Value;
            value.replace(u'\'', QStringLiteral("''"));
            text += param.Name + QStringLiteral(" = '") + value + QStringLiteral("'\n");
        }
    }
    Write(m_out, text);
}

// A text's bytes as a TSV field, straight from the result's arena.
void AppendTsvText(QByteArray &chunk, std::string_view bytes)
{
    for (;;) {
        const size_t special = bytes.find_first_of("\\\t\n\r");
        chunk.append(bytes.data(), qsizetype(std::min(special, bytes.size())));
        if (special == std::string_view::npos)
            return;
        switch (bytes[special]) {
        case '\\':
            chunk += "\\\\";
            break;
        case '\t':
            chunk += "\\t";
            break;
        case '\n':
            chunk += "\\n";
            break;
        default:
            chunk += "\\r";
            break;
        }
        bytes.remove_prefix(special + 1);
    }
}

QByteArray TsvField(const QVariant &value)
{
    if (value.isNull())
        return QByteArray();
    QByteArray bytes = value.toString().toUtf8();
    if (bytes.contains('\\') || bytes.contains('\t') || bytes.contains('\n')
        || bytes.contains('\r')) {
        QByteArray escaped;
        for (const char ch : bytes) {
            switch (ch) {
            case '\\':
                escaped += "\\\\";
                break;
            case '\t':
                escaped += "\\t";
                break;
            case '\n':
                escaped += "\\n";
                break;
            case '\r':
                escaped += "\\r";
                break;
            default:
                escaped += ch;
            }
        }
        bytes = escaped;
    }
    return bytes;
}

QByteArray JsonString(const QString &text)
{
    QByteArray result = "\"";
    for (const char ch : text.toUtf8()) {
        const auto u = static_cast<unsigned char>(ch);
        switch (ch) {
        case '"':
            result += "\\\"";
            break;
        case '\\':
            result += "\\\\";
            break;
        case '\n':
            result += "\\n";
            break;
        case '\r':
            result += "\\r";
            break;
        case '\t':
            result += "\\t";
            break;
        default:
            if (u < 0x20)
                result += QByteArray("\\u00") + QByteArray::number(u, 16).rightJustified(2, '0');
            else
                result += ch;
        }
    }
    return result + '"';
}

QByteArray JsonValue(const QVariant &value)
{
    if (value.isNull())
        return "null";
    switch (value.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
        return QByteArray::number(value.toLongLong());
    case QMetaType::Double: {
        const double d = value.toDouble();
        return std::isfinite(d) ? QByteArray::number(d, 'g', QLocale::FloatingPointShortest)
                                : QByteArray("null");
    }
    default:
        return JsonString(value.toString());
    }
}

void TFindCommand::PrintRows(TQuery &query, bool json)
{
    const int columns = query.fieldCount();
    QByteArray chunk;
    const auto flush = [&](bool force) {
        if (force || chunk.size() > (1 << 16)) {
            Write(m_out, chunk);
            chunk.clear();
        }
    };
    if (json) {
        chunk += '[';
        bool firstRow = true;
        for (int row = 0; row < query.recordCount(); ++row) {
            chunk += firstRow ? "\n{" : ",\n{";
            firstRow = false;
            for (int col = 0; col < columns; ++col) {
                if (col > 0)
                    chunk += ", ";
                chunk += JsonString(query.fieldName(col)) + ": " + JsonValue(query.value(row, col));
            }
            chunk += '}';
            flush(false);
        }
        chunk += firstRow ? "]\n" : "\n]\n";
    } else {
        for (int col = 0; col < columns; ++col)
            chunk += (col > 0 ? "\t" : "") + query.fieldName(col).toUtf8();
        chunk += '\n';
        // Integers and texts go out as their bytes; only reals take the QVariant way.
        const TResultStore &rows = query.rows();
        char number[24];
        for (size_t row = 0; row < rows.rowCount(); ++row) {
            for (int col = 0; col < columns; ++col) {
                if (col > 0)
                    chunk += '\t';
                switch (rows.type(row, col)) {
                case TResultStore::CellInteger: {
                    const auto end
                        = std::to_chars(number, number + sizeof number, rows.integer(row, col));
                    chunk.append(number, qsizetype(end.ptr - number));
                    break;
                }
                case TResultStore::CellText:
                    AppendTsvText(chunk, rows.text(row, col));
                    break;
                case TResultStore::CellFloat:
                    chunk += TsvField(query.value(int(row), col));
                    break;
                default:
                    break;
                }
            }
            chunk += '\n';
            flush(false);
        }
    }
    flush(true);
    std::fflush(m_out);
}

} // namespace

int RunFindCommand(const QStringList &arguments, FILE *out, FILE *err)
{
    try {
        return TFindCommand(out, err).Run(arguments);
    } catch (const TUsageError &e) {
        Write(err,
              QStringLiteral("dravok-find: ") + e.message
                  + QStringLiteral("\nTry \"dravok-find --help\".\n"));
        return 2;
    } catch (const EComCodeException &e) {
        Write(err, QStringLiteral("dravok-find: the search failed: ") + e.message() + u'\n');
        return 1;
    } catch (const std::exception &e) {
        Write(err,
              QStringLiteral("dravok-find: the search failed: ") + QString::fromUtf8(e.what())
                  + u'\n');
        return 1;
    }
}
