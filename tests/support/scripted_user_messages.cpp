#include "support/scripted_user_messages.h"

#include "shared/ansi_codec.h"

namespace kv::test {
namespace {

// Installed between tests: any dialog here is one no test scripted.
class FailingUserMessages final : public UserMessages {
 public:
  MessageButton Show(const MessageRequest& request) override {
    ADD_FAILURE() << "Unexpected message dialog: " << AnsiToUtf8(request.text);
    return request.defaultButton;
  }
  void Beep() override {}
  bool InputQuery(const InputRequest& request, std::string&) override {
    ADD_FAILURE() << "Unexpected input box: " << AnsiToUtf8(request.prompt);
    return false;
  }
};

FailingUserMessages failing;

}  // namespace

ScriptedUserMessages::ScriptedUserMessages() : previous_(&Messages()) { SetUserMessages(this); }

// Answers still queued fail the test too, since a dialog it counted on never came.
ScriptedUserMessages::~ScriptedUserMessages() {
  SetUserMessages(previous_ == this ? nullptr : previous_);
  if (!answers_.empty()) ADD_FAILURE() << answers_.size() << " scripted answer(s) were never used";
  if (!inputAnswers_.empty()) ADD_FAILURE() << inputAnswers_.size() << " scripted input(s) were never used";
}

ScriptedUserMessages& ScriptedUserMessages::Answer(MessageButton button) {
  answers_.push_back(button);
  return *this;
}

ScriptedUserMessages& ScriptedUserMessages::AnswerInput(std::string text) {
  inputAnswers_.emplace_back(std::move(text));
  return *this;
}

ScriptedUserMessages& ScriptedUserMessages::CancelInput() {
  inputAnswers_.emplace_back(std::nullopt);
  return *this;
}

bool ScriptedUserMessages::InputQuery(const InputRequest& request, std::string& text) {
  // Recorded before the answer overwrites text, so the entry keeps the starting text; a cancel
  // leaves text as it was.
  inputsShown_.emplace_back(request, text);
  if (inputAnswers_.empty()) {
    ADD_FAILURE() << "No scripted answer for the input box: " << AnsiToUtf8(request.prompt);
    return false;
  }
  const std::optional<std::string> answer = inputAnswers_.front();
  inputAnswers_.pop_front();
  if (!answer) return false;
  text = *answer;
  return true;
}

ScriptedUserMessages& ScriptedUserMessages::AnswerAllWithDefault() {
  answerAll_ = true;
  return *this;
}

MessageButton ScriptedUserMessages::Show(const MessageRequest& request) {
  shown_.push_back(request);
  // Queued answers come first, even for a box with one button: after Answer(a) and
  // AnswerAllWithDefault(), the first dialog gets a and the second its default. The button is not
  // checked against request.buttons.
  if (!answers_.empty()) {
    const MessageButton answer = answers_.front();
    answers_.pop_front();
    return answer;
  }
  if (answerAll_) return request.defaultButton;
  if (request.buttons.size() == 1) return request.buttons.front();  // a plain OK box
  ADD_FAILURE() << "No scripted answer for the dialog: " << AnsiToUtf8(request.text);
  return request.defaultButton;
}

std::vector<std::string> ScriptedUserMessages::Texts() const {
  std::vector<std::string> texts;
  for (const auto& r : shown_) texts.push_back(r.text);
  return texts;
}

void UnexpectedMessageGuard::OnTestStart(const ::testing::TestInfo&) { SetUserMessages(&failing); }
void UnexpectedMessageGuard::OnTestEnd(const ::testing::TestInfo&) { SetUserMessages(&failing); }

}  // namespace kv::test
