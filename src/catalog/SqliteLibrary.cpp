// TSqliteLibrary: the look-up layer's loading of SQLite for QString callers.
#include "catalog/SqliteLibrary.h"

#include <QFile>

// Passes between QString callers and the look-up layer's SQLite loading: library names, paths, the
// version and error texts are converted here, while the binding itself is the base class's work.
QString SqliteLibraryFileName()
{
    return QString::fromLatin1(lookup::kSqliteLibraryFileName);
}

QString SystemSqliteLibraryName()
{
    return QString::fromLatin1(lookup::kSystemSqliteLibraryName);
}

std::shared_ptr<TSqliteLibrary> TSqliteLibrary::Load(const QString &file, QString *error)
{
    // The constructor is private, so std::make_shared could not reach it.
    std::shared_ptr<TSqliteLibrary> lib(new TSqliteLibrary());
    std::string why;
    if (!lib->Bind(QFile::encodeName(file).toStdString(), &why)) {
        if (error)
            *error = QString::fromStdString(why);
        return nullptr;
    }
    return lib;
}

QString TSqliteLibrary::version() const
{
    return libversion ? QString::fromLatin1(libversion()) : QString();
}
