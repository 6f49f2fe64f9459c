// TPromptRecorder: records what the prompt seam shows in a test and gives preset answers.
#pragma once

#include "core/Prompt.h"

#include <QList>
#include <QString>
#include <deque>

// Records every message shown through the prompt seam while it lives, and answers with the
// preset replies in order (OK, or No for questions, when none is left).
class TPromptRecorder
{
public:
    struct Shown
    {
        TPromptKind kind;
        QString text;
        TPromptButtons buttons;
    };

    TPromptRecorder();
    ~TPromptRecorder();
    TPromptRecorder(const TPromptRecorder &) = delete;
    TPromptRecorder &operator=(const TPromptRecorder &) = delete;

    void answerNext(TPromptResult result) { m_answers.push_back(result); }
    const QList<Shown> &shown() const { return m_shown; }
    int count() const { return int(m_shown.size()); }
    QString lastText() const { return m_shown.isEmpty() ? QString() : m_shown.last().text; }
    void clear() { m_shown.clear(); }

private:
    QList<Shown> m_shown;
    std::deque<TPromptResult> m_answers;
    TPromptHandler m_previous;
};
