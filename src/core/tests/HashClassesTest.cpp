// TSha1Hash, TCrc32Hash and the TAbstractHash life cycle against FIPS vectors and zlib;
// provider failures of TBaseCryptoApiHash.

// Legacy EVP_MD methods let a test make the provider fail at a chosen step.
#define OPENSSL_SUPPRESS_DEPRECATED

#include "core/HashClasses.h"

#include "core/tests/TestBytes.h"

#include <QBuffer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <zlib.h>

namespace {

// zlib is the oracle: crc32(0, …) is the standard CRC-32, crc32(0xFFFFFFFF, …) the value the
// register gives when it starts at 0.
quint32 ZlibCrc32(const QByteArray &bytes, quint32 previous)
{
    static const Bytef none = 0; // zlib answers 0 for a null buffer, whatever the previous value
    // With length 0 zlib reads nothing through the pointer and hands back `previous`, so an empty
    // input gives 0 or 0xFFFFFFFF depending on the start.
    const auto *data = bytes.isEmpty() ? &none : reinterpret_cast<const Bytef *>(bytes.constData());
    return quint32(crc32(previous, data, uInt(bytes.size())));
}

std::string Std(const QString &text)
{
    return text.toStdString();
}

} // namespace

TEST(Sha1Hash, Fips180Vectors)
{
    struct Case
    {
        QByteArray message;
        const char *digest;
    };
    // The 56-byte message tests the padding: 56 bytes plus the 0x80 marker and the 8-byte length
    // come to 65, one more than a block, so a second block is needed. The empty message is a block
    // of pure padding.
    const Case cases[] = {
        {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {QByteArray(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
    };
    for (const Case &c : cases) {
        // The label is cut to 16 characters because one of the messages is a million bytes long.
        SCOPED_TRACE(c.message.left(16).toStdString());
        EXPECT_EQ(Std(TSha1Hash::HexOfString(c.message)), c.digest);
        TSha1Hash hash;
        hash.UpdateString(c.message);
        EXPECT_EQ(hash.Digest().toHex().toStdString(), c.digest); // byte order as published
    }
}

TEST(Sha1Hash, WideStringFeedsTwoBytesPerCharacter)
{
    // The characters are U+0061, U+0411 and U+20AC, which little-endian UTF-16 writes as 61 00, 11
    // 04 and AC 20.
    const QString text = QStringLiteral("aБ\u20AC");
    // The explicit length 6 is needed: without it the literal would end at its embedded zero byte,
    // after the "a".
    const QByteArray utf16le("a\x00\x11\x04\xAC\x20", 6);
    EXPECT_EQ(TSha1Hash::HexOfWideString(text), TSha1Hash::HexOfString(utf16le));
    EXPECT_EQ(TCrc32Hash::Value32OfWideString(text), ZlibCrc32(utf16le, 0));
}

TEST(Crc32Hash, StandardAfterConstructionRegisterZeroAfterReset)
{
    const QByteArray inputs[] = {"", "a", "abc", "123456789", RandomBytes(100000, 7)};
    for (const QByteArray &input : inputs) {
        SCOPED_TRACE(input.left(16).toStdString());
        TCrc32Hash hash;
        hash.UpdateString(input);
        EXPECT_EQ(hash.Value32(), ZlibCrc32(input, 0));
        // Reset does not bring back the constructor's start value. zlib inverts `previous` on
        // entry, so passing 0xFFFFFFFF there stands for a register of 0; for the empty input the
        // two expected values are 0 and 0xFFFFFFFF.
        hash.Reset();
        hash.UpdateString(input);
        EXPECT_EQ(hash.Value32(), ZlibCrc32(input, 0xFFFFFFFFu));
    }
    // The published check value, independent of zlib.
    EXPECT_EQ(TCrc32Hash::Value32OfString("123456789"), 0xCBF43926u);
}

TEST(Crc32Hash, DigestHexIsMostSignificantByteFirst)
{
    TCrc32Hash hash;
    hash.UpdateString("123456789");
    // The value 0xCBF43926 lies in a little-endian machine's memory as 26 39 f4 cb, so the hex
    // text has to be built from the bytes in reverse, not as a plain dump of the buffer.
    EXPECT_EQ(Std(hash.DigestHex()), "cbf43926");
    // The buffer itself keeps the register's memory order, and the conversion leaves it so.
    EXPECT_EQ(hash.Digest(), QByteArray::fromHex("2639f4cb"));
    EXPECT_EQ(Std(TCrc32Hash::HexOfString("")), "00000000");
}

// Every way of reading the digest finishes it; the next feed then starts a new digest, and for
// the CRC that new digest runs with the register started at 0.
TEST(HashClasses, FeedingAfterTheDigestStartsANewOne)
{
    // The finishers take the base class, so the same functions can be run on a CRC and on a SHA-1
    // object.
    const std::function<void(TAbstractHash &)> finishers[] = {
        [](TAbstractHash &h) { h.Digest(); },
        [](TAbstractHash &h) { h.DigestHex(); },
        [](TAbstractHash &h) { h.Finish(); },
        [](TAbstractHash &h) { dynamic_cast<TAbstract32BitHash &>(h).Value32(); },
    };
    for (size_t i = 0; i < std::size(finishers); ++i) {
        SCOPED_TRACE(i);
        TCrc32Hash crc;
        crc.UpdateString("first");
        finishers[i](crc);
        ASSERT_TRUE(crc.Finished());
        crc.UpdateString("abc");
        EXPECT_FALSE(crc.Finished());
        // Both effects show in one value: "first" leaves no trace, and the register began at 0,
        // which zlib expresses as a previous value of 0xFFFFFFFF.
        EXPECT_EQ(crc.Value32(), ZlibCrc32("abc", 0xFFFFFFFFu));

        // Entry 3 casts to TAbstract32BitHash, and a reference dynamic_cast throws std::bad_cast
        // for an object of another type, so it is run for the CRC alone.
        if (i == 3)
            continue;
        TSha1Hash sha;
        sha.UpdateString("first");
        finishers[i](sha);
        sha.UpdateString("abc");
        EXPECT_EQ(Std(sha.DigestHex()), "a9993e364706816aba3e25717850c26c9cd0d89d");
    }
}

// The second Finish must change nothing. If the closing inversion of the CRC ran twice, for
// example, the result would be the complement of the right value. Reading the digest afterwards
// must not finish it again or start a new one either.
TEST(HashClasses, FinishingTwiceKeepsTheDigest)
{
    TCrc32Hash crc;
    crc.UpdateString("abc");
    crc.Finish();
    crc.Finish();
    EXPECT_EQ(crc.Value32(), ZlibCrc32("abc", 0));
    TSha1Hash sha;
    sha.UpdateString("abc");
    sha.Finish();
    sha.Finish();
    EXPECT_EQ(Std(sha.DigestHex()), "a9993e364706816aba3e25717850c26c9cd0d89d");
}

namespace {

// Records the blocks UpdateStream hands over.
class TBlockRecorder : public TCustomCrc32Hash
{
public:
    // Still forwards to the base class, because the tests below check the CRC of the same object
    // as well as the block sizes.
    void Update(const void *data, qsizetype size) override
    {
        blocks.push_back(size);
        TCustomCrc32Hash::Update(data, size);
    }
    std::vector<qsizetype> blocks;
};

} // namespace

TEST(HashClasses, StreamIsFedFromItsPositionInBlocks)
{
    const qsizetype block = TAbstractHash::StreamBlockSize;
    // The 3395 bytes beyond three full blocks make the last read a short one, which must be fed
    // with its real size and not be padded to a block.
    const QByteArray data = RandomBytes(3 * block + 3395, 11);
    QBuffer buffer;
    buffer.setData(data);
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));

    TBlockRecorder whole;
    whole.UpdateStream(buffer);
    EXPECT_EQ(whole.blocks, (std::vector<qsizetype> {block, block, block, 3395}));
    EXPECT_EQ(whole.Value32(), ZlibCrc32(data, 0));

    // From offset 1000 there are 3 * block + 2395 bytes left. The first block must still be a full
    // one, so blocks are counted from where the stream stands and not from multiples of the block
    // size.
    ASSERT_TRUE(buffer.seek(1000));
    TBlockRecorder rest;
    rest.UpdateStream(buffer);
    EXPECT_EQ(rest.blocks.front(), block);
    EXPECT_EQ(rest.Value32(), ZlibCrc32(data.mid(1000), 0));

    // The read before left the buffer at its end, and hashing starts at the current position, so
    // without this seek the digest would be that of no data.
    ASSERT_TRUE(buffer.seek(0));
    EXPECT_EQ(TSha1Hash::HexOfStream(buffer), TSha1Hash::HexOfString(data));
}

TEST(HashClasses, FileIsFedWholeAndAMissingFileRaises)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray data = RandomBytes(70000, 3);
    const QString path = dir.filePath(QStringLiteral("data.bin"));
    {
        // The inner scope closes the file, which flushes what QFile still buffers, before the
        // hashes open it again by path.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(data), data.size());
    }
    EXPECT_EQ(TSha1Hash::HexOfFile(path), TSha1Hash::HexOfString(data));
    EXPECT_EQ(TCrc32Hash::Value32OfFile(path), ZlibCrc32(data, 0));

    try {
        TSha1Hash::HexOfFile(dir.filePath(QStringLiteral("missing.bin")));
        FAIL() << "no error for a missing file";
    } catch (const EHashException &e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Cannot open file \""))) << e.what();
    }

    // A device that was not opened must raise too; otherwise the failure would look like the CRC
    // of an empty stream, which is 0.
    QBuffer closed;
    EXPECT_THROW(TCrc32Hash::Value32OfStream(closed), EHashException);
}

