// TSettingsKey and the settings operations over QSettings INI files in the XDG folders.
#include "platform/Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <limits>

namespace {

// Reads and writes typed values in INI files, one per scope. Calls that take a table entry assert
// its type and default or scope, then pass its name to the plain-name forms; booleans travel as
// integers, and panel visibility as booleans. The plain-name forms check that the key is open, so
// an absent key reads as the default and ignores writes. Each write or removal is followed by
// sync(), so close() has little left to store.
const QString kSettingsFile = QStringLiteral("/Dravok/vArevera.ini");

// Integers are 32-bit values; text that is not a whole decimal number in that range is
// "another type" and reads as the default.
bool ToInt32(const QVariant &value, int &result)
{
    // A value read from an INI file arrives as text, while one set earlier through the same
    // QSettings can still be a number, so both kinds are handled.
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: {
        bool ok = false;
        const qlonglong v = value.toLongLong(&ok);
        // Checked in 64 bits before narrowing: 3000000000 is refused instead of wrapping to a
        // negative number.
        if (!ok || v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
            return false;
        result = int(v);
        return true;
    }
    case QMetaType::QString: {
        bool ok = false;
        // " 42 " gives 42 and "010" gives 10, while "0x10", "4.5" and "3000000000" fail.
        const int v = value.toString().trimmed().toInt(&ok, 10);
        if (!ok)
            return false;
        result = v;
        return true;
    }
    default:
        return false;
    }
}

} // namespace

TSettingsKey::TSettingsKey(Scope scope, const QString &filePath)
    : m_scope(scope)
    , m_filePath(filePath)
{
    const QFileInfo info(filePath);
    // Returning early leaves m_settings null, which is what isOpen() reports as not open.
    if (scope == Scope::Machine) {
        if (!info.isFile() || !info.isReadable())
            return;
    } else {
        // The key "opens" when its file can be created and written; root ignores permission
        // bits, so this is tried for real rather than asked of the file system.
        if (!QDir().mkpath(info.absolutePath()))
            return;
        // ReadWrite creates a missing file and keeps the content of an existing one. The probe
        // closes at the end of this block, before QSettings uses the file.
        QFile probe(filePath);
        if (!probe.open(QIODevice::ReadWrite))
            return;
    }
    m_settings = std::make_unique<QSettings>(filePath, QSettings::IniFormat);
    // A file that QSettings cannot read or parse also leaves the key not open.
    if (m_settings->status() != QSettings::NoError)
        m_settings.reset();
}

TSettingsKey::~TSettingsKey()
{
    close();
}

void TSettingsKey::close()
{
    if (m_settings)
        m_settings->sync();
    // A second close(), such as the destructor's after an explicit one, finds null and does
    // nothing.
    m_settings.reset();
}

QString MachineSettingsFilePath()
{
    QString dirs = qEnvironmentVariable("XDG_CONFIG_DIRS");
    // "/a:/b" gives "/a"; an unset variable or a leading colon gives an empty text and so the
    // default folder.
    QString first = dirs.section(QLatin1Char(':'), 0, 0);
    if (first.isEmpty())
        first = QStringLiteral("/etc/xdg");
    return first + kSettingsFile;
}

QString UserSettingsFilePath()
{
    QString home = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (home.isEmpty())
        home = QDir::homePath() + QStringLiteral("/.config");
    return home + kSettingsFile;
}

std::unique_ptr<TSettingsKey> OpenMachineSettingsKey()
{
    auto key
        = std::make_unique<TSettingsKey>(TSettingsKey::Scope::Machine, MachineSettingsFilePath());
    // A key that did not open is dropped, so callers need to test only the pointer.
    if (!key->isOpen())
        return nullptr;
    return key;
}

std::shared_ptr<TSettingsKey> OpenUserSettingsKey()
{
    auto key = std::make_shared<TSettingsKey>(TSettingsKey::Scope::User, UserSettingsFilePath());
    if (!key->isOpen())
        return nullptr;
    return key;
}

QString ReadSettingText(const TSettingsKey *key, const QString &name, const QString &defaultValue)
{
    if (!key || !key->isOpen())
        return defaultValue;
    const QVariant value = key->settings()->value(name);
    // Only a plain text counts; a list (INI text with commas unquoted) or nothing is missing.
    if (value.typeId() != QMetaType::QString)
        return defaultValue;
    const QString text = value.toString();
    // A stored empty text counts as missing, so writing an empty text brings the default back at
    // the next read.
    return text.isEmpty() ? defaultValue : text;
}

