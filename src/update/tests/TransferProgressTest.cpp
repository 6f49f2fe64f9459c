// Tests of the amount lines of the update panel: the download's amount, speed and time left, the
// picture count, their pace, in both languages.
#include "update/TransferProgress.h"

#include "core/Translation.h"

#include <QLocale>
#include <gtest/gtest.h>

namespace {

constexpr qint64 kMb = qint64(1) << 20;

// English with a point, or Russian with a comma: the sizes take the user's decimal separator.
class LanguageScope
{
public:
    explicit LanguageScope(const char *code)
    {
        UseLanguage(QString::fromLatin1(code));
        QLocale::setDefault(QLocale(QString::fromLatin1(code)));
    }
    ~LanguageScope()
    {
        UseLanguage(QStringLiteral("en"));
        QLocale::setDefault(m_saved);
    }
    LanguageScope(const LanguageScope &) = delete;
    LanguageScope &operator=(const LanguageScope &) = delete;

private:
    QLocale m_saved;
};

TEST(TimeLeftTest, MinutesAndSecondsThenHours)
{
    EXPECT_EQ(FormatTimeLeft(0), QStringLiteral("0:00"));
    EXPECT_EQ(FormatTimeLeft(12), QStringLiteral("0:12"));
    EXPECT_EQ(FormatTimeLeft(754), QStringLiteral("12:34"));
    EXPECT_EQ(FormatTimeLeft(3599), QStringLiteral("59:59"));
    EXPECT_EQ(FormatTimeLeft(3723), QStringLiteral("1:02:03"));
    EXPECT_EQ(FormatTimeLeft(-5), QStringLiteral("0:00"));
}

// A 33 MiB download at 2 MiB/s, reported by a fake clock: the text at its start, before the
// speed is known, once it is, and at its end, in both languages.
struct AmountCase
{
    const char *language;
    QString start, beforeSpeed, withSpeed, end;
};

class TransferAmountTest : public ::testing::TestWithParam<AmountCase>
{
};

TEST_P(TransferAmountTest, TextAtSeveralPointsOfADownload)
{
    const AmountCase &c = GetParam();
    LanguageScope language(c.language);
    qint64 now = 0;
    TTransferProgressText amount([&now] { return now; });
    const qint64 total = 33 * kMb;

    EXPECT_EQ(amount.Report(0, total), c.start);
    now = 500;
    EXPECT_EQ(amount.Report(1 * kMb, total), c.beforeSpeed);
    now = 2000; // two seconds at 2 MiB/s: the 29 MiB left take 14.5 seconds, shown as 15
    EXPECT_EQ(amount.Report(4 * kMb, total), c.withSpeed);
    now = 2100; // too soon after the last text
    EXPECT_EQ(amount.Report(4 * kMb + qint64(200) * 1024, total), std::nullopt);
    now = 2150; // but the end always shows
    EXPECT_EQ(amount.Report(total, total), c.end);
}

INSTANTIATE_TEST_SUITE_P(
    Languages, TransferAmountTest,
    ::testing::Values(AmountCase {"en", QStringLiteral("0 bytes of 33.00 Mb"),
                                  QStringLiteral("1.00 Mb of 33.00 Mb"),
                                  QStringLiteral("4.00 Mb of 33.00 Mb, 2.00 Mb/s, 0:15 left"),
                                  QStringLiteral("33.00 Mb of 33.00 Mb, 15.35 Mb/s, 0:00 left")},
                      AmountCase {
                          "ru", QStringLiteral("0 байт из 33,00 Мб"),
                          QStringLiteral("1,00 Мб из 33,00 Мб"),
                          QStringLiteral("4,00 Мб из 33,00 Мб, 2,00 Мб/с, осталось 0:15"),
                          QStringLiteral("33,00 Мб из 33,00 Мб, 15,35 Мб/с, осталось 0:00")}),
    [](const auto &info) { return std::string(info.param.language); });

TEST(TransferAmountTest, SpeedIsAveragedOverTheLastSecondsOnly)
{
    qint64 now = 0;
    TTransferProgressText amount([&now] { return now; });
    const qint64 total = 1000 * kMb;
    // Ten seconds at 4 MiB/s, reported every 100 ms, then three at 1 MiB/s.
    qint64 bytes = 0;
    for (; now < 10000; now += 100) {
        amount.Report(bytes, total);
        bytes += 4 * kMb / 10;
    }
    ASSERT_TRUE(amount.BytesPerSecond());
    EXPECT_NEAR(double(*amount.BytesPerSecond()), double(4 * kMb), double(kMb) / 10);
    for (; now <= 13000; now += 100) {
        amount.Report(bytes, total);
        bytes += kMb / 10;
    }
    // The fast start no longer counts.
    ASSERT_TRUE(amount.BytesPerSecond());
    EXPECT_NEAR(double(*amount.BytesPerSecond()), double(kMb), double(kMb) / 10);
}

TEST(TransferAmountTest, AStalledDownloadShowsNoTimeLeft)
{
    qint64 now = 0;
    TTransferProgressText amount([&now] { return now; });
    amount.Report(0, 10 * kMb);
    now = 1000;
    amount.Report(kMb, 10 * kMb);
    for (now = 1500; now < 5000; now += 500)
        amount.Report(kMb, 10 * kMb);
    // Nothing arrived for the last three seconds.
    EXPECT_EQ(amount.Report(kMb, 10 * kMb), QStringLiteral("1.00 Mb of 10.00 Mb, 0 bytes/s"));
}

TEST(TransferAmountTest, ARepeatedDownloadStartsAfresh)
{
    qint64 now = 0;
    TTransferProgressText amount([&now] { return now; });
    amount.Report(0, 10 * kMb);
    now = 2000;
    EXPECT_EQ(amount.Report(10 * kMb, 10 * kMb),
              QStringLiteral("10.00 Mb of 10.00 Mb, 5.00 Mb/s, 0:00 left"));
    // The digest did not match and the user asked for the download again.
    now = 2010;
    EXPECT_EQ(amount.Report(0, 10 * kMb), QStringLiteral("0 bytes of 10.00 Mb"));
    now = 2500;
    EXPECT_EQ(amount.Report(kMb, 10 * kMb), QStringLiteral("1.00 Mb of 10.00 Mb"));
}

TEST(TransferAmountTest, AtMostFourTextsASecond)
{
    qint64 now = 0;
    TTransferProgressText amount([&now] { return now; });
    int shown = 0;
    // The connector reports every 20 ms for five seconds.
    for (; now < 5000; now += 20)
        shown += amount.Report(now * 1000, 100 * kMb) ? 1 : 0;
    EXPECT_GE(shown, 19);
    EXPECT_LE(shown, 20);
}

struct PictureCase
{
    const char *language;
    qint64 done, total;
    QString text;
};

class PictureCountTest : public ::testing::TestWithParam<PictureCase>
{
};

TEST_P(PictureCountTest, CountInTheFormItAsksFor)
{
    const PictureCase &c = GetParam();
    LanguageScope language(c.language);
    EXPECT_EQ(TPictureCountText::Format(c.done, c.total), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Languages, PictureCountTest,
    ::testing::Values(PictureCase {"en", 120, 480, QStringLiteral("pictures 120 of 480")},
                      PictureCase {"en", 1, 480, QStringLiteral("picture 1 of 480")},
                      PictureCase {"ru", 120, 480, QStringLiteral("120 изображений из 480")},
                      PictureCase {"ru", 1, 480, QStringLiteral("1 изображение из 480")},
                      PictureCase {"ru", 22, 480, QStringLiteral("22 изображения из 480")},
                      PictureCase {"ru", 111, 480, QStringLiteral("111 изображений из 480")},
                      PictureCase {"ru", 0, 3, QStringLiteral("0 изображений из 3")}),
    [](const auto &info) {
        return std::string(info.param.language) + "_" + std::to_string(info.param.done);
    });

TEST(PictureCountTest, FirstAndLastAlwaysShownTheRestPaced)
{
    qint64 now = 0;
    TPictureCountText count([&now] { return now; });
    EXPECT_EQ(count.Report(0, 480), QStringLiteral("pictures 0 of 480"));
    now = 100;
    EXPECT_EQ(count.Report(50, 480), std::nullopt);
    now = 260;
    EXPECT_EQ(count.Report(120, 480), QStringLiteral("pictures 120 of 480"));
    now = 270;
    EXPECT_EQ(count.Report(480, 480), QStringLiteral("pictures 480 of 480"));
}

} // namespace
