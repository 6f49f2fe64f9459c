// BuildSearchStatement (TBuilder): joins, car or text-link conditions, dimensions, words,
// order; BuildOemLookupStatement; CheckSearchLimits.
#include "lookup/LookupStatement.h"

#include "lookup/LookupError.h"
#include "lookup/LookupText.h"

#include <algorithm>
#include <cmath>

namespace lookup {

// Turns search selections into SQLite SELECT text and the texts bound to it. TBuilder checks the
// limits, then writes the select list, joins, conditions and sort order in that sequence, because
// each step appends lines to the same statement. A join and the conditions that use its alias
// depend on the same tests, so the two must change together. A shared flag makes the first
// condition open with WHERE and later ones with AND, and the caller closes the bracket. Numbers
// and OEM hashes go into the text as literals, while words and text links become named parameters.
// The OEM look-up has its own fixed joins and skips the builder.
const char *NextConditionPrefix(bool &conditionWritten)
{
    if (conditionWritten)
        return "AND (";
    conditionWritten = true;
    return "WHERE (";
}

// Line breaks go only between lines, so a statement without lines gives an empty text.
std::string TStatement::Text() const
{
    std::string text;
    for (size_t i = 0; i < Lines.size(); ++i) {
        if (i > 0)
            text += '\n';
        text += Lines[i];
    }
    return text;
}

namespace {

// Looks at the five values whether or not the part kind uses that dimension, and throws at the
// first one beyond the limit.
void CheckFilter(const PropertyFilter &filter)
{
    for (const double value : filter.Value) {
        if (!DimensionWithinLimit(value))
            throw TLookupError(TLookupErrorKind::Limit,
                               FormatMessage(Tr("Dimensions above %1 cannot be searched for."),
                                             {std::to_string(int(kMaxDimensionValue))}));
    }
}

// The length is what Utf16Length returns, not the byte count of the UTF-8 text. A text of exactly
// the maximum length still passes.
void CheckText(const std::string &text, const char *field)
{
    if (Utf16Length(text) > kMaxFilterTextLength)
        throw TLookupError(TLookupErrorKind::Limit,
                           FormatMessage(Tr("%1 the search takes at most %2 characters."),
                                         {Tr(field), std::to_string(kMaxFilterTextLength)}));
}

} // namespace

// Filters of kinds that are not active in the search are checked too, so a leftover value there
// can still stop it. The first breach throws, dimensions before texts.
void CheckSearchLimits(const SearchCriteria &c)
{
    for (const PropertyFilter *filter :
         {&c.CvJoint, &c.ArmBush, &c.Bearing, &c.CylinderPiston, &c.BrakePad})
        CheckFilter(*filter);
    CheckText(c.CodeText, "Code:");
    CheckText(c.NameText, "Name:");
    CheckText(c.OemText, "OEM:");
}

namespace {

// Column names in the index order of PropertyFilter's arrays: index 2 is column C.
const char *const kDimensionNames[5] = {"A", "B", "C", "D", "E"};

std::string Int(int64_t value)
{
    return std::to_string(value);
}

// Values at or beyond `dimensions` are ignored: with 3, an entered D or E does not count.
bool AnySet(const PropertyFilter &filter, int dimensions)
{
    for (int i = 0; i < dimensions; ++i) {
        if (filter.IsSet(i))
            return true;
    }
    return false;
}

// Serves one Build call, which moves the statement out. The criteria, hash function, word buffer
// and part list are held by reference or pointer and must outlive the builder.
class TBuilder
{
public:
    TBuilder(const SearchCriteria &criteria, const THashText &hash, std::vector<std::string> &words,
             const std::vector<int64_t> *wordFilterParts, TWordFilterUse use)
        : c(criteria)
        , m_hash(hash)
        , m_words(words)
        , m_wordFilterParts(wordFilterParts)
        , m_wordFilterUse(use)
    {
    }

