// BuildOemLookupStatement and RunOemLookup: the cross-brand OEM look-up.
#include "search/OemLookup.h"

#include "catalog/Query.h"
#include "core/OemHasher.h"
#include "search/SearchRun.h"
#include "search/SearchText.h"

#include <QRegularExpression>

QStringList OemLookupWords(const QString &oemText)
{
    QStringList words;
    for (const QString &piece : oemText.split(QRegularExpression(QStringLiteral("[,;\\n]")))) {
        const QString word = NormalizeOem(piece);
        if (!word.isEmpty() && !words.contains(word))
            words.append(word);
    }
    return words;
}

TSearchStatement BuildOemLookupStatement(const QString &oemText, const QString &languagePrefix,
                                         TOemHasher &hasher)
{
    TSearchStatement s;
    const QStringList words = OemLookupWords(oemText);
    if (words.isEmpty())
        return s;
    s.Lines << QStringLiteral("SELECT DISTINCT p.Part_ID, p.Vendor AS Vendor_ID, v.Name AS Vendor, "
                              "g.Group_ID, g.Name AS GroupName, p.Code, p.")
            + languagePrefix + QStringLiteral("Name AS Name, ol.OEMList")
            << QStringLiteral("FROM [Part] p")
            << QStringLiteral("INNER JOIN Vendor v ON (p.Vendor = v.Vendor_ID)")
            << QStringLiteral("INNER JOIN OEMRelated ol ON (p.Part_ID = ol.[Part])")
            << QStringLiteral("INNER JOIN OemPart op ON (p.Part_ID = op.[Part])")
            << QStringLiteral("INNER JOIN OEM o ON (op.[OEM] = o.[OEM])")
            << QStringLiteral("INNER JOIN VG vg ON (vg.Vendor = p.Vendor)")
            << QStringLiteral("INNER JOIN [Group] g ON (g.Group_ID = vg.[Group])")
            // The group's search finds the part: car rows for a car-table group, text links
            // otherwise, and joint options where the group's kind asks for them.
            << QStringLiteral("WHERE ((vg.CompatType > 0 AND EXISTS (SELECT 1 FROM PartCompat pc "
                              "WHERE pc.Part = p.Part_ID AND pc.[Group] = g.Group_ID))")
            << QStringLiteral(" OR (vg.CompatType <= 0 AND EXISTS (SELECT 1 FROM TextCompat tc "
                              "WHERE tc.[Part] = p.Part_ID AND tc.[Group] = g.Group_ID)))")
            << QStringLiteral("AND ((g.Special IS NULL) OR (g.Special <> 1) OR EXISTS (SELECT 1 "
                              "FROM OptionsJoint oj WHERE oj.[Part] = p.Part_ID))")
            << QStringLiteral("AND (");
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QString &word = words.at(i);
        const QString name = QStringLiteral(":Oem") + QString::number(i + 1);
        s.Params.push_back({name, word});
        const QString test = QStringLiteral("(o.OEM = ") + HashOemText(hasher, word)
            + QStringLiteral(" AND ((o.Tail IS NULL) OR (") + name
            + QStringLiteral(" LIKE o.Tail)))");
        s.Lines << (i == 0 ? test : QStringLiteral("OR ") + test);
    }
    s.Lines << QStringLiteral(")")
            << QStringLiteral("ORDER BY v.Name, g.Name, p.Code, p.Part_ID ASC;");
    return s;
}

std::vector<TOemLookupRow> RunOemLookup(TDatabase &catalog, const QString &oemText,
                                        const QString &languagePrefix, TOemHasher &hasher)
{
    std::vector<TOemLookupRow> rows;
    const TSearchStatement statement = BuildOemLookupStatement(oemText, languagePrefix, hasher);
    if (statement.Lines.isEmpty())
        return rows;
    TQuery query(&catalog, QStringLiteral("OemLookupQuery"));
    SetSearchStatement(query, statement);
    query.open();
    rows.reserve(size_t(query.recordCount()));
    for (int row = 0; row < query.recordCount(); ++row) {
        TOemLookupRow r;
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
