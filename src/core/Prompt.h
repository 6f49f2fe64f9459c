// ShowMessage, SetPromptHandler: the prompt seam through which logic below the windows talks
// to the user.
#pragma once

#include <QString>
#include <functional>

// The one way logic below the windows shows a message or asks a question. The application
// connects real message boxes; tests record what was shown and preset the answer.
enum class TPromptKind { Error, Warning, Information, Confirmation };
enum class TPromptButtons { Ok, YesNo };
enum class TPromptResult { Ok, Yes, No };

using TPromptHandler = std::function<TPromptResult(TPromptKind, const QString &, TPromptButtons)>;

TPromptResult ShowMessage(TPromptKind kind, const QString &text,
                          TPromptButtons buttons = TPromptButtons::Ok);

// Installs a handler and returns the one it replaces; an empty handler restores the default,
// which writes the text to standard error and answers OK or No.
TPromptHandler SetPromptHandler(TPromptHandler handler);
