// TAboutWindow tests: the texts the About window shows.
#include "dialogs/AboutWindow.h"

#include <QLabel>
#include <QRegularExpression>
#include <gtest/gtest.h>

TEST(AboutForm, ShowsTitleBuildAndLibraryVersions)
{
    TAboutWindow form(QStringLiteral("Dravok Catalog"), QStringLiteral("3.40.1"));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("About \"Dravok Catalog\""));
    EXPECT_EQ(form.NameLabel->text(), QStringLiteral("Dravok Catalog"));
    EXPECT_TRUE(form.BuildLabel->text().startsWith(QStringLiteral("Build: ")));
    EXPECT_NE(form.BuildLabel->text(), QStringLiteral("Build: n/a"))
        << "the build carries its last-change date";
    EXPECT_EQ(form.SQLiteLabel->text(), QStringLiteral("Part of this software uses sqlite 3.40.1"));

    // Every library line in one form, with the version the library reports, none clipped.
    const QStringList names
        = {QStringLiteral("Qt"), QStringLiteral("sqlite"), QStringLiteral("libcurl"),
           QStringLiteral("OpenSSL"), QStringLiteral("libsodium")};
    ASSERT_EQ(form.LibraryLabels.size(), names.size());
    const QRegularExpression version(QStringLiteral(" \\d+\\.\\d+(\\.\\d+)?"));
    int previousBottom = 0;
    for (int i = 0; i < names.size(); ++i) {
        const QLabel *label = form.LibraryLabels[i];
        EXPECT_TRUE(label->text().startsWith(QStringLiteral("Part of this software uses ")
                                             + names[i] + QLatin1Char(' ')))
            << label->text().toStdString();
        EXPECT_TRUE(version.match(label->text()).hasMatch()) << label->text().toStdString();
        EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString();
        EXPECT_GE(label->geometry().top(), previousBottom) << "lines do not overlap";
        EXPECT_LE(label->geometry().right(), form.width());
        previousBottom = label->geometry().bottom();
    }
    EXPECT_EQ(form.QtLabel->text(),
              QStringLiteral("Part of this software uses Qt ") + QString::fromLatin1(qVersion()));
    const auto *license = form.findChild<QLabel *>(QStringLiteral("License"));
    EXPECT_GE(license->height(), license->heightForWidth(license->width()))
        << "the notice paragraph is not cut";
    EXPECT_LT(license->geometry().bottom(), form.LibraryLabels[0]->geometry().top());
    const auto *ok = form.findChild<QWidget *>(QStringLiteral("Button1"));
    EXPECT_GT(ok->geometry().top(), previousBottom) << "the OK button lies below the lines";
    EXPECT_LE(ok->geometry().bottom(), form.height());
}
