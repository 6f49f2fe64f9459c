// main: creates TDravokApplication, TMainWindow, TNavigationPanels and TAboutWindow in order and
// runs the program.
#include "app/DravokApplication.h"
#include "app/MainWindow.h"
#include "app/ResultTools.h"
#include "core/Translation.h"
#include "dialogs/AboutWindow.h"
#include "dialogs/FeedbackDialog.h"
#include "navigation/NavigationPanels.h"

#include <QGuiApplication>
#include <QScreen>

namespace {

int RunProgram(TDravokApplication &app)
{
    InitTranslation();
    InstallMessageBoxPrompt();
    QApplication::setApplicationDisplayName(_("Dravok Catalog"));

    // The windows in their order of creation; the navigation form's creation runs the whole
    // start-up sequence before the others exist.
    TMainWindow mainForm;
    TNavigationPanels navigationForm;
    // However this ends, the main window gives the panels back while their form still lives.
    struct Release
    {
        TMainWindow &form;
        ~Release() { form.ReleaseResources(); }
    } release {mainForm};
    try {
        mainForm.FormCreate();
        mainForm.NavigationFormCreate(&navigationForm);
    } catch (...) {
        TDravokApplication::ShowUncaughtError(CurrentErrorText());
        mainForm.ReleaseResources();
        return 1;
    }
    if (mainForm.terminating() || !mainForm.mainWindowToBeShown())
        return 1;
    TAboutWindow aboutForm(mainForm.windowTitle(), mainForm.catalog().libraryVersion(), &mainForm);
    mainForm.SetAboutForm(&aboutForm);
    TFeedbackDialog feedbackForm(mainForm.FeedbackSource(), &mainForm);
    mainForm.SetFeedbackForm(&feedbackForm);
    // A screen smaller than the window's least size (a large scale factor) must still show the
    // whole window.
    if (QScreen *screen = QGuiApplication::primaryScreen())
        mainForm.setMinimumSize(
            mainForm.minimumSize().boundedTo(screen->availableGeometry().size()));
    mainForm.resultTools().ShowRemembered(); // as the user left it; maximised the first time
    const int result = app.exec();
    mainForm.ReleaseResources(); // done already when the window closed; the panels are back
    return result;
}

} // namespace

int main(int argc, char **argv)
{
    TDravokApplication app(argc, argv);
    // Not only our own errors: a failed allocation or any standard error during the start-up
    // reaches the error box too.
    return RunGuarded([&app] { return RunProgram(app); });
}
