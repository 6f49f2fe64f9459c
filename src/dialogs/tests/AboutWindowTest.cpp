// TAboutWindow tests: the texts the About window shows.
#include "dialogs/AboutWindow.h"

#include <QLabel>
#include <QRegularExpression>
#include <gtest/gtest.h>

// Builds one About window and checks its labels, found by object name, first for their text and
// then for their geometry. The loop over the library lines carries the bottom edge of each label
// to the next one, and the OK button is finally measured against the last of them, so the table
// must list the libraries from top to bottom.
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
    // Asks for a blank and then two or three numbers joined by dots: " 3.40" and " 3.40.1" both
    // match, " 3" does not.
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
        // A label narrower than its size hint would cut its text off.
        EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString();
        EXPECT_GE(label->geometry().top(), previousBottom) << "lines do not overlap";
        EXPECT_LE(label->geometry().right(), form.width());
        previousBottom = label->geometry().bottom();
    }
    // The sqlite line is expected to carry the version given to the constructor, while the Qt line
    // is compared with what qVersion() reports at run time.
    EXPECT_EQ(line("SQLiteLabel")->text(),
              QStringLiteral("Part of this software uses sqlite 3.40.1"));
    EXPECT_EQ(line("QtLabel")->text(),
              QStringLiteral("Part of this software uses Qt ") + QString::fromLatin1(qVersion()));
    const auto *license = form.findChild<QLabel *>(QStringLiteral("License"));
    // The notice wraps, so the height it needs depends on its width; heightForWidth() gives that
    // height for the width the layout has granted.
    EXPECT_GE(license->height(), license->heightForWidth(license->width()))
        << "the notice paragraph is not cut";
    EXPECT_LT(license->geometry().bottom(), line("QtLabel")->geometry().top());
    const auto *ok = form.findChild<QWidget *>(QStringLiteral("Button1"));
    EXPECT_GT(ok->geometry().top(), previousBottom) << "the OK button lies below the lines";
    EXPECT_LE(ok->geometry().bottom(), form.height());
}
