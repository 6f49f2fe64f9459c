// MD5 routines (MD5String, MD5Final, MD5Stream) against RFC 1321 and OpenSSL; context wiping.
#include "core/Md5.h"

#include "core/Exceptions.h"

#include "core/tests/TestBytes.h"

#include <QBuffer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <openssl/evp.h>

namespace {

// OpenSSL's MD5 is the independent oracle.
std::string OpenSslMd5Hex(const QByteArray &bytes)
{
    // Sized for the longest digest OpenSSL can produce; `length` receives the number of bytes
    // really written, 16 for MD5.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // EXPECT and not ASSERT, because ASSERT returns without a value and so cannot be used in a
    // function that returns a string.
    EXPECT_EQ(
        EVP_Digest(bytes.constData(), size_t(bytes.size()), digest, &length, EVP_md5(), nullptr),
        1);
    return QByteArray(reinterpret_cast<const char *>(digest), length)
        .toHex()
        .toUpper()
        .toStdString();
}

std::string Hex(const TMD5Digest &digest)
{
    return DigestToHex(digest).toStdString();
}

} // namespace

TEST(Md5, Rfc1321Suite)
{
    struct Case
    {
        const char *message;
        const char *digest;
    };
    // The last two messages need two blocks: 62 bytes leave too little room for the 9 bytes of
    // marker and length in the first block, and 80 bytes are longer than a block already.
    const Case cases[] = {
        {"", "D41D8CD98F00B204E9800998ECF8427E"},
        {"a", "0CC175B9C0F1B6A831C399E269772661"},
        {"abc", "900150983CD24FB0D6963F7D28E17F72"},
        {"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
        {"abcdefghijklmnopqrstuvwxyz", "C3FCD3D76192E4007DFB496CCA67E13B"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "D174AB98D277D9F5A5611C2C9F419D9F"},
        {"1234567890123456789012345678901234567890123456789012345678901234567890123456789"
         "0",
         "57EDF4A22BE3C955AC49DA2E2107B67A"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Hex(MD5String(c.message)), c.digest) << '"' << c.message << '"';
        // The same message goes in by pointer and length, so both entry points are held to one
        // digest.
        EXPECT_EQ(Hex(MD5Buffer(c.message, std::strlen(c.message))), c.digest);
    }
    // Upper case, in byte order.
    TMD5Digest digest {};
    // 0x0A shows that a leading zero digit is kept, and 0xF1 that the two digits of a byte are not
    // swapped.
    digest[0] = 0x0A;
    digest[15] = 0xF1;
    EXPECT_EQ(Hex(digest), "0A0000000000000000000000000000F1");
}

// Lengths around the padding boundaries and over several blocks, fed whole and in pieces.
TEST(Md5, AgreesWithOpenSslAtEveryLengthAndSplit)
{
    const QByteArray data = RandomBytes(3000, 5);
    QRandomGenerator splits(9);
    // Padding takes at least 9 bytes, so 55 fills one block exactly (55 + 9 = 64) and 56 needs
    // another; 119 and 120 are the same pair one block later.
    for (qsizetype length : {1, 55, 56, 57, 63, 64, 65, 119, 120, 127, 128, 129, 1000, 3000}) {
        const QByteArray message = data.left(length);
        const std::string expected = OpenSslMd5Hex(message);
        EXPECT_EQ(Hex(MD5String(message)), expected) << length;

        TMD5Context context;
        MD5Init(context);
        for (qsizetype at = 0; at < length;) {
            // The upper bound is excluded, so pieces run from 1 to 149 bytes, both below and above
            // the 64-byte block, and the last is cut to what remains. The seed is fixed, which
            // makes a failing split repeatable.
            const qsizetype piece = qMin<qsizetype>(splits.bounded(1, 150), length - at);
            MD5Update(context, message.constData() + at, size_t(piece));
            at += piece;
        }
        TMD5Digest digest;
        MD5Final(digest, context);
        EXPECT_EQ(Hex(digest), expected) << length << " in pieces";
    }
}

TEST(Md5, ContextIsWipedAfterFinalisation)
{
    TMD5Context context;
    MD5Init(context);
    // The text has 15 bytes, less than one block, so the context has to hold it in clear until the
    // finalisation.
    MD5Update(context, "secret password", 15);
    TMD5Digest digest;
    MD5Final(digest, context);
    const auto *bytes = reinterpret_cast<const quint8 *>(&context);
    // Looks at the whole object, byte by byte, so chaining state, length and buffered input must
    // all be zero, along with any padding between them.
    EXPECT_TRUE(std::all_of(bytes, bytes + sizeof context, [](quint8 b) { return b == 0; }));
    EXPECT_EQ(Hex(digest), OpenSslMd5Hex("secret password"));
}

namespace {

// A buffer whose reads fail once `failAfter` bytes have been read.
class TFailingBuffer : public QBuffer
{
public:
    // A negative value turns the failure off.
    qint64 failAfter = -1;

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        // A request that would cross the limit fails as a whole, even if some of its bytes lie
        // before it. With a limit of 10000, a request for 4096 bytes at position 8192 would reach
        // 12288 and gets -1.
        if (failAfter >= 0 && pos() + maxSize > failAfter) {
            setErrorString(QStringLiteral("disk gone"));
            return -1;
        }
        return QBuffer::readData(data, maxSize);
    }
};

} // namespace

TEST(Md5Stream, DigestsTheWholeStreamAndKeepsThePosition)
{
    const QByteArray data = RandomBytes(20000, 1);
    const std::string expected = OpenSslMd5Hex(data);

    QBuffer buffer;
    buffer.setData(data);
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    // Starting in the middle tells two things apart: the digest must cover the bytes before 12345
    // too, and the position must be put back afterwards.
    ASSERT_TRUE(buffer.seek(12345));
    EXPECT_EQ(Hex(MD5Stream(buffer)), expected);
    EXPECT_EQ(buffer.pos(), 12345);

    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("data.bin")));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_EQ(file.write(data), data.size()); // positioned at the end
    // Reading on from the current position would find nothing here and give the digest of empty
    // input.
    EXPECT_EQ(Hex(MD5Stream(file)), expected);
    EXPECT_EQ(file.pos(), data.size());

    QBuffer empty;
    ASSERT_TRUE(empty.open(QIODevice::ReadOnly));
    EXPECT_EQ(Hex(MD5Stream(empty)), "D41D8CD98F00B204E9800998ECF8427E");
}

TEST(Md5Stream, ReadFailureRaisesAndRestoresThePosition)
{
    TFailingBuffer buffer;
    buffer.setData(RandomBytes(20000, 2));
    // Unbuffered keeps QIODevice from reading ahead, so readData sees the requests as the caller
    // makes them.
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly | QIODevice::Unbuffered));
    ASSERT_TRUE(buffer.seek(777));
    // The limit lies inside the 20000 bytes, so a read of the whole stream cannot avoid it. It is
    // set after the seek so that the preparation runs undisturbed.
    buffer.failAfter = 10000;
    try {
        MD5Stream(buffer);
        FAIL() << "a failed read gave a digest";
    } catch (const EHashException &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("disk gone"))) << e.what();
    }
    EXPECT_EQ(buffer.pos(), 777);

    QBuffer closed;
    EXPECT_THROW(MD5Stream(closed), EHashException);
}
