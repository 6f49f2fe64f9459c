// TTempSettings: sets and restores the XDG variables; machine values, unwritable user key.
#include "testsupport/TempSettings.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace {
// qgetenv gives an empty value both for an unset variable and for one set to nothing, so `had`
// decides: an unset variable is removed again instead of being left set but empty.
void Restore(const char *name, bool had, const QByteArray &value)
{
    if (had)
        qputenv(name, value);
    else
        qunsetenv(name);
}
} // namespace

// The environment belongs to the whole process. The old state is read before the first change;
// nested objects must therefore end in reverse order.
TTempSettings::TTempSettings()
    : m_hadHome(qEnvironmentVariableIsSet("XDG_CONFIG_HOME"))
    , m_hadDirs(qEnvironmentVariableIsSet("XDG_CONFIG_DIRS"))
    , m_hadData(qEnvironmentVariableIsSet("XDG_DATA_HOME"))
    , m_hadCache(qEnvironmentVariableIsSet("XDG_CACHE_HOME"))
{
    m_oldHome = qgetenv("XDG_CONFIG_HOME");
    m_oldDirs = qgetenv("XDG_CONFIG_DIRS");
    m_oldData = qgetenv("XDG_DATA_HOME");
    m_oldCache = qgetenv("XDG_CACHE_HOME");
    QDir(m_dir.path()).mkpath(QStringLiteral("user"));
    QDir(m_dir.path()).mkpath(QStringLiteral("machine"));
    QDir(m_dir.path()).mkpath(QStringLiteral("data"));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(userConfigHome()));
    qputenv("XDG_CONFIG_DIRS", QFile::encodeName(machineConfigDir()));
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_dir.path() + QStringLiteral("/data")));
    // The search indexes of the catalogues a test opens (created when first written).
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cacheHome()));
}

// The body runs before m_dir is destroyed, so the variables point away from the temporary folders
// before those are deleted.
TTempSettings::~TTempSettings()
{
    Restore("XDG_CONFIG_HOME", m_hadHome, m_oldHome);
    Restore("XDG_CONFIG_DIRS", m_hadDirs, m_oldDirs);
    Restore("XDG_DATA_HOME", m_hadData, m_oldData);
    Restore("XDG_CACHE_HOME", m_hadCache, m_oldCache);
}

QString TTempSettings::machineFile() const
{
    return machineConfigDir() + QStringLiteral("/Dravok/vArevera.ini");
}

QString TTempSettings::userFile() const
{
    return userConfigHome() + QStringLiteral("/Dravok/vArevera.ini");
}

void TTempSettings::writeMachineValue(const QString &name, const QString &value)
{
    QDir().mkpath(machineConfigDir() + QStringLiteral("/Dravok"));
    QFile file(machineFile());
    if (!file.open(QIODevice::Append | QIODevice::Text))
        return;
    // Append mode keeps earlier lines, so the section header is written only into an empty file:
    // calls for a=1 and b=2 give one [General] with both lines. The value is not escaped, and a
    // file that cannot be opened is passed over silently.
    if (file.size() == 0)
        file.write("[General]\n");
    file.write((name + QLatin1Char('=') + value + QLatin1Char('\n')).toUtf8());
}

void TTempSettings::makeUserKeyUnwritable()
{
    // Root ignores permission bits; a path below a regular file can never be created.
    const QString blocker = m_dir.path() + QStringLiteral("/blocker");
    QFile file(blocker);
    if (file.open(QIODevice::WriteOnly))
        file.write("not a folder");
    file.close();
    // Only the variable changes: userFile() still names the path under the old folder, and the
    // destructor still restores the value saved at construction.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(blocker + QStringLiteral("/config")));
}
