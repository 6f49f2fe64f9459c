// TrimSearchBlanks, FoldSearchText, SplitSearchWords, FormatSqlReal, ParseSqlReal: the look-up
// layer's text rules for QString callers.
#include "search/SearchText.h"

#include "lookup/LookupError.h"
#include "lookup/LookupText.h"

namespace {

// Wraps the look-up layer's text rules for QString callers: each function converts its text to
// UTF-8, lets the look-up layer do the work and converts text results back. The number functions
// also turn look-up errors into EConvertError.
QString FromUtf8(const std::string &text)
{
    return QString::fromStdString(text);
}

} // namespace

QString TrimSearchBlanks(const QString &text)
{
    return FromUtf8(lookup::TrimSearchBlanks(text.toStdString()));
}

QString FoldSearchText(const QString &word)
{
    return FromUtf8(lookup::FoldSearchText(word.toStdString()));
}

void SplitSearchWords(const QString &text, bool oem, QStringList &words)
{
    std::vector<std::string> split;
    lookup::SplitSearchWords(text.toStdString(), oem, split);
    // Earlier contents are dropped, not appended to, so one list can be reused from call to call.
    words.clear();
    for (const std::string &word : split)
        words.append(FromUtf8(word));
}

QStringList SplitSearchWords(const QString &text, bool oem)
{
    QStringList words;
    SplitSearchWords(text, oem, words);
    return words;
}

QString FormatSqlReal(double value)
{
    try {
        return FromUtf8(lookup::FormatSqlReal(value));
    } catch (const lookup::TLookupError &e) {
        throw EConvertError(FromUtf8(e.what()));
    }
}

double ParseSqlReal(const QString &text)
{
    // A TLookupError of whatever kind becomes EConvertError with the same message, so callers need
    // to catch just one type.
    try {
        return lookup::ParseSqlReal(text.toStdString());
    } catch (const lookup::TLookupError &e) {
        throw EConvertError(FromUtf8(e.what()));
    }
}
