// BuildNumberFromKeywords and TAboutWindow tests: the day count from the epoch and the texts the
// About window shows.
#include "dialogs/AboutWindow.h"
#include "core/BuildNumber.h"

#include <QLabel>
#include <QRegularExpression>
#include <gtest/gtest.h>

TEST(BuildNumber, DaysFromTheEpochToTheNewestDate)
{
    const QString epoch = QStringLiteral("_______2006-11-29");
    struct Case
    {
        QStringList keywords;
        QString expected;
    };
    const Case cases[] = {
        {{QStringLiteral("$Date: 2013-05-07 14:50:09 +0400 (Tue, 07 May 2013) $")},
         QStringLiteral("2351")},
        {{QStringLiteral("$Date: 2010-01-01 10:00:00 +0000 $"),
          QStringLiteral("$Date: 2013-05-07 14:50:09 +0400 $"), QStringLiteral("$Date: garbage $")},
         QStringLiteral("2351")},
        {{QStringLiteral("$Date: 2006-11-29 00:00:00 $")}, QStringLiteral("0")},
        {{QStringLiteral("$Date: 2005-01-01 00:00:00 $")}, QString()}, // epoch later
        {{QStringLiteral("$Date: 2013-02-30 00:00:00 $")}, QString()}, // no such day
        {{QStringLiteral("$Date$")}, QString()},
        {{}, QString()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(BuildNumberFromKeywords(epoch, c.keywords), c.expected)
            << c.keywords.join(QLatin1Char('|')).toStdString();
}

TEST(AboutForm, ShowsTitleBuildAndLibraryVersions)
{
    TAboutWindow form(QStringLiteral("Dravok Catalog"), QStringLiteral("3.40.1"));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("About \"Dravok Catalog\""));
    auto line = [&form](const char *objectName) {
        return form.findChild<QLabel *>(QString::fromLatin1(objectName));
    };
    ASSERT_NE(line("NameLabel"), nullptr);
    ASSERT_NE(line("BuildLabel"), nullptr);
    EXPECT_EQ(line("NameLabel")->text(), QStringLiteral("Dravok Catalog"));
    EXPECT_TRUE(line("BuildLabel")->text().startsWith(QStringLiteral("Build: ")));
    EXPECT_NE(line("BuildLabel")->text(), QStringLiteral("Build: n/a"))
        << "the build carries its last-change date";

    // Every library line in one form, with the version the library reports, none clipped.
    const struct
    {
        const char *label;
        const char *library;
    } libraries[] = {{"QtLabel", "Qt"},
                     {"SQLiteLabel", "sqlite"},
                     {"CurlLabel", "libcurl"},
                     {"OpenSSLLabel", "OpenSSL"},
                     {"SodiumLabel", "libsodium"}};
    const QRegularExpression version(QStringLiteral(" \\d+\\.\\d+(\\.\\d+)?"));
    int previousBottom = 0;
    for (const auto &library : libraries) {
        const QLabel *label = line(library.label);
        ASSERT_NE(label, nullptr) << library.label;
        EXPECT_TRUE(label->text().startsWith(QStringLiteral("Part of this software uses ")
                                             + QString::fromLatin1(library.library)
                                             + QLatin1Char(' ')))
            << label->text().toStdString();
        EXPECT_TRUE(version.match(label->text()).hasMatch()) << label->text().toStdString();
        EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString();
        EXPECT_GE(label->geometry().top(), previousBottom) << "lines do not overlap";
        EXPECT_LE(label->geometry().right(), form.width());
        previousBottom = label->geometry().bottom();
    }
    EXPECT_EQ(line("SQLiteLabel")->text(),
              QStringLiteral("Part of this software uses sqlite 3.40.1"));
    EXPECT_EQ(line("QtLabel")->text(),
              QStringLiteral("Part of this software uses Qt ") + QString::fromLatin1(qVersion()));
    const auto *license = form.findChild<QLabel *>(QStringLiteral("License"));
    EXPECT_GE(license->height(), license->heightForWidth(license->width()))
        << "the notice paragraph is not cut";
    EXPECT_LT(license->geometry().bottom(), line("QtLabel")->geometry().top());
    const auto *ok = form.findChild<QWidget *>(QStringLiteral("Button1"));
    EXPECT_GT(ok->geometry().top(), previousBottom) << "the OK button lies below the lines";
    EXPECT_LE(ok->geometry().bottom(), form.height());
}
