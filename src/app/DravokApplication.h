// TDravokApplication: the application object that catches every error no handler took;
// InstallMessageBoxPrompt puts real message boxes behind the prompt seam.
#pragma once

#include <QApplication>
#include <functional>

// The application object: every error that no handler caught ends here, in one error box,
// instead of ending the process.
class TDravokApplication : public QApplication
{
    Q_OBJECT
public:
    TDravokApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;

    // Shows the application's error box for an error nobody caught.
    static void ShowUncaughtError(const QString &message);
};

// The text of the error being handled (inside a catch block): our errors' messages, "Out of
// memory." or the standard error's own text, else "Unknown error.".
QString CurrentErrorText();
// Runs the program's body; whatever it throws ends in the application's error box (exit code 1)
// instead of aborting the process.
int RunGuarded(const std::function<int()> &body);

// The program's title, "Dravok Catalog" translated: the main window's and the message boxes'.
QString ProgramTitle();

// Gives the application its icon (from the program's resources).
void InstallApplicationIcon();

// Connects the prompt seam to real message boxes.
void InstallMessageBoxPrompt();