namespace {

// Passes a digest size of 0 to the base class. The overrides are empty because the constructor is
// expected to throw, so there is no digest to start or finish.
class TZeroSizeHash : public TAbstractHash
{
public:
    TZeroSizeHash()
        : TAbstractHash(0)
    {
    }
    void InitHash() override { }
    void DoneHash() override { }
};

// Lets a test hand in any digest method. The size of 20 has to agree with the result size that
// TFailingMethod declares.
class TProviderHash final : public TBaseCryptoApiHash
{
public:
    explicit TProviderHash(const EVP_MD *algorithm)
        : TBaseCryptoApiHash(algorithm, 20)
    {
    }
};

enum class TFailAt { Init, Update, Final };

// A digest method that fails at one step.
struct TFailingMethod
{
    explicit TFailingMethod(TFailAt at)
        : method(EVP_MD_meth_new(NID_undef, NID_undef))
    {
        // The result size is repeated in the final callback, which fills 20 bytes, and in
        // TProviderHash; change the three together.
        EVP_MD_meth_set_result_size(method, 20);
        EVP_MD_meth_set_input_blocksize(method, 64);
        EVP_MD_meth_set_app_datasize(method, 8); // without a state OpenSSL never calls update
        // Each step can be set only once.
        if (at == TFailAt::Init)
            EVP_MD_meth_set_init(method, [](EVP_MD_CTX *) { return 0; });
        else
            EVP_MD_meth_set_init(method, [](EVP_MD_CTX *) { return 1; });
        // OpenSSL takes plain C function pointers here, and only lambdas without captures convert
        // to them, so the step is chosen by branches and not by capturing `at`. A callback reports
        // failure with 0 and success with 1.
        if (at == TFailAt::Update)
            EVP_MD_meth_set_update(method, [](EVP_MD_CTX *, const void *, size_t) { return 0; });
        else
            EVP_MD_meth_set_update(method, [](EVP_MD_CTX *, const void *, size_t) { return 1; });
        if (at == TFailAt::Final) {
            EVP_MD_meth_set_final(method, [](EVP_MD_CTX *, unsigned char *) { return 0; });
        } else {
            EVP_MD_meth_set_final(method, [](EVP_MD_CTX *, unsigned char *out) {
                // A fixed pattern makes a digest that really came from this method easy to
                // recognise in the test.
                std::memset(out, 0x5A, 20);
                return 1;
            });
        }
    }
    ~TFailingMethod() { EVP_MD_meth_free(method); }
    // Owned by this object. A test must declare it before the hash that uses it, so that the hash
    // is destroyed first and does not hold a freed method.
    EVP_MD *method;
};

// Requires an EHashException whose message starts with the prefix and goes on after it with the
// provider's own reason. A missing exception is recorded with ADD_FAILURE, which lets the test
// carry on with its next step.
void ExpectHashError(const std::function<void()> &action, const char *prefix)
{
    try {
        action();
        ADD_FAILURE() << "no error, expected " << prefix;
    } catch (const EHashException &e) {
        EXPECT_TRUE(e.message().startsWith(QLatin1StringView(prefix))) << e.what();
        EXPECT_GT(e.message().size(), qsizetype(std::strlen(prefix))) << "no provider text";
    }
}

} // namespace

