#include "shared/user_messages.h"

#include <iostream>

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

UserMessages* installed = nullptr;

}  // namespace

UserMessages& Messages() { return installed ? *installed : FallbackMessages(); }

void SetUserMessages(UserMessages* messages) { installed = messages; }

void ShowErrorMessage(const std::string& text) {
  Messages().Show({MessageKind::Error, text, {MessageButton::Ok}, {}, MessageButton::Ok});
}

void ShowWarningMessage(const std::string& text) {
  Messages().Show({MessageKind::Warning, text, {MessageButton::Ok}, {}, MessageButton::Ok});
}

void ShowInformationMessage(const std::string& text) {
  Messages().Show({MessageKind::Information, text, {MessageButton::Ok}, {}, MessageButton::Ok});
}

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

bool InputQuery(const std::string& caption, const std::string& prompt, std::string& text) {
  return Messages().InputQuery({caption, prompt}, text);
}

}  // namespace kv
