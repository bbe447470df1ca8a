/*
 * Routes dialogs, beeps and input boxes to one installed implementation, or to standard error
 * while there is none. The short forms build a request and go through Messages(), which in debug
 * builds first checks the calling thread. SetUserMessages records its caller as the owner, so it
 * has to run on the thread that shows the dialogs.
 */
#include "shared/user_messages.h"

#include <atomic>
#include <cstdlib>
#include <iostream>
#include <thread>

#include "shared/ansi_codec.h"

namespace kv {
namespace {

class StandardErrorMessages final : public UserMessages {
 public:
  MessageButton Show(const MessageRequest& request) override {
    std::cerr << AnsiToUtf8(request.text) << '\n';
    return request.defaultButton;
  }
  void Beep() override {}
};

StandardErrorMessages& FallbackMessages() {
  static StandardErrorMessages fallback;
  return fallback;
}

UserMessages* installedMessages = nullptr;
// The thread that installed the implementation: the GUI thread. A dialog
// asked for from any other thread would open a window outside the GUI's
// event loop (Qt forbids it) or, in tests, race on the script.
std::atomic<std::thread::id> owner{};

void CheckOnOwnerThread() {
#ifndef NDEBUG
  const std::thread::id expected = owner.load();
  // A default-made id stands for no thread: until the first SetUserMessages, any thread may ask.
  if (expected == std::thread::id{} || expected == std::this_thread::get_id()) return;
  std::cerr << "A message dialog was asked for off the GUI thread; work off that thread must return its "
               "message for the GUI thread to show.\n";
  std::abort();
#endif
}

}  // namespace

UserMessages& Messages() {
  CheckOnOwnerThread();
  return installedMessages ? *installedMessages : FallbackMessages();
}

// Passing nullptr also makes the caller the owner, so the thread check stays on with the fallback.
void SetUserMessages(UserMessages* messages) {
  installedMessages = messages;
  owner.store(std::this_thread::get_id());
}

void ShowErrorMessage(const std::string& text) {
  Messages().Show({MessageKind::Error, text, {MessageButton::Ok}, {}, MessageButton::Ok});
}

void ShowWarningMessage(const std::string& text) {
  Messages().Show({MessageKind::Warning, text, {MessageButton::Ok}, {}, MessageButton::Ok});
}

void ShowInformationMessage(const std::string& text) {
  Messages().Show({MessageKind::Information, text, {MessageButton::Ok}, {}, MessageButton::Ok});
}

// Any answer but Yes counts as no. The fallback returns the default button, so there an unchanged
// default means true.
bool AskYesNo(const std::string& text, MessageButton defaultButton) {
  return Messages().Show(
             {MessageKind::Confirmation, text, {MessageButton::Yes, MessageButton::No}, {}, defaultButton}) ==
         MessageButton::Yes;
}

MessageButton AskYesNoCancel(const std::string& text, MessageButton defaultButton) {
  return Messages().Show({MessageKind::Confirmation,
                          text,
                          {MessageButton::Yes, MessageButton::No, MessageButton::Cancel},
                          {},
                          defaultButton});
}

void BeepOnce() { Messages().Beep(); }

// With the fallback this returns false and leaves text as it was, since StandardErrorMessages
// inherits the cancelling form.
bool InputQuery(const std::string& caption, const std::string& prompt, std::string& text) {
  return Messages().InputQuery({caption, prompt}, text);
}

}  // namespace kv
