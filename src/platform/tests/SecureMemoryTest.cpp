// TSecureBuffer and TSecureAccess: bytes survive locking, unlocking and nested access.
#include "platform/SecureMemory.h"

#include <cstring>
#include <gtest/gtest.h>

TEST(SecureMemory, HoldsBytesAcrossLockAndUnlock)
{
    TSecureBuffer buffer(32);
    EXPECT_EQ(buffer.size(), 32u);
    {
        TSecureAccess access(buffer);
        for (int i = 0; i < 32; ++i)
            EXPECT_EQ(access.data()[i], 0) << "a new buffer is zeroed";
        std::memcpy(access.data(), "secret", 6);
        {
            TSecureAccess nested(buffer); // nested access keeps it readable
            EXPECT_EQ(std::memcmp(nested.data(), "secret", 6), 0);
        }
        EXPECT_EQ(access.data()[0], 's');
    }
    TSecureAccess again(buffer);
    EXPECT_EQ(std::memcmp(again.data(), "secret", 6), 0);
}
