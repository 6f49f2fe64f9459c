// TMD5Context, MD5Init/MD5Update/MD5Final and helpers: MD5 for the password digest and for
// checking downloaded files.
#pragma once

#include <QByteArrayView>
#include <QString>
#include <array>
#include <cstddef>

class QIODevice;

// MD5 digests (RFC 1321): the password digest and the comparison of downloaded files with the
// digests the server announces.

using TMD5Digest = std::array<quint8, 16>;

// The digest context: four chaining words, the message length in bits (low word first) and the
// block buffer.
struct TMD5Context
{
    quint32 state[4];
    quint32 count[2];
    quint8 buffer[64];
};
static_assert(sizeof(TMD5Context) == 88);

void MD5Init(TMD5Context &context);
void MD5Update(TMD5Context &context, const void *data, size_t size);
// Writes the digest and overwrites the whole context with zeros, so no trace of the message
// (a password, say) stays behind.
void MD5Final(TMD5Digest &digest, TMD5Context &context);

TMD5Digest MD5Buffer(const void *data, size_t count);
// The digest of the bytes, without a terminator.
TMD5Digest MD5String(QByteArrayView bytes);
// The digest of the whole stream, whatever its position, which is unchanged afterwards (also
// when reading fails). The stream must be open for reading and seekable; otherwise, and when
// reading fails, EHashException is raised.
TMD5Digest MD5Stream(QIODevice &stream);

// 32 upper-case hexadecimal digits, two per byte, in byte order.
QString DigestToHex(const TMD5Digest &digest);
