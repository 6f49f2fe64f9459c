// TSettingsKey and the Read/WriteSetting* operations: the machine and per-user settings keys.
#pragma once

#include "platform/SettingKeys.h"

#include <QSettings>
#include <QString>
#include <memory>

// One settings key: the machine-wide key (read only, never created) or the per-user key
// (created when missing). Off Windows each is an INI file:
//   machine: first entry of $XDG_CONFIG_DIRS (default /etc/xdg) + "/Dravok/vArevera.ini"
//   user:    $XDG_CONFIG_HOME (default ~/.config) + "/Dravok/vArevera.ini"
// A machine key opens when its file exists; the user key opens when its file can be written.
// Writes go through to the file at once.
class TSettingsKey
{
public:
    enum class Scope { Machine, User };

    TSettingsKey(Scope scope, const QString &filePath);
    ~TSettingsKey();
    TSettingsKey(const TSettingsKey &) = delete;
    TSettingsKey &operator=(const TSettingsKey &) = delete;

    bool isOpen() const { return m_settings != nullptr; }
    Scope scope() const { return m_scope; }
    QString filePath() const { return m_filePath; }

    // Raw access for the settings operations below; null when the key is not open.
    QSettings *settings() const { return m_settings.get(); }
    void close();

private:
    Scope m_scope;
    QString m_filePath;
    std::unique_ptr<QSettings> m_settings;
};

QString MachineSettingsFilePath();
QString UserSettingsFilePath();

// Opens the machine-wide key; null when it does not exist. The caller closes it after reading.
std::unique_ptr<TSettingsKey> OpenMachineSettingsKey();
// Opens (creating when needed) the per-user key; null when it can be neither opened nor created.
std::shared_ptr<TSettingsKey> OpenUserSettingsKey();

// The settings operations. Each takes a key that may be absent or not open.
QString ReadSettingText(const TSettingsKey *key, const QString &name, const QString &defaultValue);
void WriteSettingText(TSettingsKey *key, const QString &name, const QString &value);
int ReadSettingInt(const TSettingsKey *key, const QString &name, int defaultValue);
void WriteSettingInt(TSettingsKey *key, const QString &name, int value);
bool ReadSettingBool(const TSettingsKey *key, const QString &name, bool defaultValue);
void WriteSettingBool(TSettingsKey *key, const QString &name, bool value);
void DeleteSettingValue(TSettingsKey *key, const QString &name);

// The same operations for a value named by its table entry: its name comes from the entry, and a
// missing value reads as the entry's fixed default. An entry whose default depends on the machine
// (computedDefault) takes it from the caller through the three-argument forms; the others have
// none.
int ReadSettingInt(const TSettingsKey *key, const Setting::Def &def);
int ReadSettingInt(const TSettingsKey *key, const Setting::Def &def, int computedDefault);
QString ReadSettingText(const TSettingsKey *key, const Setting::Def &def);
QString ReadSettingText(const TSettingsKey *key, const Setting::Def &def,
                        const QString &computedDefault);
void WriteSettingInt(TSettingsKey *key, const Setting::Def &def, int value);
void WriteSettingText(TSettingsKey *key, const Setting::Def &def, const QString &value);
void DeleteSettingValue(TSettingsKey *key, const Setting::Def &def);

// A navigation tool panel's "<name>.Visible" value (default visible).
bool ReadPanelVisible(const TSettingsKey *key, const QString &panelName);
void WritePanelVisible(TSettingsKey *key, const QString &panelName, bool visible);
void DeletePanelVisible(TSettingsKey *key, const QString &panelName);
