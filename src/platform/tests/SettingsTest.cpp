// TSettingsKey and the settings operations: opening rules, write-through, wrong types, no key.
#include "platform/Settings.h"
#include "platform/SettingKeys.h"
#include "testsupport/TempSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <gtest/gtest.h>

namespace {
// Tests the settings operations on files below a TTempSettings, which each test that opens a key
// creates beforehand. Keys come from OpenMachineSettingsKey or OpenUserSettingsKey, either of
// which may give null, and go as plain pointers to the read, write and delete operations. The
// helper here writes raw INI text before the key is opened, which lets the parameterised test
// present values the write operations would not produce. The last test needs no key and checks the
// table of panel names.
void WriteUserFile(const TTempSettings &temp, const QByteArray &ini)
{
    QDir().mkpath(QFileInfo(temp.userFile()).absolutePath());
    QFile file(temp.userFile());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(ini);
}
} // namespace

TEST(Settings, MachineKeyOpensOnlyWhenItsFileExists)
{
    TTempSettings temp;
    // Opened before any value is written, while the machine file does not exist yet.
    EXPECT_EQ(OpenMachineSettingsKey(), nullptr);
    EXPECT_FALSE(QFile::exists(temp.machineFile())) << "the machine key is never created";

    temp.writeMachineValue(QStringLiteral("Application.URL"),
                           QStringLiteral("http://127.0.0.1:1/"));
    temp.writeMachineValue(QStringLiteral("DisableUpdates"), QStringLiteral("3"));
    const auto key = OpenMachineSettingsKey();
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(ReadSettingText(key.get(), Setting::Name(Setting::ApplicationURL), QString()),
              QStringLiteral("http://127.0.0.1:1/"));
    EXPECT_EQ(ReadSettingInt(key.get(), Setting::Name(Setting::DisableUpdates), 0), 3);
    // KeepExe was not written, so the default comes back; 7 differs from the stored 3, which rules
    // out a mix-up with the other value.
    EXPECT_EQ(ReadSettingInt(key.get(), Setting::Name(Setting::KeepExe), 7), 7);
}

TEST(Settings, UserKeyIsCreatedAndWritesGoThroughAtOnce)
{
    TTempSettings temp;
    auto key = OpenUserSettingsKey();
    ASSERT_NE(key, nullptr);
    WriteSettingInt(key.get(), QStringLiteral("SelectedVendor"), 12);
    WriteSettingText(key.get(), QStringLiteral("LastUpdate"), QStringLiteral("20261221"));
    WriteSettingBool(key.get(), QStringLiteral("SortToolPanel.Visible"), false);

    // A second reader of the file sees the values before the key is closed.
    QSettings reader(temp.userFile(), QSettings::IniFormat);
    EXPECT_EQ(reader.value(QStringLiteral("SelectedVendor")).toInt(), 12);
    EXPECT_EQ(reader.value(QStringLiteral("LastUpdate")).toString(), QStringLiteral("20261221"));
    // The default is the opposite of the stored value, so false can only come from the file's
    // entry and not from a fallback.
    EXPECT_FALSE(ReadSettingBool(key.get(), QStringLiteral("SortToolPanel.Visible"), true));

    DeleteSettingValue(key.get(), QStringLiteral("SelectedVendor"));
    // After the delete the default shows through again: -5 instead of the 12 written above.
    EXPECT_EQ(ReadSettingInt(key.get(), QStringLiteral("SelectedVendor"), -5), -5);
}

// One raw INI value with what each reader must make of it. A field equal to 42 or "dflt" means
// that reader fell back to its default.
struct TypedCase
{
    const char *raw;
    int intValue; // as ReadSettingInt(…, default 42)
    const char *text; // as ReadSettingText(…, default "dflt")
};

// GoogleTest finds this overload by its name and argument type, and prints the raw value in quotes
// when a case fails, in place of the struct's bytes.
void PrintTo(const TypedCase &c, std::ostream *os)
{
    *os << '"' << c.raw << '"';
}

class SettingsWrongTypes : public ::testing::TestWithParam<TypedCase>
{
};

TEST_P(SettingsWrongTypes, ReadAsDefault)
{
    const TypedCase c = GetParam();
    TTempSettings temp;
    // QSettings reads entries of the [General] section without a group prefix, so the key is plain
    // "Value".
    WriteUserFile(temp, QByteArray("[General]\nValue=") + c.raw + "\n");
    const auto key = OpenUserSettingsKey();
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(ReadSettingInt(key.get(), QStringLiteral("Value"), 42), c.intValue);
    EXPECT_EQ(ReadSettingText(key.get(), QStringLiteral("Value"), QStringLiteral("dflt")),
              QString::fromUtf8(c.text));
}

// The integer reader takes the whole text or nothing: "12a" and "1.5" give 42, not 12 or 1, and
// 99999999999 gives 42 because it exceeds a 32-bit int. The text reader returns those same values
// unchanged, but treats an empty value as absent.
INSTANTIATE_TEST_SUITE_P(
    Values, SettingsWrongTypes,
    ::testing::Values(TypedCase {"17", 17, "17"}, TypedCase {"-3", -3, "-3"},
                      TypedCase {"abc", 42, "abc"}, TypedCase {"", 42, "dflt"},
                      TypedCase {"12a", 42, "12a"}, TypedCase {"99999999999", 42, "99999999999"},
                      TypedCase {"1.5", 42, "1.5"},
                      TypedCase {"a, b", 42, "dflt"})); // a list is no text value

TEST(Settings, UnwritableUserKeyGivesDefaultsAndDropsWrites)
{
    TTempSettings temp;
    temp.makeUserKeyUnwritable();
    const auto key = OpenUserSettingsKey();
    EXPECT_EQ(key, nullptr);
    // Every operation accepts an absent key.
    WriteSettingInt(key.get(), QStringLiteral("NavPanel.Width"), 400);
    WriteSettingText(key.get(), QStringLiteral("LastUpdate"), QStringLiteral("20261221"));
    DeleteSettingValue(key.get(), QStringLiteral("NavPanel.Width"));
    // The 400 written above went nowhere, so the default 0 is returned.
    EXPECT_EQ(ReadSettingInt(key.get(), QStringLiteral("NavPanel.Width"), 0), 0);
    EXPECT_TRUE(ReadSettingBool(key.get(), QStringLiteral("SortToolPanel.Visible"), true));
    EXPECT_EQ(ReadSettingText(key.get(), QStringLiteral("LastUpdate"), QString()), QString());
}

TEST(Settings, KeyTableNamesEveryPanelOnce)
{
    QSet<QString> names;
    for (const char *panel : Setting::ToolPanelNames)
        names.insert(Setting::PanelVisibleName(QString::fromLatin1(panel)));
    // The set merges equal names, so in a table of nine a repeated panel would leave only eight.
    EXPECT_EQ(names.size(), 9);
    EXPECT_TRUE(names.contains(QStringLiteral("SortToolPanel.Visible")));
}
