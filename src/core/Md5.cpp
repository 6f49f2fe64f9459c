// MD5Init, MD5Update, MD5Final, MD5Stream, DigestToHex: RFC 1321 MD5 that wipes its context.
#include "core/Md5.h"

#include "core/Exceptions.h"

#include <QIODevice>
#include <QtEndian>
#include <bit>
#include <cstring>

namespace {

// Computes MD5 digests of memory blocks and of seekable devices. Data passes from MD5Init through
// any number of MD5Update calls to MD5Final; between calls the context carries the four state
// words, the bit count and the bytes of an unfinished 64-byte block. MD5Update hands full blocks
// to the compression function, and MD5Final feeds its padding through MD5Update too. The one-call
// forms keep their context on the stack, and stream failures surface as EHashException.
constexpr qint64 StreamBlockSize = 4096;

// Copies because the input may have any alignment, then converts so that bytes 01 02 03 04 give
// 0x04030201 on every host.
inline quint32 LoadWord(const quint8 *p)
{
    quint32 word;
    std::memcpy(&word, p, sizeof word); // one unaligned load on the usual targets
    return qFromLittleEndian(word);
}

// The four rounds of RFC 1321, in forms that keep the dependency chain short: F and G are
// written as selections, and G's two halves are added separately since they are disjoint.
#define MD5_F(a, b, c, d, x, t, s)                                                                 \
    (a) += ((d) ^ ((b) & ((c) ^ (d)))) + (x) + (t);                                                \
    (a) = std::rotl((a), (s)) + (b);
// Like its siblings, this expands to two statements and names some arguments more than once, so
// pass plain variables and never put it under an if without braces.
#define MD5_G(a, b, c, d, x, t, s)                                                                 \
    (a) += ((d) & (b)) + (x) + (t) + (~(d) & (c));                                                 \
    (a) = std::rotl((a), (s)) + (b);
#define MD5_H(a, b, c, d, x, t, s)                                                                 \
    (a) += ((b) ^ (c) ^ (d)) + (x) + (t);                                                          \
    (a) = std::rotl((a), (s)) + (b);
#define MD5_I(a, b, c, d, x, t, s)                                                                 \
    (a) += ((c) ^ ((b) | ~(d))) + (x) + (t);                                                       \
    (a) = std::rotl((a), (s)) + (b);

// Runs the compression function over `blocks` consecutive 64-byte blocks.
void ProcessBlocks(quint32 state[4], const quint8 *data, size_t blocks)
{
    quint32 a = state[0], b = state[1], c = state[2], d = state[3];
    // With blocks at 0 the state stays as it was, which MD5Update relies on when fewer than 64
    // bytes remain.
    for (; blocks > 0; --blocks, data += 64) {
        quint32 x[16];
        for (int i = 0; i < 16; ++i)
            x[i] = LoadWord(data + std::ptrdiff_t {4} * i);
        // The values before this block, added back after the 64 steps; the sums wrap modulo 2^32.
        const quint32 aa = a, bb = b, cc = c, dd = d;

        // A step changes only its first argument, so that place rotates a, d, c, b from line to
        // line. Word indices advance by 1, 5, 3 and 7 modulo 16 in the four rounds; the second
        // starts 1, 6, 11, 0.
        MD5_F(a, b, c, d, x[0], 0xd76aa478u, 7)
        MD5_F(d, a, b, c, x[1], 0xe8c7b756u, 12)
        MD5_F(c, d, a, b, x[2], 0x242070dbu, 17)
        MD5_F(b, c, d, a, x[3], 0xc1bdceeeu, 22)
        MD5_F(a, b, c, d, x[4], 0xf57c0fafu, 7)
        MD5_F(d, a, b, c, x[5], 0x4787c62au, 12)
        MD5_F(c, d, a, b, x[6], 0xa8304613u, 17)
        MD5_F(b, c, d, a, x[7], 0xfd469501u, 22)
        MD5_F(a, b, c, d, x[8], 0x698098d8u, 7)
        MD5_F(d, a, b, c, x[9], 0x8b44f7afu, 12)
        MD5_F(c, d, a, b, x[10], 0xffff5bb1u, 17)
        MD5_F(b, c, d, a, x[11], 0x895cd7beu, 22)
        MD5_F(a, b, c, d, x[12], 0x6b901122u, 7)
        MD5_F(d, a, b, c, x[13], 0xfd987193u, 12)
        MD5_F(c, d, a, b, x[14], 0xa679438eu, 17)
        MD5_F(b, c, d, a, x[15], 0x49b40821u, 22)

        MD5_G(a, b, c, d, x[1], 0xf61e2562u, 5)
        MD5_G(d, a, b, c, x[6], 0xc040b340u, 9)
        MD5_G(c, d, a, b, x[11], 0x265e5a51u, 14)
        MD5_G(b, c, d, a, x[0], 0xe9b6c7aau, 20)
        MD5_G(a, b, c, d, x[5], 0xd62f105du, 5)
        MD5_G(d, a, b, c, x[10], 0x02441453u, 9)
        MD5_G(c, d, a, b, x[15], 0xd8a1e681u, 14)
        MD5_G(b, c, d, a, x[4], 0xe7d3fbc8u, 20)
        MD5_G(a, b, c, d, x[9], 0x21e1cde6u, 5)
        MD5_G(d, a, b, c, x[14], 0xc33707d6u, 9)
        MD5_G(c, d, a, b, x[3], 0xf4d50d87u, 14)
        MD5_G(b, c, d, a, x[8], 0x455a14edu, 20)
        MD5_G(a, b, c, d, x[13], 0xa9e3e905u, 5)
        MD5_G(d, a, b, c, x[2], 0xfcefa3f8u, 9)
        MD5_G(c, d, a, b, x[7], 0x676f02d9u, 14)
        MD5_G(b, c, d, a, x[12], 0x8d2a4c8au, 20)

        MD5_H(a, b, c, d, x[5], 0xfffa3942u, 4)
        MD5_H(d, a, b, c, x[8], 0x8771f681u, 11)
        MD5_H(c, d, a, b, x[11], 0x6d9d6122u, 16)
        MD5_H(b, c, d, a, x[14], 0xfde5380cu, 23)
        MD5_H(a, b, c, d, x[1], 0xa4beea44u, 4)
        MD5_H(d, a, b, c, x[4], 0x4bdecfa9u, 11)
        MD5_H(c, d, a, b, x[7], 0xf6bb4b60u, 16)
        MD5_H(b, c, d, a, x[10], 0xbebfbc70u, 23)
        MD5_H(a, b, c, d, x[13], 0x289b7ec6u, 4)
        MD5_H(d, a, b, c, x[0], 0xeaa127fau, 11)
        MD5_H(c, d, a, b, x[3], 0xd4ef3085u, 16)
        MD5_H(b, c, d, a, x[6], 0x04881d05u, 23)
        MD5_H(a, b, c, d, x[9], 0xd9d4d039u, 4)
        MD5_H(d, a, b, c, x[12], 0xe6db99e5u, 11)
        MD5_H(c, d, a, b, x[15], 0x1fa27cf8u, 16)
        MD5_H(b, c, d, a, x[2], 0xc4ac5665u, 23)

        MD5_I(a, b, c, d, x[0], 0xf4292244u, 6)
        MD5_I(d, a, b, c, x[7], 0x432aff97u, 10)
        MD5_I(c, d, a, b, x[14], 0xab9423a7u, 15)
        MD5_I(b, c, d, a, x[5], 0xfc93a039u, 21)
        MD5_I(a, b, c, d, x[12], 0x655b59c3u, 6)
        MD5_I(d, a, b, c, x[3], 0x8f0ccc92u, 10)
        MD5_I(c, d, a, b, x[10], 0xffeff47du, 15)
        MD5_I(b, c, d, a, x[1], 0x85845dd1u, 21)
        MD5_I(a, b, c, d, x[8], 0x6fa87e4fu, 6)
        MD5_I(d, a, b, c, x[15], 0xfe2ce6e0u, 10)
        MD5_I(c, d, a, b, x[6], 0xa3014314u, 15)
        MD5_I(b, c, d, a, x[13], 0x4e0811a1u, 21)
        MD5_I(a, b, c, d, x[4], 0xf7537e82u, 6)
        MD5_I(d, a, b, c, x[11], 0xbd3af235u, 10)
        MD5_I(c, d, a, b, x[2], 0x2ad7d2bbu, 15)
        MD5_I(b, c, d, a, x[9], 0xeb86d391u, 21)

        a += aa;
        b += bb;
        c += cc;
        d += dd;
    }
    state[0] = a;
    state[1] = b;
    state[2] = c;
    state[3] = d;
}

#undef MD5_F
#undef MD5_G
#undef MD5_H
#undef MD5_I

// Never returns, so callers need no return or else after it.
[[noreturn]] void RaiseStreamError(const QString &reason)
{
    throw EHashException(
        QStringLiteral("Unable to compute the MD5 digest of the stream: %1").arg(reason));
}

} // namespace

