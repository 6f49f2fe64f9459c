// BuildSearchStatement (TBuilder): joins, car or text-link conditions, dimensions, words,
// order.
#include "search/SearchStatement.h"

#include "core/OemHasher.h"
#include "search/SearchLimits.h"
#include "search/SearchText.h"

#include <cmath>

QString NextConditionPrefix(bool &conditionWritten)
{
    if (conditionWritten)
        return QStringLiteral("AND (");
    conditionWritten = true;
    return QStringLiteral("WHERE (");
}

namespace {

const char *const kDimensionNames[5] = {"A", "B", "C", "D", "E"};

QString Int(qint64 value)
{
    return QString::number(value);
}

class TBuilder
{
public:
    TBuilder(const SearchCriteria &criteria, TOemHasher &hasher, QStringList &words)
        : c(criteria)
        , m_hasher(hasher)
        , m_words(words)
    {
    }

    TSearchStatement Build(const QString &languagePrefix);

private:
    void Line(const QString &line) { m_statement.Lines.append(line); }
    QString Prefix() { return NextConditionPrefix(m_conditionWritten); }
    void Condition(const QString &body) { Line(Prefix() + body); }
    QString Bind(const QString &name, const QString &value)
    {
        m_statement.Params.push_back({QLatin1Char(':') + name, value});
        return m_statement.Params.back().Name;
    }
    bool Active(int kind) const { return c.PropertyKinds.test(size_t(kind)); }

    void SortJoins();
    void CarConditions();
    void TextLinkConditions();
    void TypedKindConditions(const PropertyFilter &filter, const QString &alias);
    void RangeCondition(const QString &column, const PropertyFilter &filter, int dimension);
    void CvJointConditions();
    void WordConditions(const QString &text, bool oem, const QString &paramPrefix);
    QString SortClause() const;