    TStatement Build(std::string_view languagePrefix);

private:
    void Line(std::string line) { m_statement.Lines.push_back(std::move(line)); }
    // Calling this marks a condition as written, so call it only when a body and its closing
    // bracket will follow.
    std::string Prefix() { return NextConditionPrefix(m_conditionWritten); }
    // The body brings its own closing bracket: "p.Vendor = 5)" becomes "WHERE (p.Vendor = 5)" or
    // "AND (p.Vendor = 5)".
    void Condition(const std::string &body) { Line(Prefix() + body); }
    // Stores the text under the name with its colon and returns that name for use in the SQL, so
    // "Code1" comes back as ":Code1".
    std::string Bind(const std::string &name, const std::string &value)
    {
        m_statement.Params.push_back({":" + name, value});
        return m_statement.Params.back().Name;
    }
    bool Active(int kind) const { return c.PropertyKinds.test(size_t(kind)); }
    // Decides both the OptionsJoint join and the conditions on its alias oj. If they used
    // different tests, a condition could name a table that was not joined.
    bool CvJointFiltered() const
    {
        return Active(kKindCvJoint) && (c.CvJoint.Type >= 0 || AnySet(c.CvJoint, 3));
    }

    void SortJoins();
    void CarConditions();
    void TextLinkConditions();
    void TypedKindConditions(const PropertyFilter &filter, const std::string &alias);
    void RangeCondition(const std::string &column, const PropertyFilter &filter, int dimension);
    void CvJointConditions();
    void WordConditions(const std::string &text, bool oem, const std::string &paramPrefix);
    void WordFilterPartsCondition();
    void WordFilterCodesCondition();
    const char *SortClause() const;

