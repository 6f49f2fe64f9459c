// update-child: runs one replacement or a whole data update in a process of its own, so that
// tests can kill it at a chosen moment (SIGKILL) or run it in a mount namespace with a small or
// read-only file system. What the update shows goes to standard output, one line each.
//
//   update-child [--pause-at PERCENT] copy SOURCE DESTINATION
//   update-child [--pause-at PERCENT] download URL DIGEST SIZE TARGET
//   update-child [--pause-at PERCENT] dataupdate SERVER_URL SESSION_ID PROGRAM_FOLDER
//
// With --pause-at, the child prints "paused" and waits to be killed once the progress bar has
// reached PERCENT of its maximum.
#include "core/AppContext.h"
#include "core/Prompt.h"
#include "server/ServerConnector.h"
#include "update/DataUpdate.h"
#include "update/FileRoutines.h"
#include "update/UpdatePanel.h"

#include <QCoreApplication>
#include <QThread>

#include <cstdio>
#include <unistd.h>

namespace {

void Say(const QString &line)
{
    std::fputs(line.toLocal8Bit().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

class TPrintingPanel : public TUpdatePanel
{
public:
    int pauseAt = -1;

    void ShowPanel() override { visible = true; }
    void HidePanel() override { visible = false; }
    bool PanelVisible() const override { return visible; }
    void HideLoginPanel() override { }
    void SetStatusText(const QString &text) override
    {
        status = text;
        Say(QStringLiteral("status ") + text);
    }
    void SetFileText(const QString &text) override { file = text; }
    QString StatusText() const override { return status; }
    QString FileText() const override { return file; }
    void SetProgress(int position, int maximum = 100) override
    {
        progress = position;
        if (pauseAt >= 0 && maximum > 0 && qint64(position) * 100 >= qint64(pauseAt) * maximum
            && position > 0) {
            Say(QStringLiteral("paused"));
            for (;;)
                ::pause();
        }
    }
    int Progress() const override { return progress; }
    void SetProgressText(const QString &text) override { progressText = text; }
    QString ProgressText() const override { return progressText; }
    void SetButtonCaption(TUpdateButton, const QString &) override { }
    QString ButtonCaption(TUpdateButton) const override { return {}; }
    void SetButtonDefault(TUpdateButton, int) override { }
    void EnableButton(TUpdateButton) override { }
    void DisableButton(TUpdateButton) override { }
    void ProcessMessages() override { QCoreApplication::processEvents(); }
    void Countdown(TUpdateButton, const QString &, unsigned) override { ClearRequests(); }
    void ShowUpdateError(const QString &text) override
    {
        Say(QStringLiteral("error ") + text);
        ClearRequests();
    }

private:
    bool visible = true;
    QString status, file, progressText;
    int progress = 0;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    TPrintingPanel panel;
    if (args.size() >= 2 && args.at(0) == QStringLiteral("--pause-at")) {
        panel.pauseAt = args.at(1).toInt();
        args = args.mid(2);
    }
    // Questions are answered No, so a mismatch ends the download.
    SetPromptHandler([](TPromptKind, const QString &text, TPromptButtons buttons) {
        Say(QStringLiteral("question ") + text);
        return buttons == TPromptButtons::YesNo ? TPromptResult::No : TPromptResult::Ok;
    });
    const QString mode = args.value(0);
    bool ok = false;
    if (mode == QStringLiteral("copy") && args.size() == 3) {
        ok = CopyWithProgress(panel, args.at(1), args.at(2));
    } else if (mode == QStringLiteral("download") && args.size() == 5) {
        TServerConnector connector;
        ok = DownloadFile(panel, connector, QStringLiteral("Downloading file."), args.at(4),
                          args.at(1).toUtf8(), args.at(2), args.at(3).toLongLong(), args.at(4));
    } else if (mode == QStringLiteral("dataupdate") && args.size() == 4) {
        TAppContext &context = AppContext();
        context.ServerUrl = args.at(1).toUtf8();
        context.SessionId = args.at(2).toUtf8();
        context.OnlineSession = true;
        context.InstallFolder = context.ProgramFolder = args.at(3);
        TServerConnector connector;
        TDataUpdateHooks hooks;
        hooks.EnsureSession = [](uint8_t) { return true; };
        hooks.UpdatesDisabled = true;
        try {
            ok = DataUpdate(panel, connector, hooks).end == TDataUpdateResult::Complete;
        } catch (const std::exception &error) {
            Say(QStringLiteral("raised ") + QString::fromLocal8Bit(error.what()));
        }
    } else {
        std::fprintf(stderr, "update-child: unknown arguments\n");
        return 2;
    }
    Say(ok ? QStringLiteral("done") : QStringLiteral("failed"));
    return ok ? 0 : 1;
}
