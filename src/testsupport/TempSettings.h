// TTempSettings: temporary XDG settings and data folders for the life of a test.
#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// Points XDG_CONFIG_HOME, XDG_CONFIG_DIRS, XDG_DATA_HOME and XDG_CACHE_HOME at fresh temporary
// folders while it lives, so settings and data folders of a test never touch the real ones. The
// machine key is absent until writeMachineSetting (or machineFile) creates it.
class TTempSettings
{
public:
    TTempSettings();
    ~TTempSettings();
    TTempSettings(const TTempSettings &) = delete;
    TTempSettings &operator=(const TTempSettings &) = delete;

    QString root() const { return m_dir.path(); }
    QString userConfigHome() const { return m_dir.path() + QStringLiteral("/user"); }
    QString machineConfigDir() const { return m_dir.path() + QStringLiteral("/machine"); }
    QString cacheHome() const { return m_dir.path() + QStringLiteral("/cache"); }
    QString machineFile() const;
    QString userFile() const;

    // Writes a raw INI line "name=value" into the machine key's file, creating it.
    void writeMachineValue(const QString &name, const QString &value);
    // Makes the user key impossible to create: its folder lies under a regular file.
    void makeUserKeyUnwritable();

private:
    QTemporaryDir m_dir;
    QByteArray m_oldHome, m_oldDirs, m_oldData, m_oldCache;
    bool m_hadHome, m_hadDirs, m_hadData, m_hadCache;
};
