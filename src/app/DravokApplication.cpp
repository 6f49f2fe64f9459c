// TDravokApplication and InstallMessageBoxPrompt: the error box for uncaught errors and the
// message boxes of the prompts.
#include "app/DravokApplication.h"

#include "core/Exceptions.h"
#include "core/Prompt.h"
#include "core/Translation.h"

#include <QIcon>
#include <QMessageBox>
#include <QPixmap>
#include <new>

// Keeps errors that no handler took from leaving the event loop or the program's body, and shows
// them and the prompts in message boxes. Both notify and RunGuarded catch everything, let
// CurrentErrorText turn the active exception into text and pass it to ShowUncaughtError. The
// prompt handler is separate and has to be installed before prompts can reach these boxes.
TDravokApplication::TDravokApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
    InstallApplicationIcon();
}

void InstallApplicationIcon()
{
    // The window list, the task bar and the About window show it.
    const QPixmap icon(QStringLiteral(":/icons/APPICON.png"));
    if (!icon.isNull())
        QApplication::setWindowIcon(QIcon(icon));
}

bool TDravokApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ShowUncaughtError(CurrentErrorText());
    }
    // After an error the event counts as not handled, and the event loop goes on with the next
    // one.
    return false;
}

QString CurrentErrorText()
{
    try {
        // Rethrows the active exception to sort it by type; called outside a catch block, this
        // would end the process. std::bad_alloc derives from std::exception, so its handler must
        // stay ahead of the general one.
        throw;
    } catch (const EComCodeException &e) {
        return e.message();
    } catch (const std::bad_alloc &) {
        return _("Out of memory.");
    } catch (const std::exception &e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        return _("Unknown error.");
    }
}

// The error box is a widget, so the application object must still exist when body throws; one
// local to body would already be gone after unwinding.
int RunGuarded(const std::function<int()> &body)
{
    try {
        return body();
    } catch (...) {
        TDravokApplication::ShowUncaughtError(CurrentErrorText());
    }
    return 1;
}

void TDravokApplication::ShowUncaughtError(const QString &message)
{
    // Without an active window the parent is null and the box stands on its own.
    QMessageBox box(QMessageBox::Critical, QApplication::applicationDisplayName(), message,
                    QMessageBox::Ok, QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void InstallMessageBoxPrompt()
{
    SetPromptHandler([](TPromptKind kind, const QString &text, TPromptButtons buttons) {
        QMessageBox::Icon icon = QMessageBox::Information;
        switch (kind) {
        case TPromptKind::Error:
            icon = QMessageBox::Critical;
            break;
        case TPromptKind::Warning:
            icon = QMessageBox::Warning;
            break;
        case TPromptKind::Information:
            icon = QMessageBox::Information;
            break;
        case TPromptKind::Confirmation:
            icon = QMessageBox::Question;
            break;
        }
        QMessageBox box(icon, QApplication::applicationDisplayName(), text,
                        buttons == TPromptButtons::YesNo ? QMessageBox::Yes | QMessageBox::No
                                                         : QMessageBox::Ok,
                        QApplication::activeWindow());
        // Texts may come from the server; they are shown as they are, never as markup.
        box.setTextFormat(Qt::PlainText);
        const int pressed = box.exec();
        // Whatever is not Yes counts as No, so closing the box never confirms a question.
        if (buttons == TPromptButtons::YesNo)
            return pressed == QMessageBox::Yes ? TPromptResult::Yes : TPromptResult::No;
        return TPromptResult::Ok;
    });
}
