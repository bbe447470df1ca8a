/*
 * Shows a Yes/No confirmation with the given default button, repeating it for any other answer,
 * and returns true for Yes.
 */
#include "shared/ask_until_answered.h"

namespace kv {

bool AskUntilYesOrNo(const std::string& question, MessageButton defaultButton) {
  MessageButton answer;
  do {
    answer = Messages().Show(
        {MessageKind::Confirmation, question, {MessageButton::Yes, MessageButton::No}, {}, defaultButton});
  } while (answer != MessageButton::Yes && answer != MessageButton::No);
  return answer == MessageButton::Yes;
}

}  // namespace kv