// Must run before the first MD5Update, and again before a context is reused after MD5Final. The
// buffer is left alone because a zero count already marks it as empty.
void MD5Init(TMD5Context &context)
{
    context.state[0] = 0x67452301u;
    context.state[1] = 0xefcdab89u;
    context.state[2] = 0x98badcfeu;
    context.state[3] = 0x10325476u;
    context.count[0] = 0;
    context.count[1] = 0;
}

void MD5Update(TMD5Context &context, const void *data, size_t size)
{
    if (size == 0)
        return;
    const auto *input = static_cast<const quint8 *>(data);
    // The count is in bits, split into two 32-bit halves with the low one first; joining them
    // carries an overflow of the low half into the high one.
    const quint64 bits = (quint64(context.count[1]) << 32 | context.count[0]) + quint64(size) * 8;
    // Bytes waiting in the buffer, taken from the count before this call: after 100 bytes it is
    // 800 bits, and 100 modulo 64 gives 36.
    const size_t used = (context.count[0] >> 3) & 0x3F;
    context.count[0] = quint32(bits);
    context.count[1] = quint32(bits >> 32);

    // With 36 bytes waiting and 100 coming in, 28 complete the buffered block, the next 64 are
    // compressed directly and the last 8 are buffered.
    if (used != 0) {
        const size_t room = 64 - used;
        if (size < room) {
            std::memcpy(context.buffer + used, input, size);
            return;
        }
        std::memcpy(context.buffer + used, input, room);
        ProcessBlocks(context.state, context.buffer, 1);
        input += room;
        size -= room;
    }
    // Whole blocks straight from the input, without a copy through the buffer.
    const size_t blocks = size / 64;
    ProcessBlocks(context.state, input, blocks);
    input += blocks * 64;
    size -= blocks * 64;
    // Fewer than 64 bytes are left here, and the buffer is free, so the tail starts at its
    // beginning.
    std::memcpy(context.buffer, input, size);
}

