// IncludeTrailingPathDelimiter, TodayAsYyyymmdd, FormatText, SplitHint: small text helpers.
#include "core/TextUtil.h"

#include <QDate>

#include <algorithm>

// Small stateless helpers for paths, dates, message texts and display lengths; each returns a new
// string and leaves its input alone.
QString IncludeTrailingPathDelimiter(const QString &path)
{
    if (path.isEmpty() || path.endsWith(PathDelimiter))
        return path;
    return path + PathDelimiter;
}

QString TodayAsYyyymmdd()
{
    return QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
}

QString FormatText(const QString &format, const QStringList &arguments)
{
    QString result;
    result.reserve(format.size() + 32);
    qsizetype next = 0;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        // A lone "%" at the end or before another letter is copied as it stands.
        if (c == QLatin1Char('%') && i + 1 < format.size()) {
            const QChar kind = format.at(i + 1);
            if (kind == QLatin1Char('%')) {
                result += QLatin1Char('%');
                ++i;
                continue;
            }
            if (kind == QLatin1Char('s') || kind == QLatin1Char('d') || kind == QLatin1Char('u')) {
                if (next < arguments.size())
                    result += arguments.at(next);
                // Counts even without an argument, so the place vanishes: "%s-%s" with {"a"} gives
                // "a-".
                ++next;
                ++i;
                continue;
            }
        }
        result += c;
    }
    return result;
}

THintParts SplitHint(const QString &hint)
{
    // Only the first bar splits: "a|b|c" gives "a" and "b|c".
    const qsizetype bar = hint.indexOf(QLatin1Char('|'));
    if (bar < 0)
        return {hint, hint};
    return {hint.left(bar), hint.mid(bar + 1)};
}

QString ShownText(const QString &text, qsizetype limit)
{
    if (text.size() <= limit)
        return text;
    // One character is kept back for the ellipsis: with limit 1000, a text of 1500 becomes 999
    // characters plus "…".
    qsizetype cut = std::max<qsizetype>(0, limit - 1);
    if (cut > 0 && text.at(cut - 1).isHighSurrogate())
        --cut; // never half a character
    return text.left(cut) + QChar(0x2026);
}