    const SearchCriteria &c;
    const THashText &m_hash;
    std::vector<std::string> &m_words;
    // Null means no word filter. An empty list is different: it is still applied and matches no
    // part.
    const std::vector<int64_t> *m_wordFilterParts;
    TWordFilterUse m_wordFilterUse;
    TStatement m_statement;
    bool m_conditionWritten = false;
};

TStatement TBuilder::Build(std::string_view languagePrefix)
{
    // Runs before the first line is written, so a criterion beyond the limits throws without a
    // partly built statement.
    CheckSearchLimits(c);
    // The prefix becomes part of a column name, which cannot be a bound parameter, so it must form
    // a real column of Part. DISTINCT merges the repeats that the joins cause, but a part linked
    // under two subgroups still gives two rows because SubGroup is selected.
    Line("SELECT DISTINCT p.Part_ID, p.Code, v.Name AS Vendor, p." + std::string(languagePrefix)
         + "Name AS Name, ol.OEMList, pc.SubGroup ");
    Line("FROM [Part] p");
    Line("INNER JOIN Vendor v ON (p.Vendor = v.Vendor_ID)");
    // As an inner join, this drops parts without a row in OEMRelated, whatever the criteria are.
    Line("INNER JOIN OEMRelated ol ON (p.Part_ID = ol.[Part])");
    // The raw text decides the joins: a text of dropped characters alone still asks for parts
    // that have OEM numbers.
    if (!TrimSearchBlanks(c.OemText).empty()) {
        Line("INNER JOIN OemPart op ON (p.Part_ID = op.[Part])");
        Line("INNER JOIN OEM o ON (op.[OEM] = o.[OEM])");
    }
    // The joint options restrict the list only when a joint type or dimension asks for them:
    // with the kind merely offered (a category of CV joints, or "All" of a vendor whose groups
    // include one), every part of the selection is listed.
    if (CvJointFiltered())
        Line("INNER JOIN OptionsJoint oj ON (p.Part_ID = oj.[Part])");
    // The alias pc stands for PartCompat or TextCompat, and the later group and subgroup
    // conditions work on either. The arm bush, bearing, piston and pad filters are joined and
    // tested only in the text-link branch.
    if (c.TrueModelMode) {
        Line("INNER JOIN PartCompat pc ON (pc.Part = p.Part_ID)");
        SortJoins();
    } else {
        Line("INNER JOIN TextCompat pc ON (pc.[Part] = p.Part_ID)");
        if (Active(kKindArmBush) && c.ArmBush.Type >= 0)
            Line("INNER JOIN OptionsArmBush abs ON (abs.[Part] = p.Part_ID)");
        if (Active(kKindBearing) && c.Bearing.Type >= 0)
            Line("INNER JOIN OptionsBearing bs ON (bs.[Part] = p.Part_ID)");
        // Kind 4 covers two option tables, each joined only when one of its own dimensions is set.
        // With dimensions set for both, a part needs a row in both tables.
        if (Active(kKindPistonAndBrakePad)) {
            if (AnySet(c.CylinderPiston, 5))
                Line("INNER JOIN OptionsPistonCylinder cps ON (cps.[Part] = p.Part_ID)");
            if (AnySet(c.BrakePad, 3))
                Line("INNER JOIN OptionsBrakePad bps ON (bps.[Part] = p.Part_ID)");
        }
    }

    if (c.VendorID > 0)
        Condition("p.Vendor = " + Int(c.VendorID) + ')');
    if (c.GroupID > 0)
        Condition("pc.[Group] = " + Int(c.GroupID) + ')');
    // A link row without a subgroup counts as fitting whichever one is chosen. The brackets around
    // the condition keep this OR from loosening the conditions joined by AND.
    if (c.SubGroupID > 0)
        Condition("pc.SubGroup = " + Int(c.SubGroupID) + " OR (pc.SubGroup IS NULL))");
    if (c.TrueModelMode)
        CarConditions();
    else
        TextLinkConditions();

    // With Replace, the part list stands in for the code and name words, whose LIKE tests are left
    // out. Otherwise those tests stay and the list only adds a condition on codes. The OEM words
    // are tested either way.
    if (m_wordFilterParts && m_wordFilterUse == TWordFilterUse::Replace) {
        WordFilterPartsCondition();
    } else {
        WordConditions(c.CodeText, false, "Code");
        WordConditions(c.NameText, false, "Name");
        if (m_wordFilterParts)
            WordFilterCodesCondition();
    }
    WordConditions(c.OemText, true, "Oem");
    Line(SortClause());
    return std::move(m_statement);
}

// Adds the tables that SortClause names for the same SortOrder, so keep the two switches in step.
// LEFT JOIN keeps link rows whose model, body or other reference is NULL; an inner join would drop
// parts just because of the sorting.
void TBuilder::SortJoins()
{
    const char *const mark = "LEFT JOIN Mark ks ON (ks.Mark_ID = pc.Mark)";
    switch (c.SortOrder) {
    case 2:
        Line(mark);
        Line("LEFT JOIN Model ms ON (ms.Model_ID = pc.Model)");
        break;
    case 3:
        Line(mark);
        // Here bs is the Body table. The text-link branch uses the same alias for OptionsBearing,
        // which works because only one branch runs per statement.
        Line("LEFT JOIN [Body] bs ON (bs.Body_ID = pc.[Body])");
        break;
    case 4:
        Line(mark);
        Line("LEFT JOIN [Engine] es ON (es.Engine_ID = pc.[Engine])");
        break;
    case 5:
        Line(mark);
        Line("LEFT JOIN Transmission ts ON (ts.Transmission_ID = pc.Transmission)");
        break;
    case 6:
        Line("LEFT JOIN SubGroup ss ON (ss.SubGroup_ID = pc.SubGroup)");
        break;
    default:
        break;
    }
}

// A NULL model, body, engine or transmission in a link row means no restriction and matches the
// chosen one. The mark has no such alternative.
void TBuilder::CarConditions()
{
    if (c.MarkID > 0)
        Condition("pc.Mark = " + Int(c.MarkID) + ')');
    if (c.ModelID > 0)
        Condition("pc.Model = " + Int(c.ModelID) + " OR (pc.Model IS NULL))");
    if (c.BodyID > 0)
        Condition("pc.[Body] = " + Int(c.BodyID) + " OR (pc.[Body] IS NULL))");
    // A single year must lie within the row's period. A range needs only to overlap it: for 1998
    // to 2003, a row of 2001 to 2005 matches and one of 1990 to 1997 does not. Rows with a NULL
    // Begin or End fail both tests.
    if (c.PeriodBegin > 0) {
        const std::string b = Int(c.PeriodBegin);
        if (c.PeriodEnd <= 0 || c.PeriodEnd == c.PeriodBegin)
            Condition("pc.[Begin] <= " + b + " AND pc.[End] >= " + b + ')');
        else
            Condition("NOT(pc.[Begin] > " + Int(c.PeriodEnd) + " OR pc.[End] <" + b + "))");
    }
    if (c.EngineID > 0)
        Condition("pc.[Engine] = " + Int(c.EngineID) + " OR (pc.[Engine] IS NULL))");
    if (c.TransmissionID > 0)
        Condition("pc.Transmission = " + Int(c.TransmissionID) + " OR (pc.Transmission IS NULL))");
    if (CvJointFiltered())
        CvJointConditions();
}

void TBuilder::TextLinkConditions()
{
    // The test is whether a link was given, not whether it has text, so an empty link is still
    // compared for equality.
    if (c.TextLink) {
        Line(Prefix());
        Line("pc.TextLink = " + Bind("TextLink", *c.TextLink) + ')');
    }
    if (Active(kKindArmBush) && c.ArmBush.Type >= 0)
        TypedKindConditions(c.ArmBush, "abs");
    if (Active(kKindBearing) && c.Bearing.Type >= 0)
        TypedKindConditions(c.Bearing, "bs");
    // Unset dimensions write nothing, and the loop limits 5 and 3 equal those of the join tests in
    // Build. That is why cps and bps are named only when they are joined.
    if (Active(kKindPistonAndBrakePad)) {
        for (int i = 0; i < 5; ++i)
            RangeCondition("cps.", c.CylinderPiston, i);
        for (int i = 0; i < 3; ++i)
            RangeCondition("bps.", c.BrakePad, i);
    }
    if (CvJointFiltered())
        CvJointConditions();
}

// Arm bushes and bearings: the type, A on its whole part (its tolerances are not applied), and
// B to D within their tolerances.
void TBuilder::TypedKindConditions(const PropertyFilter &filter, const std::string &alias)
{
    // The quoted digits are a text value, compared with the type column by its affinity.
    Line(Prefix());
    // The connection must accept double-quoted string literals; otherwise SQLite takes the digits
    // for a column name and refuses the statement.
    Line(alias + ".[Type] = \"" + Int(filter.Type) + "\")");
    // An A of 25.4 gives A >= 25 AND A < 26. The added 0.001 widens the range for values just
    // below a whole number: 24.9996 gives A >= 24 AND A < 26, so parts with 25 are found too.
    if (filter.IsSet(0)) {
        const double a = filter.Value[0];
        Line(Prefix());
        Line(alias + ".A >= " + Int(int64_t(std::trunc(a))));
        Line(" AND " + alias + ".A < " + Int(int64_t(std::trunc(a + 0.001)) + 1) + ')');
    }
    // Covers B, C and D; an entered E has no effect for these kinds.
    for (int i = 1; i < 4; ++i)
        RangeCondition(alias + '.', filter, i);
}

// Writes nothing for an unset dimension, so callers can loop without checking. `column` is the
// alias with its dot, and both ends of BETWEEN are included. Minus shapes only the lower bound and
// Plus only the upper.
void TBuilder::RangeCondition(const std::string &column, const PropertyFilter &filter,
                              int dimension)
{
    if (!filter.IsSet(dimension))
        return;
    const size_t i = size_t(dimension);
    Condition(column + kDimensionNames[i] + " BETWEEN ("
              + FormatSqlReal(RealLowerBound(filter.Value[i], filter.Minus[i])) + ") AND ("
              + FormatSqlReal(RealUpperBound(filter.Value[i], filter.Plus[i])) + "))");
}

void TBuilder::CvJointConditions()
{
    const PropertyFilter &f = c.CvJoint;
    if (f.Type >= 0)
        Condition("oj.[Type] = " + Int(f.Type) + ')');
    // A and C count teeth: whole numbers with whole tolerances.
    for (const int i : {0, 1, 2}) {
        if (!f.IsSet(i))
            continue;
        // B is a real measure and takes the ordinary range. A and C are cut to whole numbers
        // first, so 27.8 is searched as 27.
        if (i == 1) {
            RangeCondition("oj.", f, i);
            continue;
        }
        const auto n = int64_t(std::trunc(f.Value[size_t(i)]));
        Condition(std::string("oj.") + kDimensionNames[i] + " BETWEEN ("
                  + Int(WholeLowerBound(n, f.Minus[size_t(i)])) + ") AND ("
                  + Int(WholeUpperBound(n, f.Plus[size_t(i)])) + "))");
    }
}

// Words of one text are alternatives joined by OR, while the code, name and OEM texts must each be
// satisfied. Two code words give "p.Code LIKE :Code1" and "OR p.Code LIKE :Code2" inside one
// bracket. The split overwrites the shared word buffer.
void TBuilder::WordConditions(const std::string &text, bool oem, const std::string &paramPrefix)
{
    SplitSearchWords(text, oem, m_words);
    // Must come before Prefix(), or a text without words would leave an empty bracket that SQLite
    // rejects.
    if (m_words.empty())
        return;
    Line(Prefix());
    for (size_t i = 0; i < m_words.size(); ++i) {
        const std::string &word = m_words[i];
        const std::string name = paramPrefix + Int(int64_t(i) + 1);
        std::string test;
        // The hash narrows the match and Tail settles it: a NULL Tail accepts the hash alone,
        // otherwise the word must fit Tail. The stored Tail is the pattern, so the word stands
        // left of LIKE.
        if (oem) {
            const std::string hash = m_hash(word);
            test = "(o.OEM = " + hash + " AND ((o.Tail IS NULL) OR (" + Bind(name, word)
                + " LIKE o.Tail)))";
        } else if (paramPrefix == "Code") {
            test = "p.Code LIKE " + Bind(name, '%' + word + '%');
        } else {
            // The name and description tests share one parameter, so the word is bound once.
            const std::string param = Bind(name, '%' + word + '%');
            test = "(p.LookupName LIKE " + param;
            test += " OR p.LookupDescription LIKE ";
            test += param;
            test += ')';
        }
        Line(i == 0 ? test : "OR " + test);
    }
    Line(")");
}

// The Part_IDs as the literals of an IN list.
std::string PartList(const std::vector<int64_t> &parts)
{
    // An empty list gives an empty text, and SQLite accepts "IN ()" as matching nothing.
    std::string list;
    list.reserve(parts.size() * 8);
    for (const int64_t part : parts) {
        if (!list.empty())
            list += ',';
        list += Int(part);
    }
    return list;
}

// The unary plus keeps the test out of the planner's choice of index, so that the plan can stay
// the one of the LIKE tests it replaces: the parts visited, and equal sort keys come out, as
// with them.
void TBuilder::WordFilterPartsCondition()
{
    Condition("+p.Part_ID IN (" + PartList(*m_wordFilterParts) + "))");
}

// The codes as the catalogue holds them (their type, bytes and collation), read from the rows of
// the listed parts that can give rows: with a group, those the statement's own link to the group
// finds there. The links are read first (CROSS JOIN keeps that order): a probe of their index
// per listed part, and a part's row read only when it is in the group.
void TBuilder::WordFilterCodesCondition()
{
    // Because codes are compared rather than part IDs, an unlisted part that shares a code with a
    // listed one passes here. The LIKE tests already written still decide about it.
    const std::string list = PartList(*m_wordFilterParts);
    if (c.GroupID > 0) {
        const std::string links = c.TrueModelMode ? "PartCompat" : "TextCompat";
        Condition("p.Code IN (SELECT wp.Code FROM " + links + " wc CROSS JOIN [Part] wp WHERE "
                  + "wc.[Part] IN (" + list + ") AND wc.[Group] = " + Int(c.GroupID)
                  + " AND wp.Part_ID = wc.[Part]))");
    } else {
        Condition("p.Code IN (SELECT wp.Code FROM [Part] wp WHERE wp.Part_ID IN (" + list + ")))");
    }
}

// The aliases ks, ms, bs, es, ts and ss exist only through SortJoins, so only car mode may use
// them. Text-link mode sorts by name for orders other than 1 and 2. The sort uses p.Name even when
// the prefix selects another name column.
const char *TBuilder::SortClause() const
{
    if (c.TrueModelMode) {
        switch (c.SortOrder) {
        case 1:
            return "ORDER BY p.Code, p.Name ASC;";
        case 2:
            return "ORDER BY ks.Name, ms.Name, p.Name ASC;";
        case 3:
            return "ORDER BY ks.Name, bs.Name, p.Name ASC;";
        case 4:
            return "ORDER BY ks.Name, es.Name, p.Name ASC;";
        case 5:
            return "ORDER BY ks.Name, ts.Name, p.Name ASC;";
        case 6:
            return "ORDER BY ss.Name, p.Name ASC;";
        default:
            return "ORDER BY p.Name ASC;";
        }
    }
    switch (c.SortOrder) {
    case 1:
        return "ORDER BY p.Code, p.Name ASC;";
    case 2:
        return "ORDER BY pc.TextLink, p.Name ASC;";
    default:
        return "ORDER BY p.Name ASC;";
    }
}

} // namespace

// `words` is working storage that each text's split overwrites; what it held before the call is
// lost.
TStatement BuildSearchStatement(const SearchCriteria &criteria, std::string_view languagePrefix,
                                const THashText &hash, std::vector<std::string> &words,
                                const std::vector<int64_t> *wordFilterParts, TWordFilterUse use)
{
    return TBuilder(criteria, hash, words, wordFilterParts, use).Build(languagePrefix);
}

// Splits at commas, semicolons and line breaks only; a piece containing spaces goes to
// NormalizeOem whole. Words keep the order of first appearance.
std::vector<std::string> OemLookupWords(std::string_view oemText)
{
    std::vector<std::string> words;
    size_t from = 0;
    for (;;) {
        const size_t cut = oemText.find_first_of(",;\n", from);
        const std::string word = NormalizeOem(oemText.substr(
            from, cut == std::string_view::npos ? std::string_view::npos : cut - from));
        // Duplicates are compared after normalising, so two spellings of one number give a single
        // condition.
        if (!word.empty() && std::find(words.begin(), words.end(), word) == words.end())
            words.push_back(word);
        if (cut == std::string_view::npos)
            break;
        // After a trailing separator this equals the text's length, which substr accepts, giving
        // an empty last piece.
        from = cut + 1;
    }
    return words;
}

// Without a usable word the statement has no lines and no parameters, so the caller must check for
// that before running it.
TStatement BuildOemLookupStatement(std::string_view oemText, std::string_view languagePrefix,
                                   const THashText &hash)
{
    TStatement s;
    const std::vector<std::string> words = OemLookupWords(oemText);
    if (words.empty())
        return s;
    // The group's search finds the part: car rows for a car-table group, text links otherwise,
    // and joint options where the group's kind asks for them.
    const char *const carGroup = "WHERE ((vg.CompatType > 0 AND EXISTS (SELECT 1 FROM PartCompat "
                                 "pc WHERE pc.Part = p.Part_ID AND pc.[Group] = g.Group_ID))";
    // Closes the bracket that carGroup opens, so the two strings must stay adjacent and in this
    // order. A NULL CompatType satisfies neither side, and such a group gives no rows.
    const char *const textGroup = " OR (vg.CompatType <= 0 AND EXISTS (SELECT 1 FROM TextCompat "
                                  "tc WHERE tc.[Part] = p.Part_ID AND tc.[Group] = g.Group_ID)))";
    // Only groups of kind 1 require a joint options row; a group with another kind or none passes.
    const char *const jointGroup = "AND ((g.Special IS NULL) OR (g.Special <> 1) OR EXISTS (SELECT "
                                   "1 FROM OptionsJoint oj WHERE oj.[Part] = p.Part_ID))";
    s.Lines.push_back("SELECT DISTINCT p.Part_ID, p.Vendor AS Vendor_ID, v.Name AS Vendor, "
                      "g.Group_ID, g.Name AS GroupName, p.Code, p."
                      + std::string(languagePrefix) + "Name AS Name, ol.OEMList");
    // The last line opens the bracket around the word tests, which is closed after the loop.
    for (const char *line :
         {"FROM [Part] p", "INNER JOIN Vendor v ON (p.Vendor = v.Vendor_ID)",
          "INNER JOIN OEMRelated ol ON (p.Part_ID = ol.[Part])",
          "INNER JOIN OemPart op ON (p.Part_ID = op.[Part])",
          "INNER JOIN OEM o ON (op.[OEM] = o.[OEM])", "INNER JOIN VG vg ON (vg.Vendor = p.Vendor)",
          "INNER JOIN [Group] g ON (g.Group_ID = vg.[Group])", carGroup, textGroup, jointGroup,
          "AND ("})
        s.Lines.emplace_back(line);
    // Uses the same hash and Tail test as the OEM branch of WordConditions; a change to one alone
    // would make the two searches match differently. Parameter numbers start at 1.
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string &word = words[i];
        const std::string name = ":Oem" + std::to_string(i + 1);
        s.Params.push_back({name, word});
        const std::string test
            = "(o.OEM = " + hash(word) + " AND ((o.Tail IS NULL) OR (" + name + " LIKE o.Tail)))";
        s.Lines.push_back(i == 0 ? test : "OR " + test);
    }
    s.Lines.emplace_back(")");
    s.Lines.emplace_back("ORDER BY v.Name, g.Name, p.Code, p.Part_ID ASC;");
    return s;
}

} // namespace lookup
