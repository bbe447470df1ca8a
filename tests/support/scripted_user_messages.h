#pragma once
// Message dialogs in tests: each one is recorded, and answered from a script
// the test set up. A dialog the test did not expect fails the test.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "shared/user_messages.h"

namespace kv::test {

class ScriptedUserMessages final : public UserMessages {
 public:
  // Installs itself for the lifetime of the object.
  ScriptedUserMessages();
  ~ScriptedUserMessages() override;

  // The next dialog is answered with this button.
  ScriptedUserMessages& Answer(MessageButton button);
  // The next input box is answered with OK and this text, or with Cancel.
  ScriptedUserMessages& AnswerInput(std::string text);
  ScriptedUserMessages& CancelInput();
  // Every dialog is answered with its default button, and none is unexpected.
  ScriptedUserMessages& AnswerAllWithDefault();

  MessageButton Show(const MessageRequest& request) override;
  void Beep() override { ++beeps_; }
  bool InputQuery(const InputRequest& request, std::string& text) override;

  const std::vector<MessageRequest>& Shown() const { return shown_; }
  // The input boxes shown, each with the text it started with.
  const std::vector<std::pair<InputRequest, std::string>>& InputsShown() const { return inputsShown_; }
  std::vector<std::string> Texts() const;
  int Beeps() const { return beeps_; }
  void Clear() {
    shown_.clear();
    beeps_ = 0;
  }

 private:
  UserMessages* previous_ = nullptr;
  std::deque<MessageButton> answers_;
  std::deque<std::optional<std::string>> inputAnswers_;
  std::vector<std::pair<InputRequest, std::string>> inputsShown_;
  bool answerAll_ = false;
  std::vector<MessageRequest> shown_;
  int beeps_ = 0;
};

// Fails any test during which a dialog reached the default (unscripted)
// implementation.
class UnexpectedMessageGuard : public ::testing::EmptyTestEventListener {
 public:
  void OnTestStart(const ::testing::TestInfo&) override;
  void OnTestEnd(const ::testing::TestInfo&) override;
};

}  // namespace kv::test