void WriteSettingText(TSettingsKey *key, const QString &name, const QString &value)
{
    if (!key || !key->isOpen())
        return;
    key->settings()->setValue(name, value);
    key->settings()->sync();
}

int ReadSettingInt(const TSettingsKey *key, const QString &name, int defaultValue)
{
    if (!key || !key->isOpen())
        return defaultValue;
    int result = 0;
    return ToInt32(key->settings()->value(name), result) ? result : defaultValue;
}

void WriteSettingInt(TSettingsKey *key, const QString &name, int value)
{
    if (!key || !key->isOpen())
        return;
    key->settings()->setValue(name, value);
    key->settings()->sync();
}

bool ReadSettingBool(const TSettingsKey *key, const QString &name, bool defaultValue)
{
    // Any whole number but 0 is true, so 2 is too; text such as "yes" is no integer and gives the
    // default.
    return ReadSettingInt(key, name, defaultValue ? 1 : 0) != 0;
}

void WriteSettingBool(TSettingsKey *key, const QString &name, bool value)
{
    WriteSettingInt(key, name, value ? 1 : 0);
}

void DeleteSettingValue(TSettingsKey *key, const QString &name)
{
    if (!key || !key->isOpen())
        return;
    // Later reads return the default again. QSettings would also remove entries below "name/", but
    // the table's names use dots and form no such groups.
    key->settings()->remove(name);
    key->settings()->sync();
}

int ReadSettingInt(const TSettingsKey *key, const Setting::Def &def)
{
    // Assertions act in debug builds only. SortOrder passes and reads 1 when missing;
    // SelectedVendor would stop here, as its default must come from the caller.
    Q_ASSERT(def.type == Setting::Type::Integer && !def.computedDefault);
    return ReadSettingInt(key, Setting::Name(def), def.intDefault);
}

int ReadSettingInt(const TSettingsKey *key, const Setting::Def &def, int computedDefault)
{
    Q_ASSERT(def.type == Setting::Type::Integer && def.computedDefault);
    return ReadSettingInt(key, Setting::Name(def), computedDefault);
}

QString ReadSettingText(const TSettingsKey *key, const Setting::Def &def)
{
    Q_ASSERT(def.type == Setting::Type::Text && !def.computedDefault);
    // The table has no field for a fixed text default, so a missing text reads as empty.
    return ReadSettingText(key, Setting::Name(def), QString());
}

QString ReadSettingText(const TSettingsKey *key, const Setting::Def &def,
                        const QString &computedDefault)
{
    Q_ASSERT(def.type == Setting::Type::Text && def.computedDefault);
    return ReadSettingText(key, Setting::Name(def), computedDefault);
}

void WriteSettingInt(TSettingsKey *key, const Setting::Def &def, int value)
{
    // Machine entries are read only through the table: writing one stops at this assertion.
    Q_ASSERT(def.type == Setting::Type::Integer && def.key == Setting::Key::User);
    WriteSettingInt(key, Setting::Name(def), value);
}

void WriteSettingText(TSettingsKey *key, const Setting::Def &def, const QString &value)
{
    Q_ASSERT(def.type == Setting::Type::Text && def.key == Setting::Key::User);
    WriteSettingText(key, Setting::Name(def), value);
}

void DeleteSettingValue(TSettingsKey *key, const Setting::Def &def)
{
    // The type is not checked, as removal is the same for text and integers.
    Q_ASSERT(def.key == Setting::Key::User);
    DeleteSettingValue(key, Setting::Name(def));
}

bool ReadPanelVisible(const TSettingsKey *key, const QString &panelName)
{
    // Panel names are joined at run time, "SortToolPanel" giving "SortToolPanel.Visible", so they
    // have no table entry and use the plain-name form.
    return ReadSettingBool(key, Setting::PanelVisibleName(panelName),
                           Setting::PanelVisibleDefault != 0);
}

void WritePanelVisible(TSettingsKey *key, const QString &panelName, bool visible)
{
    WriteSettingBool(key, Setting::PanelVisibleName(panelName), visible);
}

void DeletePanelVisible(TSettingsKey *key, const QString &panelName)
{
    // With its value gone, the panel reads as visible again.
    DeleteSettingValue(key, Setting::PanelVisibleName(panelName));
}