void MD5Final(TMD5Digest &digest, TMD5Context &context)
{
    // The message length is saved before padding, because the MD5Update calls below advance the
    // count.
    quint8 length[8];
    qToLittleEndian(context.count[0], length);
    qToLittleEndian(context.count[1], length + 4);
    const size_t used = (context.count[0] >> 3) & 0x3F;
    static const quint8 padding[64] = {0x80};
    // Pads to 56 modulo 64, leaving room for the 8 length bytes. With 3 bytes waiting it adds 53;
    // with 60 it adds 60 and spills into a second block. The amount runs from 1 to 64, so the
    // array suffices.
    MD5Update(context, padding, used < 56 ? 56 - used : 120 - used);
    MD5Update(context, length, sizeof length);
    for (int i = 0; i < 4; ++i)
        qToLittleEndian(context.state[i], digest.data() + std::ptrdiff_t {4} * i);
    // Unlike a plain memset, this clearing is not optimised away although the context may never be
    // read again.
    explicit_bzero(&context, sizeof context);
}

TMD5Digest MD5Buffer(const void *data, size_t count)
{
    TMD5Context context;
    MD5Init(context);
    MD5Update(context, data, count);
    TMD5Digest digest;
    MD5Final(digest, context);
    return digest;
}

TMD5Digest MD5String(QByteArrayView bytes)
{
    return MD5Buffer(bytes.data(), size_t(bytes.size()));
}

// Digests the device from its start, wherever it stands, and then puts the position back; hence
// the demand for a device that can seek.
TMD5Digest MD5Stream(QIODevice &stream)
{
    if (!stream.isReadable())
        RaiseStreamError(QStringLiteral("it is not open for reading."));
    if (stream.isSequential())
        RaiseStreamError(QStringLiteral("it cannot be repositioned."));
    const qint64 saved = stream.pos();
    if (!stream.seek(0))
        RaiseStreamError(stream.errorString());

    TMD5Context context;
    MD5Init(context);
    const qint64 size = stream.size();
    qint64 total = 0;
    bool failed = false;
    QString failure;
    char block[StreamBlockSize];
    while (total < size) {
        const qint64 count = stream.read(block, StreamBlockSize);
        if (count < 0) {
            failed = true;
            // Saved at once, since the seek below could change the device's error text. Throwing
            // waits until the position is restored and the context wiped.
            failure = stream.errorString();
            break;
        }
        // Stops the loop when the device yields fewer bytes than size() announced; it would
        // otherwise spin forever.
        if (count == 0)
            break;
        MD5Update(context, block, size_t(count));
        total += count;
    }
    const bool restored = stream.seek(saved);
    TMD5Digest digest;
    // Runs after a failed read too, for its wiping of the context; the digest is then discarded by
    // the throw.
    MD5Final(digest, context);
    // A read error takes precedence over a failed restore, so the first cause is the one reported.
    if (failed)
        RaiseStreamError(failure);
    if (!restored)
        RaiseStreamError(QStringLiteral("its position could not be restored."));
    return digest;
}

// Upper-case digits, high half first, so byte 0x3f becomes "3F". TAbstractHash::DigestHex gives
// lower case, so compare the two without regard to case.
QString DigestToHex(const TMD5Digest &digest)
{
    static constexpr char Digits[] = "0123456789ABCDEF";
    QString hex(2 * qsizetype(digest.size()), Qt::Uninitialized);
    QChar *out = hex.data();
    for (const quint8 b : digest) {
        *out++ = QLatin1Char(Digits[b >> 4]);
        *out++ = QLatin1Char(Digits[b & 0x0F]);
    }
    return hex;
}
