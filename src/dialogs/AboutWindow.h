// TAboutWindow: the About window of the Help menu.
#pragma once

#include <QDialog>

// The About window: the program's name, its build number, the maker's notice and the versions of
// the libraries it is built on. Filled once at creation; the Help menu shows it modally.
class TAboutWindow : public QDialog
{
    Q_OBJECT
public:
    // `title` is the main window's caption; `sqliteVersion` the version the catalogue
    // connection reported (empty when the catalogue has not been opened).
    // Its lines are labels named NameLabel, BuildLabel and, one per library in this order,
    // QtLabel, SQLiteLabel, CurlLabel, OpenSSLLabel and SodiumLabel.
    TAboutWindow(const QString &title, const QString &sqliteVersion, QWidget *parent = nullptr);
};
