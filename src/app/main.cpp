#include "DravokApplication.h"
#include "MainUnit.h"
#include "Translation.h"

#include <QTimer>

int main(int argc, char **argv)
{
    TDravokApplication app(argc, argv);
    InitTranslation();
    InstallMessageBoxPrompt();
    QApplication::setApplicationDisplayName(_("Dravok Catalog"));

    TMainForm mainForm;
    try {
        mainForm.FormCreate();
        mainForm.FormPostCreate(TMainForm::TCaller::NavigationForm);
    } catch (const EComCodeException &e) {
        TDravokApplication::ShowUncaughtError(e.message());
        return 1;
    }
    if (!mainForm.WaitForSplashChoice())
        return 1;
    mainForm.showMaximized();
    return app.exec();
}
