// Pure readers of server replies: lines, session id, TFileParams, TPictureList.
#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

// Reading the server's replies. Every function here is pure: bytes or text in, a decision out.

// Splits a reply into lines; lines end in CR LF, LF or CR. A final line end adds no empty line.
QByteArrayList SplitReplyLines(const QByteArray &reply);
QStringList SplitReplyLines(const QString &reply);

// The session check succeeded only when "OK" stands at the very first position.
bool SessionCheckReplyOk(const QByteArray &reply);

// The 26 characters that follow the first "PHPSESSID=" in the query of the last hop's URL;
// none when fewer remain or when they are not the characters a session identifier is made of
// (letters, digits, "," and "-").
inline constexpr int kSessionIdLength = 26;
std::optional<QByteArray> SessionIdFromQuery(const QByteArray &query);

// The message of an "ERROR:" reply: its first line from the seventh character on.
QString ReplyErrorMessage(const QString &reply);

// A reply to one of the three file-parameter requests, decoded from UTF-8.
struct TFileParams
{
    enum Outcome { Failed, Disabled, FileInfo };
    Outcome outcome = Failed;
    int32_t size = 0; // FileInfo only
    QString hash; // FileInfo only: the digest as sent (lower case expected)
};
// First line with "FILEINFO" (which wins over "DISABLED"), then "size=" and "hash=" lines in any
// order, each exactly its name, "=" and the value, the first occurrence of each counting. A size
// that is no decimal number fitting a 32-bit signed integer, a hash that is not 32 lower-case
// hexadecimal digits, a missing line, an empty reply or a first line with neither word: Failed.
TFileParams ParseFileParamsReply(const QByteArray &utf8Reply);

// One line of the picture list: folder, "/", file name, a blank, size.
struct TPictureEntry
{
    QByteArray folder;
    QByteArray name;
    qint64 size = -2; // -2 when the size is no number: it can never match a download
    bool operator==(const TPictureEntry &) const = default;
};
// None for a blank line, a line without "/", a folder that is not made of decimal digits, or a
// file name that is not a plain name (empty, ".", "..", a path separator, a NUL): nothing outside
// images/<digits>/ can be named.
std::optional<TPictureEntry> ParsePictureListLine(const QByteArray &line);

struct TPictureList
{
    enum Outcome { Error, Disabled, List };
    Outcome outcome = List;
    std::vector<TPictureEntry> entries;
};
// The whole list, read as received: "ERROR:" or "DISABLED" in the first line decide before any
// line is read; otherwise every usable line is one entry.
TPictureList ParsePictureList(const QByteArray &reply);

// True for a folder name of decimal digits only (the folders the picture update manages).
bool IsManagedPictureFolder(const QByteArray &folder);
// True for a plain file name: not empty, not "." or "..", no "/" or "\\", no NUL.
bool IsPlainFileName(const QByteArray &name);