TEST(HashClasses, ZeroDigestSizeIsRefused)
{
    try {
        TZeroSizeHash hash;
        FAIL() << "constructed";
    } catch (const EHashException &e) {
        EXPECT_EQ(Std(e.message()), "Hash lenght is undefined.");
    }
}

TEST(HashClasses, ProviderFailuresRaiseAndNeverYieldADigest)
{
    {
        TFailingMethod init(TFailAt::Init);
        // The constructor already runs the method's init step, so the error comes from creating
        // the hash and there is no object to use afterwards.
        ExpectHashError([&] { TProviderHash hash(init.method); },
                        "CryptoAPI: Unable to create hash object: ");
    }
    {
        TFailingMethod update(TFailAt::Update);
        TProviderHash hash(update.method);
        ExpectHashError([&] { hash.UpdateString("abc"); }, "CryptoAPI: Unable to hash data: ");
        // The digest lost its data: no value until it is reset.
        ExpectHashError([&] { hash.UpdateString("d"); }, "CryptoAPI: Unable to hash data: ");
        // The final step of this method would succeed and write 20 bytes of 0x5A. The error can
        // therefore only come from the hash remembering that an earlier feed failed.
        ExpectHashError([&] { hash.Digest(); }, "CryptoAPI: Unable to get hash value: ");
        hash.Reset();
        EXPECT_EQ(hash.Digest(), QByteArray(20, '\x5A')); // nothing fed, nothing failed
    }
    {
        TFailingMethod final(TFailAt::Final);
        TProviderHash hash(final.method);
        hash.UpdateString("abc");
        ExpectHashError([&] { hash.Digest(); }, "CryptoAPI: Unable to get hash value: ");
        // A second reading must fail like the first and not return what is left in the buffer; a
        // failed final step does not count as finishing, as the next check shows.
        ExpectHashError([&] { hash.DigestHex(); }, "CryptoAPI: Unable to get hash value: ");
        EXPECT_FALSE(hash.Finished());
    }
}
