// TRecordingPanel: an update panel without a window that records what the steps show and can
// press the cancel button at a chosen moment.
#pragma once

#include "update/UpdatePanel.h"

#include <QCoreApplication>
#include <QStringList>
#include <functional>

// Keeps the latest value of what is shown for the getters, and lists of earlier values so that a
// test can check their order too. Changes of status, file text and visibility also become prefixed
// log lines, and the log is where an armed cancel fires, in the middle of the step that caused the
// line. Progress does not pass through the log; tests react to it through a hook.
class TRecordingPanel : public TUpdatePanel
{
public:
    void ShowPanel() override
    {
        visible = true;
        Log(QStringLiteral("show"));
    }
    void HidePanel() override
    {
        visible = false;
        Log(QStringLiteral("hide"));
    }
    bool PanelVisible() const override { return visible; }
    void HideLoginPanel() override { Log(QStringLiteral("hide login")); }

    // The text is stored and logged before the hook runs, so a hook that reads the panel sees the
    // new status, and an armed cancel has already fired.
    void SetStatusText(const QString &text) override
    {
        status = text;
        statuses << text;
        Log(QStringLiteral("status ") + text);
        if (onStatus)
            onStatus(text);
    }
    void SetFileText(const QString &text) override
    {
        file = text;
        Log(QStringLiteral("file ") + text);
    }
    QString StatusText() const override { return status; }
    QString FileText() const override { return file; }

    void SetProgress(int position, int maximum = 100) override
    {
        progress = position;
        progressMaximum = maximum;
        progressCalls << position;
        if (onProgress)
            onProgress(position, maximum);
    }
    int Progress() const override { return progress; }
    // Not logged, so an amount text can't trigger CancelWhen. Empty texts are recorded too, which
    // shows when the line was cleared.
    void SetProgressText(const QString &text) override
    {
        progressText = text;
        progressTexts << text;
    }
    QString ProgressText() const override { return progressText; }

    void SetButtonCaption(TUpdateButton button, const QString &caption) override
    {
        (button == TUpdateButton::Action ? actionCaption : cancelCaption) = caption;
    }
    QString ButtonCaption(TUpdateButton button) const override
    {
        return button == TUpdateButton::Action ? actionCaption : cancelCaption;
    }
    void SetButtonDefault(TUpdateButton button, int mark) override
    {
        (button == TUpdateButton::Action ? actionDefault : cancelDefault) = mark;
    }
    void EnableButton(TUpdateButton button) override
    {
        (button == TUpdateButton::Action ? actionEnabled : cancelEnabled) = true;
    }
    void DisableButton(TUpdateButton button) override
    {
        (button == TUpdateButton::Action ? actionEnabled : cancelEnabled) = false;
    }
    void ProcessMessages() override
    {
        ++processCalls;
        // Events queued in Qt are really delivered here, as they would be with a window.
        QCoreApplication::processEvents();
    }
    // No waiting: the countdown only shows its last caption.
    void Countdown(TUpdateButton caption, const QString &format, unsigned n) override
    {
        ClearRequests();
        SetButtonCaption(caption,
                         QString(format).replace(QStringLiteral("%u"), QStringLiteral("1")));
        countdowns << format;
    }
    void ShowUpdateError(const QString &text) override
    {
        // The error takes the place of the file text, so it also appears in the log as a "file "
        // line.
        SetFileText(text);
        errors << text;
        SetButtonDefault(TUpdateButton::Cancel, 1);
        Countdown(TUpdateButton::Cancel, QStringLiteral("Finish (%u)"), 5);
    }

    // Presses the cancel button the first time a log line starts with `prefix`.
    void CancelWhen(const QString &prefix) { cancelAt = prefix; }

    bool visible = true;
    QString status, file, progressText, actionCaption, cancelCaption;
    int progress = 0;
    int progressMaximum = 100;
    int actionDefault = 0, cancelDefault = 0;
    bool actionEnabled = true, cancelEnabled = true;
    int processCalls = 0;
    QStringList statuses, errors, countdowns, log, progressTexts;
    QList<int> progressCalls;
    std::function<void(int, int)> onProgress;
    std::function<void(const QString &)> onStatus;
    // Empty means that no cancel is armed.
    QString cancelAt;

private:
    // The prefix is cleared before the flag is set, so one CancelWhen fires once. "status Down"
    // would match the line "status Downloading file.".
    void Log(const QString &line)
    {
        log << line;
        if (!cancelAt.isEmpty() && line.startsWith(cancelAt)) {
            cancelAt.clear();
            AppContext().UpdateCancelRequested = 1;
        }
    }
};
