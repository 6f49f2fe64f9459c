// ShowMessage, SetPromptHandler: the installed prompt handler, or standard error by default.
#include "core/Prompt.h"

#include <cstdio>

namespace {

// Routes messages to one process-wide handler slot, which starts empty. ShowMessage calls the
// handler in the slot, or DefaultPrompt while it is empty, and SetPromptHandler swaps the slot's
// content and hands back the old one so that a caller can put it back later.
TPromptResult DefaultPrompt(TPromptKind kind, const QString &text, TPromptButtons buttons)
{
    // Indexed by TPromptKind, so the order must follow the enum.
    static const char *const kinds[] = {"Error", "Warning", "Information", "Question"};
    std::fprintf(stderr, "%s: %s\n", kinds[static_cast<int>(kind)], text.toLocal8Bit().constData());
    return buttons == TPromptButtons::YesNo ? TPromptResult::No : TPromptResult::Ok;
}

TPromptHandler &CurrentHandler()
{
    static TPromptHandler handler;
    return handler;
}

} // namespace

TPromptResult ShowMessage(TPromptKind kind, const QString &text, TPromptButtons buttons)
{
    const TPromptHandler &handler = CurrentHandler();
    return handler ? handler(kind, text, buttons) : DefaultPrompt(kind, text, buttons);
}

TPromptHandler SetPromptHandler(TPromptHandler handler)
{
    TPromptHandler previous = std::move(CurrentHandler());
    CurrentHandler() = std::move(handler);
    return previous;
}
