// TrimSearchBlanks, FoldSearchText, SplitSearchWords, FormatSqlReal, ParseSqlReal,
// RoundHalfEven: the search's text and number helpers.
#include "search/SearchText.h"

#include "core/OemHasher.h"
#include "core/Translation.h"

#include <QRegularExpression>
#include <cmath>
#include <limits>

QString TrimSearchBlanks(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && IsSearchBlank(text.at(begin)))
        ++begin;
    while (end > begin && IsSearchBlank(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

QString FoldSearchText(const QString &word)
{
    QString result;
    result.reserve(word.size());
    for (const QChar c : word) {
        const char16_t u = c.unicode();
        if (u == u'#' || u == u'-' || (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z')
            || (u >= u'a' && u <= u'z') || (u >= u'А' && u <= u'я'))
            result.append(c);
        else if (u == u'Ё')
            result.append(u'Е');
        else if (u == u'ё')
            result.append(u'е');
    }
    return result;
}

namespace {

// The raw words of a text, before folding (see SplitSearchWords).
QStringList RawWords(const QString &text)
{
    QStringList words;
    const qsizetype n = text.size();
    qsizetype i = 0;
    for (;;) {
        while (i < n && IsSearchBlank(text.at(i)))
            ++i;
        if (i >= n)
            break;
        QString word;
        if (text.at(i) == u'"') {
            ++i;
            while (i < n) {
                if (text.at(i) == u'"') {
                    if (i + 1 < n && text.at(i + 1) == u'"') {
                        word.append(u'"');
                        i += 2;
                        continue;
                    }
                    ++i; // the closing quote; the next word may start right here
                    break;
                }
                word.append(text.at(i++));
            }
        } else {
            while (i < n && !IsSearchBlank(text.at(i)))
                word.append(text.at(i++));
        }
        words.append(word);
    }
    return words;
}

} // namespace

void SplitSearchWords(const QString &text, bool oem, QStringList &words)
{
    words.clear();
    for (const QString &raw : RawWords(text)) {
        const QString word = oem ? NormalizeOem(raw) : FoldSearchText(raw).toUpper();
        if (word.isEmpty())
            continue;
        if (!words.contains(word, Qt::CaseInsensitive))
            words.append(word);
    }
}

QStringList SplitSearchWords(const QString &text, bool oem)
{
    QStringList words;
    SplitSearchWords(text, oem, words);
    return words;
}

QString FormatSqlReal(double value)
{
    if (!std::isfinite(value))
        throw EConvertError(QStringLiteral("%1 is not a finite number").arg(value));
    if (value == 0)
        return QStringLiteral("0");
    const double magnitude = std::fabs(value);
    if (magnitude < 0.00001 || magnitude >= 1e15)
        return QString::number(value, 'g', 15);
    // Decimals that leave 15 significant digits; QString::number never uses the locale.
    const int exponent = int(std::floor(std::log10(magnitude)));
    QString text = QString::number(value, 'f', std::max(0, 14 - exponent));
    if (text.contains(u'.')) {
        while (text.endsWith(u'0'))
            text.chop(1);
        if (text.endsWith(u'.'))
            text.chop(1);
    }
    if (text == QLatin1String("-0"))
        return QStringLiteral("0");
    return text;
}

double ParseSqlReal(const QString &text)
{
    static const QRegularExpression number(
        QStringLiteral("^[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][+-]?[0-9]+)?$"));
    const QString trimmed = text.trimmed();
    bool ok = false;
    double value = 0;
    if (number.match(trimmed).hasMatch())
        value = trimmed.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        throw EConvertError(_("'%1' is not a valid floating point value").arg(text));
    return value;
}

int64_t RoundHalfEven(double value)
{
    if (!std::isfinite(value))
        return 0;
    value = std::clamp(value, -1e15, 1e15);
    double whole = std::floor(value);
    const double fraction = value - whole;
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(whole, 2.0) != 0))
        whole += 1;
    return int64_t(whole);
}

int64_t WholeLowerBound(int64_t value, double minus)
{
    int64_t bound = 0;
    if (__builtin_sub_overflow(value, RoundHalfEven(minus), &bound))
        return minus > 0 ? std::numeric_limits<int64_t>::min()
                         : std::numeric_limits<int64_t>::max();
    return bound;
}

int64_t WholeUpperBound(int64_t value, double plus)
{
    int64_t bound = 0;
    if (__builtin_add_overflow(value, RoundHalfEven(plus), &bound))
        return plus > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
    return bound;
}
