// TAboutWindow: the About window of the Help menu.
#pragma once

#include <QDialog>
#include <QList>

class QLabel;

// The About window: the program's name, its build number, the maker's notice and the versions of
// the libraries it is built on. Filled once at creation; the Help menu shows it modally.
class TAboutWindow : public QDialog
{
    Q_OBJECT
public:
    // `title` is the main window's caption; `sqliteVersion` the version the catalogue
    // connection reported (empty when the catalogue has not been opened).
    TAboutWindow(const QString &title, const QString &sqliteVersion, QWidget *parent = nullptr);

    QLabel *NameLabel = nullptr;
    QLabel *BuildLabel = nullptr;
    QLabel *SQLiteLabel = nullptr;
    QLabel *QtLabel = nullptr;
    // Qt, SQLite, libcurl, OpenSSL and libsodium, in this order.
    QList<QLabel *> LibraryLabels;
};
