// WaitUntil, DRAVOK_TRY_TRUE, DRAVOK_TRY_EQ: waits that process events and report to GoogleTest.
// QTest's QTRY_* macros report to QTest's own result list, which a GoogleTest run never reads:
// a wait that timed out would pass silently.
#pragma once

#include <QDeadlineTimer>
#include <QTest>
#include <gtest/gtest.h>

// Processes events until `condition` holds or `timeoutMs` have passed; whether it holds.
template<typename Condition> bool WaitUntil(Condition condition, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return condition();
        QTest::qWait(10);
    }
    return true;
}

// Waits for `expr` to become true, then expects it.
#define DRAVOK_TRY_TRUE(expr, timeoutMs)                                                           \
    do {                                                                                           \
        WaitUntil([&] { return bool(expr); }, (timeoutMs));                                        \
        EXPECT_TRUE(expr) << "still false after " << (timeoutMs) << " ms";                         \
    } while (false)

// Waits for `actual` to equal `expected`, then expects it.
#define DRAVOK_TRY_EQ(actual, expected, timeoutMs)                                                 \
    do {                                                                                           \
        WaitUntil([&] { return (actual) == (expected); }, (timeoutMs));                            \
        EXPECT_EQ(actual, expected) << "after " << (timeoutMs) << " ms";                           \
    } while (false)
