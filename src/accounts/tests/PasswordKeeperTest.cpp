// TPasswordKeeper: buffer sizes, reuse, the empty digest, UTF-8 text, the process keeper.
#include "accounts/PasswordKeeper.h"

#include "platform/SecureMemory.h"

#include <cerrno>

#include <gtest/gtest.h>

namespace {

TEST(PasswordKeeperTest, BufferSizeIsTheNextMultipleOf16AboveTheLength)
{
    // The size is (length / 16 + 1) * 16, so at least one byte is left over even at an exact
    // multiple: 15 gives 16, 16 gives 32, and 100 gives (6 + 1) * 16 = 112.
    const std::vector<std::pair<uint32_t, uint32_t>> cases
        = {{0, 16}, {1, 16}, {15, 16}, {16, 32}, {17, 32}, {31, 32}, {32, 48}, {100, 112}};
    for (const auto &[length, needed] : cases)
        EXPECT_EQ(TPasswordKeeper::NeededSize(length), needed) << length;

    for (const auto &[length, capacity] :
         std::vector<std::pair<int, uint32_t>> {{15, 16}, {16, 32}, {17, 32}}) {
        // A fresh keeper for each length, because a reused one keeps a buffer that is already
        // large enough and would hide the size chosen for a shorter password.
        TPasswordKeeper keeper;
        const QByteArray password(length, 'p');
        keeper.SetPassword(QByteArrayView(password));
        EXPECT_EQ(keeper.Capacity(), capacity) << length;
        EXPECT_EQ(keeper.GetPassword(), password);
        EXPECT_EQ(keeper.PasswordLength(), length);
    }
}

TEST(PasswordKeeperTest, LongThenShortKeepsTheLargerBufferAndOnlyTheShortPassword)
{
    TPasswordKeeper keeper;
    // 40 bytes need (40 / 16 + 1) * 16 = 48; the five of the next password would need only 16, so
    // a capacity still at 48 shows that the buffer was reused.
    keeper.SetPassword(QByteArrayView("a-rather-long-password-of-40-bytes-here!"));
    EXPECT_EQ(keeper.Capacity(), 48u);
    keeper.SetPassword(QByteArrayView("short"));
    EXPECT_EQ(keeper.Capacity(), 48u);
    EXPECT_EQ(keeper.GetPassword(), "short");
    EXPECT_EQ(keeper.PasswordLength(), 5);
    // The digest must cover the five current bytes only; anything left of the longer password in
    // the buffer would change it.
    EXPECT_EQ(keeper.Digest(), "4F09DAA9D95BCB166A302407A0E0BABE");
}

// The real protection call for the first uses, then failing as the system's would.
int g_protectCallsLeft = 0;
TProtectCall g_realProtect = nullptr;
int FailingProtect(void *data, bool readWrite)
{
    // The counter is tested before it drops: starting at 1, the first call is forwarded and the
    // second fails; starting at 0, the first fails. Later calls keep failing.
    if (g_protectCallsLeft-- > 0)
        return g_realProtect(data, readWrite);
    errno = ENOMEM;
    return -1;
}

TEST(PasswordKeeperTest, FailedProtectionEmptiesTheKeeperAndRaises)
{
    struct Case
    {
        const char *step;
        int callsBeforeFailure; // counted from the set-up keeper's last call
        bool duringGet;
    };
    // SetPassword opens (1) and shuts (2) the block; GetPassword opens (1) and shuts (2) it.
    const Case cases[] = {
        {"open for SetPassword", 0, false},
        {"shut after SetPassword", 1, false},
        {"open for GetPassword", 0, true},
        {"shut after GetPassword", 1, true},
    };
    for (const Case &c : cases) {
        TPasswordKeeper keeper;
        if (keeper.ProtectionMethod() != TPasswordKeeper::kSodium)
            GTEST_SKIP() << "no guarded memory on this machine";
        keeper.SetPassword(QByteArrayView("secret"));
        // Set after the set-up SetPassword, so that only the calls of the step under test count.
        g_protectCallsLeft = c.callsBeforeFailure;
        const TProtectCall previous = SetProtectCallForTesting(&FailingProtect);
        g_realProtect = previous;
        try {
            if (c.duringGet)
                (void)keeper.GetPassword();
            else
                keeper.SetPassword(QByteArrayView("other"));
            ADD_FAILURE() << c.step << ": expected an error";
        } catch (const EPasswordKeeperError &e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("(%1) ").arg(ENOMEM))) << c.step;
        }
        // The real call goes back in before the checks, since GetPassword and the later
        // SetPassword protect memory again.
        SetProtectCallForTesting(previous);
        EXPECT_EQ(keeper.PasswordLength(), 0) << c.step;
        EXPECT_TRUE(keeper.GetPassword().isEmpty()) << c.step;
        // After a failure the digest is an empty string, unlike that of a keeper holding an empty
        // password, which is the digest of no bytes.
        EXPECT_TRUE(keeper.Digest().isEmpty()) << c.step;
        keeper.SetPassword(QByteArrayView("again")); // usable again afterwards
        EXPECT_EQ(keeper.GetPassword(), "again") << c.step;
    }
}

TEST(PasswordKeeperTest, EmptyPasswordHasTheDigestOfNoBytes)
{
    TPasswordKeeper keeper;
    EXPECT_EQ(keeper.Digest(), "D41D8CD98F00B204E9800998ECF8427E");
    EXPECT_TRUE(keeper.GetPassword().isEmpty());
    EXPECT_EQ(keeper.Capacity(), 16u);
    keeper.SetPassword(QByteArrayView("abc"));
    EXPECT_EQ(keeper.Digest(), "900150983CD24FB0D6963F7D28E17F72");
    keeper.SetPassword(QString()); // a broken-off hand-over resets it
    EXPECT_EQ(keeper.Digest(), "D41D8CD98F00B204E9800998ECF8427E");
    EXPECT_EQ(keeper.PasswordLength(), 0);
}

TEST(PasswordKeeperTest, TypedTextIsKeptAsItsUtf8Bytes)
{
    TPasswordKeeper keeper;
    keeper.SetPassword(QString::fromUtf8("пароль"));
    // Six Cyrillic letters of two bytes each in UTF-8: the length counts bytes, not characters.
    EXPECT_EQ(keeper.PasswordLength(), 12);
    EXPECT_EQ(keeper.GetPassword(), QByteArray("пароль"));
    EXPECT_EQ(keeper.Digest(), "E242F36F4F95F12966DA8FA2EFD59992");
    // libsodium's guarded memory is there on every machine we build for.
    EXPECT_EQ(keeper.ProtectionMethod(), TPasswordKeeper::kSodium);
}

TEST(PasswordKeeperTest, ProcessKeeperIsCreatedOnce)
{
    ASSERT_EQ(PasswordKeeper(), nullptr);
    TPasswordKeeper &keeper = CreatePasswordKeeper();
    EXPECT_EQ(&CreatePasswordKeeper(), &keeper);
    // Leaves the process without a keeper, which the first assertion relies on if the tests are
    // repeated in one process.
    ReleasePasswordKeeper();
    EXPECT_EQ(PasswordKeeper(), nullptr);
}

} // namespace
