// SplitReplyLines, SessionIdFromQuery, ParseFileParamsReply, ParsePictureList and kin.
#include "server/ServerReplies.h"

#include <limits>

namespace {

// Turns reply bytes into decisions without touching shared state; unusable input comes back as
// nullopt, false, a Failed outcome or a size of -2. The readers of file parameters and of the
// picture list both cut the reply into lines first, let keywords in the first line settle the
// outcome, and then go through the lines one by one. Number, digest, folder and name checks sit in
// small helpers, and a parsed value has to pass them before it is handed to the caller.
template<typename Text> QList<Text> SplitLines(const Text &reply)
{
    QList<Text> lines;
    qsizetype start = 0;
    const qsizetype n = reply.size();
    for (qsizetype i = 0; i < n; ++i) {
        const auto c = reply.at(i);
        if (c != '\r' && c != '\n')
            continue;
        lines.append(reply.mid(start, i - start));
        // CR LF counts as one line end, so the LF is skipped here: "a\r\n\nb" gives "a", "" and
        // "b", where the middle line comes from the second LF alone.
        if (c == '\r' && i + 1 < n && reply.at(i + 1) == '\n')
            ++i;
        start = i + 1;
    }
    // Text after the last line end still counts as a line; when the reply stops on a line end,
    // start equals n and nothing is added.
    if (start < n)
        lines.append(reply.mid(start));
    return lines;
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

QByteArray TrimBlanks(const QByteArray &text)
{
    qsizetype b = 0, e = text.size();
    while (b < e && IsBlank(text.at(b)))
        ++b;
    while (e > b && IsBlank(text.at(e - 1)))
        --e;
    return text.mid(b, e - b);
}

bool IsSessionIdChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ','
        || c == '-';
}

// A decimal number of digits only (no sign: a length is never negative).
std::optional<qint64> ParseDecimal(const QByteArray &text, qint64 max)
{
    // The largest qint64 has 19 digits, so longer text is refused at once, even when it is only
    // padded with leading zeros.
    if (text.isEmpty() || text.size() > 19)
        return std::nullopt;
    qint64 value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        const int digit = c - '0';
        // Tests for overflow before multiplying. With max 2147483647 and value 214748364, a digit
        // 7 gives the limit 214748364 and passes, while a digit 8 gives 214748363 and is refused.
        if (value > (max - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

// The digest as the server must send it: 32 lower-case hexadecimal digits.
bool IsLowerHexDigest(const QString &text)
{
    if (text.size() != 32)
        return false;
    for (const QChar c : text)
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9'))
              || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))))
            return false;
    return true;
}

} // namespace

QByteArrayList SplitReplyLines(const QByteArray &reply)
{
    return SplitLines(reply);
}

QStringList SplitReplyLines(const QString &reply)
{
    return SplitLines(reply);
}

bool SessionCheckReplyOk(const QByteArray &reply)
{
    return reply.startsWith("OK");
}

std::optional<QByteArray> SessionIdFromQuery(const QByteArray &query)
{
    static const QByteArray key("PHPSESSID=");
    const qsizetype at = query.indexOf(key);
    if (at < 0)
        return std::nullopt;
    // mid() returns fewer bytes when the query ends early, which the length test below turns into
    // nullopt.
    const QByteArray id = query.mid(at + key.size(), kSessionIdLength);
    if (id.size() < kSessionIdLength)
        return std::nullopt;
    for (const char c : id)
        if (!IsSessionIdChar(c))
            return std::nullopt;
    return id;
}

QString ReplyErrorMessage(const QString &reply)
{
    const QStringList lines = SplitReplyLines(reply);
    // Six characters are dropped without checking that they are "ERROR:", so the caller has to
    // know the kind of reply already. A shorter line gives an empty string.
    return lines.isEmpty() ? QString() : lines.first().mid(6);
}

TFileParams ParseFileParamsReply(const QByteArray &utf8Reply)
{
    TFileParams params;
    const QStringList lines = SplitReplyLines(QString::fromUtf8(utf8Reply));
    if (lines.isEmpty())
        return params;
    const QString &first = lines.first();
    if (!first.contains(QLatin1String("FILEINFO"))) {
        if (first.contains(QLatin1String("DISABLED")))
            params.outcome = TFileParams::Disabled;
        return params;
    }
    // A parameter line is its name, "=" and the value, nothing around them; the first line of
    // each name counts.
    std::optional<QString> size, hash;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        // Once size is set, a later "size=" line matches neither branch and is ignored, even if
        // the first value turns out to be unusable.
        if (!size && line.startsWith(QLatin1String("size=")))
            size = line.mid(5);
        else if (!hash && line.startsWith(QLatin1String("hash=")))
            hash = line.mid(5);
    }
    if (!size || !hash || !IsLowerHexDigest(*hash))
        return params;
    const auto number = ParseDecimal(size->toLatin1(), std::numeric_limits<int32_t>::max());
    if (!number)
        return params;
    // The outcome changes only after both values have passed, so the earlier returns leave Failed
    // with size 0 and an empty hash.
    params.outcome = TFileParams::FileInfo;
    params.size = int32_t(*number);
    params.hash = *hash;
    return params;
}

bool IsManagedPictureFolder(const QByteArray &folder)
{
    // The loop below would accept an empty name, since it has no character to refuse.
    if (folder.isEmpty())
        return false;
    for (const char c : folder)
        if (c < '0' || c > '9')
            return false;
    return true;
}

bool IsPlainFileName(const QByteArray &name)
{
    if (name.isEmpty() || name == "." || name == "..")
        return false;
    return !name.contains('/') && !name.contains('\\') && !name.contains('\0');
}

std::optional<TPictureEntry> ParsePictureListLine(const QByteArray &line)
{
    const QByteArray trimmed = TrimBlanks(line);
    if (trimmed.isEmpty())
        return std::nullopt;
    // The first slash separates folder and name: " 12 / a.jpg  345 " gives folder "12", name
    // "a.jpg" and size 345. In "12/a/b.jpg 5" the name becomes "a/b.jpg" and is refused below.
    const qsizetype slash = trimmed.indexOf('/');
    if (slash < 0)
        return std::nullopt;
    TPictureEntry entry;
    entry.folder = TrimBlanks(trimmed.left(slash));
    const QByteArray rest = TrimBlanks(trimmed.mid(slash + 1));
    qsizetype blank = 0;
    while (blank < rest.size() && !IsBlank(rest.at(blank)))
        ++blank;
    entry.name = rest.left(blank);
    const QByteArray size = TrimBlanks(rest.mid(blank));
    // An unreadable or absent size does not drop the line; the entry stays with -2.
    entry.size = ParseDecimal(size, std::numeric_limits<qint64>::max()).value_or(-2);
    if (!IsManagedPictureFolder(entry.folder) || !IsPlainFileName(entry.name))
        return std::nullopt;
    return entry;
}

TPictureList ParsePictureList(const QByteArray &reply)
{
    TPictureList list;
    const QByteArrayList lines = SplitReplyLines(reply);
    if (!lines.isEmpty()) {
        if (lines.first().contains("ERROR:")) {
            list.outcome = TPictureList::Error;
            return list;
        }
        if (lines.first().contains("DISABLED")) {
            list.outcome = TPictureList::Disabled;
            return list;
        }
    }
    // The first line is read as an entry too, as the list has no header. Unusable lines are
    // skipped silently, and an empty reply gives the List outcome without entries.
    for (const QByteArray &line : lines)
        if (auto entry = ParsePictureListLine(line))
            list.entries.push_back(std::move(*entry));
    return list;
}
