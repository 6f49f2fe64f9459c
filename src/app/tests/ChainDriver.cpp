// dravok-chaindriver: the program as main() builds it, with a stand-in for the user, for the test
// of the whole update chain. It types the password once when the login panel waits, and when the
// vendor and group panel is up it reports what it sees and cancels. Every process of the chain
// appends its lines to the report file.
#include "app/DravokApplication.h"
#include "app/MainWindow.h"
#include "core/AppContext.h"
#include "core/Prompt.h"
#include "core/Translation.h"
#include "navigation/NavigationPanels.h"
#include "platform/Folders.h"
#include "splash/SplashForm.h"
#include "splash/SplashPanel.h"
#include "widgets/IdComboBox.h"

#include <QCoreApplication>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>

#include <fcntl.h>
#include <unistd.h>

namespace {

// One line per call, appended in one write, so the processes of the chain do not mix lines.
void Report(const QByteArray &line)
{
    const QByteArray path = qgetenv("DRAVOK_CHAIN_REPORT");
    const int fd = ::open(path.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    const QByteArray text = QByteArray::number(::getpid()) + ' ' + line + '\n';
    ssize_t ignored = ::write(fd, text.constData(), size_t(text.size()));
    (void)ignored;
    ::close(fd);
}

QByteArray Flag(bool value)
{
    return value ? "1" : "0";
}

} // namespace

int main(int argc, char **argv)
{
    TDravokApplication app(argc, argv);
    InitTranslation();
    // Messages are reported and answered No (or OK), never shown.
    SetPromptHandler([](TPromptKind, const QString &text, TPromptButtons buttons) {
        Report("message " + text.toUtf8());
        return buttons == TPromptButtons::YesNo ? TPromptResult::No : TPromptResult::Ok;
    });

    TMainWindow mainForm;
    TNavigationPanels navigationForm;
    // The countdowns of the update panel in short slices; their order stays.
    mainForm.seams().splashTiming.sliceMs = 1;
    mainForm.seams().onSplashShown = [&mainForm](TSplashForm &splash) {
        const TAppContext &ctx = AppContext();
        auto shown = [&splash](const char *panel) {
            return splash.findChild<TSplashPanel *>(QLatin1String(panel))->isVisible();
        };
        if (shown("LoginPanel")) {
            Report("typed");
            splash.findChild<TIdComboBox *>(QStringLiteral("LoginComboBox"))
                ->setEditText(QStringLiteral("mechanic"));
            splash.findChild<QLineEdit *>(QStringLiteral("PasswordEdit"))
                ->setText(QString::fromUtf8(qgetenv("DRAVOK_CHAIN_PASSWORD")));
            // An executable update does not come back.
            splash.findChild<QPushButton *>(QStringLiteral("LoginOKButton"))->click();
        }
        const int vendors
            = splash.findChild<TIdComboBox *>(QStringLiteral("VendorComboBox"))->count();
        Report("panels login=" + Flag(shown("LoginPanel")) + " update=" + Flag(shown("UpdatePanel"))
               + " group=" + Flag(shown("GroupSelectPanel"))
               + " vendors=" + QByteArray::number(vendors) + " login=" + ctx.CurrentLogin.toUtf8()
               + " online=" + Flag(ctx.OnlineSession));
        splash.SetSplashChoice(kSplashCancel);
        (void)mainForm;
    };
    mainForm.FormCreate();
    Report("start mode=" + QByteArray::number(int(AppContext().StartMode))
           + " arguments=" + QByteArray::number(QCoreApplication::arguments().size() - 1)
           + " exe=" + QFile::encodeName(ExecutableFileName()));
    mainForm.NavigationFormCreate(&navigationForm);
    Report("end");
    return 0;
}
