// TDravokApplication: the application object that catches every error no handler took;
// InstallMessageBoxPrompt puts real message boxes behind the prompt seam.
#pragma once

#include <QApplication>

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

// Connects the prompt seam to real message boxes.
void InstallMessageBoxPrompt();