    const SearchCriteria &c;
    TOemHasher &m_hasher;
    QStringList &m_words;
    TSearchStatement m_statement;
    bool m_conditionWritten = false;
};

bool AnySet(const PropertyFilter &filter, int dimensions)
{
    for (int i = 0; i < dimensions; ++i) {
        if (filter.IsSet(i))
            return true;
    }
    return false;
}

TSearchStatement TBuilder::Build(const QString &languagePrefix)
{
    CheckSearchLimits(c);
    Line(QStringLiteral("SELECT DISTINCT p.Part_ID, p.Code, v.Name AS Vendor, p.") + languagePrefix
         + QStringLiteral("Name AS Name, ol.OEMList, pc.SubGroup "));
    Line(QStringLiteral("FROM [Part] p"));
    Line(QStringLiteral("INNER JOIN Vendor v ON (p.Vendor = v.Vendor_ID)"));
    Line(QStringLiteral("INNER JOIN OEMRelated ol ON (p.Part_ID = ol.[Part])"));
    // The raw text decides the joins: a text of dropped characters alone still asks for parts
    // that have OEM numbers.
    if (!TrimSearchBlanks(c.OemText).isEmpty()) {
        Line(QStringLiteral("INNER JOIN OemPart op ON (p.Part_ID = op.[Part])"));
        Line(QStringLiteral("INNER JOIN OEM o ON (op.[OEM] = o.[OEM])"));
    }
    if (Active(kKindCvJoint))
        Line(QStringLiteral("INNER JOIN OptionsJoint oj ON (p.Part_ID = oj.[Part])"));
    if (c.TrueModelMode) {
        Line(QStringLiteral("INNER JOIN PartCompat pc ON (pc.Part = p.Part_ID)"));
        SortJoins();
    } else {
        Line(QStringLiteral("INNER JOIN TextCompat pc ON (pc.[Part] = p.Part_ID)"));
        if (Active(kKindArmBush) && c.ArmBush.Type >= 0)
            Line(QStringLiteral("INNER JOIN OptionsArmBush abs ON (abs.[Part] = p.Part_ID)"));
        if (Active(kKindBearing) && c.Bearing.Type >= 0)
            Line(QStringLiteral("INNER JOIN OptionsBearing bs ON (bs.[Part] = p.Part_ID)"));
        if (Active(kKindPistonAndBrakePad)) {
            if (AnySet(c.CylinderPiston, 5))
                Line(QStringLiteral(
                    "INNER JOIN OptionsPistonCylinder cps ON (cps.[Part] = p.Part_ID)"));
            if (AnySet(c.BrakePad, 3))
                Line(QStringLiteral("INNER JOIN OptionsBrakePad bps ON (bps.[Part] = p.Part_ID)"));
        }
    }

    if (c.VendorID > 0)
        Condition(QStringLiteral("p.Vendor = ") + Int(c.VendorID) + u')');
    if (c.GroupID > 0)
        Condition(QStringLiteral("pc.[Group] = ") + Int(c.GroupID) + u')');
    if (c.SubGroupID > 0)
        Condition(QStringLiteral("pc.SubGroup = ") + Int(c.SubGroupID)
                  + QStringLiteral(" OR (pc.SubGroup IS NULL))"));
    if (c.TrueModelMode)
        CarConditions();
    else
        TextLinkConditions();

    WordConditions(c.CodeText, false, QStringLiteral("Code"));
    WordConditions(c.NameText, false, QStringLiteral("Name"));
    WordConditions(c.OemText, true, QStringLiteral("Oem"));
    Line(SortClause());
    return std::move(m_statement);
}

void TBuilder::SortJoins()
{
    const QString mark = QStringLiteral("LEFT JOIN Mark ks ON (ks.Mark_ID = pc.Mark)");
    switch (c.SortOrder) {
    case 2:
        Line(mark);
        Line(QStringLiteral("LEFT JOIN Model ms ON (ms.Model_ID = pc.Model)"));
        break;
    case 3:
        Line(mark);
        Line(QStringLiteral("LEFT JOIN [Body] bs ON (bs.Body_ID = pc.[Body])"));
        break;
    case 4:
        Line(mark);
        Line(QStringLiteral("LEFT JOIN [Engine] es ON (es.Engine_ID = pc.[Engine])"));
        break;
    case 5:
        Line(mark);
        Line(QStringLiteral("LEFT JOIN Transmission ts ON (ts.Transmission_ID = pc.Transmission)"));
        break;
    case 6:
        Line(QStringLiteral("LEFT JOIN SubGroup ss ON (ss.SubGroup_ID = pc.SubGroup)"));
        break;
    default:
        break;
    }
}

void TBuilder::CarConditions()
{
    if (c.MarkID > 0)
        Condition(QStringLiteral("pc.Mark = ") + Int(c.MarkID) + u')');
    if (c.ModelID > 0)
        Condition(QStringLiteral("pc.Model = ") + Int(c.ModelID)
                  + QStringLiteral(" OR (pc.Model IS NULL))"));
    if (c.BodyID > 0)
        Condition(QStringLiteral("pc.[Body] = ") + Int(c.BodyID)
                  + QStringLiteral(" OR (pc.[Body] IS NULL))"));
    if (c.PeriodBegin > 0) {
        const QString b = Int(c.PeriodBegin);
        if (c.PeriodEnd <= 0 || c.PeriodEnd == c.PeriodBegin)
            Condition(QStringLiteral("pc.[Begin] <= ") + b + QStringLiteral(" AND pc.[End] >= ") + b
                      + u')');
        else
            Condition(QStringLiteral("NOT(pc.[Begin] > ") + Int(c.PeriodEnd)
                      + QStringLiteral(" OR pc.[End] <") + b + QStringLiteral("))"));
    }
    if (c.EngineID > 0)
        Condition(QStringLiteral("pc.[Engine] = ") + Int(c.EngineID)
                  + QStringLiteral(" OR (pc.[Engine] IS NULL))"));
    if (c.TransmissionID > 0)
        Condition(QStringLiteral("pc.Transmission = ") + Int(c.TransmissionID)
                  + QStringLiteral(" OR (pc.Transmission IS NULL))"));
    if (Active(kKindCvJoint))
        CvJointConditions();
}

void TBuilder::TextLinkConditions()
{
    if (c.TextLink) {
        Line(Prefix());
        Line(QStringLiteral("pc.TextLink = ") + Bind(QStringLiteral("TextLink"), *c.TextLink)
             + u')');
    }
    if (Active(kKindArmBush) && c.ArmBush.Type >= 0)
        TypedKindConditions(c.ArmBush, QStringLiteral("abs"));
    if (Active(kKindBearing) && c.Bearing.Type >= 0)
        TypedKindConditions(c.Bearing, QStringLiteral("bs"));
    if (Active(kKindPistonAndBrakePad)) {
        for (int i = 0; i < 5; ++i)
            RangeCondition(QStringLiteral("cps."), c.CylinderPiston, i);
        for (int i = 0; i < 3; ++i)
            RangeCondition(QStringLiteral("bps."), c.BrakePad, i);
    }
    if (Active(kKindCvJoint))
        CvJointConditions();
}

// Arm bushes and bearings: the type, A on its whole part (its tolerances are not applied), and
// B to D within their tolerances.
void TBuilder::TypedKindConditions(const PropertyFilter &filter, const QString &alias)
{
    // The quoted digits are a text value, compared with the type column by its affinity.
    Line(Prefix());
    Line(alias + QStringLiteral(".[Type] = \"") + Int(filter.Type) + QStringLiteral("\")"));
    if (filter.IsSet(0)) {
        const double a = filter.Value[0];
        Line(Prefix());
        Line(alias + QStringLiteral(".A >= ") + Int(qint64(std::trunc(a))));
        Line(QStringLiteral(" AND ") + alias + QStringLiteral(".A < ")
             + Int(qint64(std::trunc(a + 0.001)) + 1) + u')');
    }
    for (int i = 1; i < 4; ++i)
        RangeCondition(alias + u'.', filter, i);
}

void TBuilder::RangeCondition(const QString &column, const PropertyFilter &filter, int dimension)
{
    if (!filter.IsSet(dimension))
        return;
    const size_t i = size_t(dimension);
    Condition(column + QLatin1String(kDimensionNames[i]) + QStringLiteral(" BETWEEN (")
              + FormatSqlReal(RealLowerBound(filter.Value[i], filter.Minus[i]))
              + QStringLiteral(") AND (")
              + FormatSqlReal(RealUpperBound(filter.Value[i], filter.Plus[i]))
              + QStringLiteral("))"));
}

void TBuilder::CvJointConditions()
{
    const PropertyFilter &f = c.CvJoint;
    if (f.Type >= 0)
        Condition(QStringLiteral("oj.[Type] = ") + Int(f.Type) + u')');
    // A and C count teeth: whole numbers with whole tolerances.
    for (const int i : {0, 1, 2}) {
        if (!f.IsSet(i))
            continue;
        if (i == 1) {
            RangeCondition(QStringLiteral("oj."), f, i);
            continue;
        }
        const qint64 n = qint64(std::trunc(f.Value[size_t(i)]));
        Condition(QStringLiteral("oj.") + QLatin1String(kDimensionNames[i])
                  + QStringLiteral(" BETWEEN (") + Int(WholeLowerBound(n, f.Minus[size_t(i)]))
                  + QStringLiteral(") AND (") + Int(WholeUpperBound(n, f.Plus[size_t(i)]))
                  + QStringLiteral("))"));
    }
}

void TBuilder::WordConditions(const QString &text, bool oem, const QString &paramPrefix)
{
    SplitSearchWords(text, oem, m_words);
    if (m_words.isEmpty())
        return;
    Line(Prefix());
    for (qsizetype i = 0; i < m_words.size(); ++i) {
        const QString &word = m_words.at(i);
        const QString name = paramPrefix + Int(i + 1);
        QString test;
        if (oem) {
            const QString hash = HashOemText(m_hasher, word);
            test = QStringLiteral("(o.OEM = ") + hash
                + QStringLiteral(" AND ((o.Tail IS NULL) OR (") + Bind(name, word)
                + QStringLiteral(" LIKE o.Tail)))");
        } else if (paramPrefix == QLatin1String("Code")) {
            test = QStringLiteral("p.Code LIKE ") + Bind(name, u'%' + word + u'%');
        } else {
            const QString param = Bind(name, u'%' + word + u'%');
            test = QStringLiteral("(p.LookupName LIKE ") + param
                + QStringLiteral(" OR p.LookupDescription LIKE ") + param + u')';
        }
        Line(i == 0 ? test : QStringLiteral("OR ") + test);
    }
    Line(QStringLiteral(")"));
}

QString TBuilder::SortClause() const
{
    if (c.TrueModelMode) {
        switch (c.SortOrder) {
        case 1:
            return QStringLiteral("ORDER BY p.Code, p.Name ASC;");
        case 2:
            return QStringLiteral("ORDER BY ks.Name, ms.Name, p.Name ASC;");
        case 3:
            return QStringLiteral("ORDER BY ks.Name, bs.Name, p.Name ASC;");
        case 4:
            return QStringLiteral("ORDER BY ks.Name, es.Name, p.Name ASC;");
        case 5:
            return QStringLiteral("ORDER BY ks.Name, ts.Name, p.Name ASC;");
        case 6:
            return QStringLiteral("ORDER BY ss.Name, p.Name ASC;");
        default:
            return QStringLiteral("ORDER BY p.Name ASC;");
        }
    }
    switch (c.SortOrder) {
    case 1:
        return QStringLiteral("ORDER BY p.Code, p.Name ASC;");
    case 2:
        return QStringLiteral("ORDER BY pc.TextLink, p.Name ASC;");
    default:
        return QStringLiteral("ORDER BY p.Name ASC;");
    }
}

} // namespace

TSearchStatement BuildSearchStatement(const SearchCriteria &criteria, const QString &languagePrefix,
                                      TOemHasher &hasher, QStringList &words)
{
    return TBuilder(criteria, hasher, words).Build(languagePrefix);
}

TSearchStatement BuildSearchStatement(const SearchCriteria &criteria, const QString &languagePrefix,
                                      TOemHasher &hasher)
{
    QStringList words;
    return BuildSearchStatement(criteria, languagePrefix, hasher, words);
}
