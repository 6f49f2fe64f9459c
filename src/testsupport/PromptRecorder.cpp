// TPromptRecorder: installs its handler for its life and puts the previous one back.
#include "testsupport/PromptRecorder.h"

TPromptRecorder::TPromptRecorder()
{
    m_previous
        = SetPromptHandler([this](TPromptKind kind, const QString &text, TPromptButtons buttons) {
              m_shown.append({kind, text, buttons});
              if (!m_answers.empty()) {
                  const TPromptResult answer = m_answers.front();
                  m_answers.pop_front();
                  return answer;
              }
              return buttons == TPromptButtons::YesNo ? TPromptResult::No : TPromptResult::Ok;
          });
}

TPromptRecorder::~TPromptRecorder()
{
    SetPromptHandler(std::move(m_previous));
}
