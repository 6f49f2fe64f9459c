#include "DravokApplication.h"

#include "Exceptions.h"
#include "Prompt.h"
#include "Translation.h"

#include <QMessageBox>

TDravokApplication::TDravokApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
}

bool TDravokApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const EComCodeException &e) {
        ShowUncaughtError(e.message());
    } catch (const std::exception &e) {
        ShowUncaughtError(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        ShowUncaughtError(QStringLiteral("Unknown error."));
    }
    return false;
}

void TDravokApplication::ShowUncaughtError(const QString &message)
{
    QMessageBox::critical(QApplication::activeWindow(), QApplication::applicationDisplayName(),
                          message);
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
        const int pressed = box.exec();
        if (buttons == TPromptButtons::YesNo)
            return pressed == QMessageBox::Yes ? TPromptResult::Yes : TPromptResult::No;
        return TPromptResult::Ok;
    });
}
