// TStatusBarInfo: who is logged in and the catalogue's date in the main window's status bar;
// the catalogue's date and size as the About window shows them.
#pragma once

#include <QDateTime>
#include <QString>

class QLabel;
class QStatusBar;
class TDatabase;

// The catalogue's date: the modification time of its file in the program folder (the data
// update puts a new file in place, so this is the date of the data installed); invalid when
// the file is not there.
QDateTime CatalogueFileTime(const QString &programFolder);
// The number of parts of the open catalogue; -1 when it cannot be read.
qint64 CataloguePartCount(TDatabase &catalog);

// "User: NAME", "User: NAME (offline)" for a local profile without a session, or "offline".
QString UserStatusText();
// "Catalogue: DATE" in the user's short date form; empty for an invalid time.
QString CatalogueStatusText(const QDateTime &time);
// The About window's line: "Catalogue: DATE, PARTS parts".
QString CatalogueAboutText(const QDateTime &time, qint64 parts);

// The two labels at the right end of the status bar, beside the result count.
class TStatusBarInfo
{
public:
    explicit TStatusBarInfo(QStatusBar *bar);
    // After every start-up sequence: the user and the catalogue may have changed.
    void Refresh(const QString &programFolder);

private:
    QLabel *m_user = nullptr;
    QLabel *m_catalogue = nullptr;
};
