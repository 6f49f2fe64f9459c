// The status bar's user and catalogue labels and the catalogue's date and size.
#include "app/StatusBarInfo.h"

#include "catalog/Database.h"
#include "catalog/Query.h"
#include "core/AppContext.h"
#include "core/Exceptions.h"
#include "core/TextUtil.h"
#include "core/Translation.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QStatusBar>

namespace {

// Dates in the interface's language: the Russian form in the Russian interface, else the
// system's.
QString ShortDate(const QDate &date)
{
    const QLocale locale
        = AppContext().LanguageIndex == 1 ? QLocale(QLocale::Russian, QLocale::Russia) : QLocale();
    return locale.toString(date, QLocale::ShortFormat);
}

} // namespace

QDateTime CatalogueFileTime(const QString &programFolder)
{
    // QDir::filePath adds a separator where one is needed, so the folder may be given with or
    // without a trailing slash.
    const QFileInfo file(QDir(programFolder).filePath(kCatalogFileName));
    return file.exists() ? file.lastModified() : QDateTime();
}

qint64 CataloguePartCount(TDatabase &catalog)
{
    // A catalogue that is not open gives -1 before any statement is built on it.
    if (!catalog.isOpen())
        return -1;
    try {
        TQuery count(&catalog);
        count.setSQL(QStringLiteral("SELECT COUNT(*) AS Parts FROM [Part];"));
        count.open();
        // COUNT(*) gives one row even for a table without rows, so an empty catalogue reports 0
        // while -1 stays the sign for "could not be read"; CatalogueAboutText prints the first as
        // a number and the second as n/a.
        return count.isEmpty() ? -1 : count.fieldInt(QStringLiteral("Parts"));
    } catch (const EComCodeException &) {
        return -1;
    }
}

QString UserStatusText()
{
    const TAppContext &app = AppContext();
    // Tested first, so both texts below have a name to put in.
    if (app.CurrentLogin.isEmpty())
        return _("offline");
    // Either condition is enough: with OfflineMode false but no session open, the name is still
    // shown as offline.
    if (app.OfflineMode || !app.OnlineSession)
        return FormatText(_("User: %s (offline)"), {app.CurrentLogin});
    return FormatText(_("User: %s"), {app.CurrentLogin});
}

QString CatalogueStatusText(const QDateTime &time)
{
    if (!time.isValid())
        return QString();
    return FormatText(_("Catalogue: %s"), {ShortDate(time.date())});
}

QString CatalogueAboutText(const QDateTime &time, qint64 parts)
{
    const QString date = time.isValid() ? ShortDate(time.date()) : _("n/a");
    const QString count = parts >= 0 ? QLocale().toString(parts) : _("n/a");
    return FormatText(_("Catalogue: %s, parts: %s"), {date, count});
}

TStatusBarInfo::TStatusBarInfo(QStatusBar *bar)
{
    // Permanent widgets at the right end, never squeezed by a long hint.
    m_user = new QLabel(bar);
    m_user->setObjectName(QStringLiteral("UserStatusLabel"));
    m_catalogue = new QLabel(bar);
    m_catalogue->setObjectName(QStringLiteral("CatalogueStatusLabel"));
    // The labels are children of the bar, which deletes them, hence no destructor here; Refresh
    // must not be called once the bar is gone. The user label is added first and so stands left of
    // the catalogue label.
    for (QLabel *label : {m_user, m_catalogue}) {
        label->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
        label->setContentsMargins(6, 0, 6, 0);
        bar->addPermanentWidget(label);
    }
}

void TStatusBarInfo::Refresh(const QString &programFolder)
{
    m_user->setText(UserStatusText());
    // Read from the disk at each call and not kept, so a catalogue file replaced since the last
    // Refresh shows its new date.
    const QDateTime time = CatalogueFileTime(programFolder);
    m_catalogue->setText(CatalogueStatusText(time));
}
