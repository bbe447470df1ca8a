#pragma once
// Every message dialog and beep of the system goes through this interface.
// The program installs the Qt form of it; tests install a scripted one that
// records each text and answers as the test says. Texts are Windows-1252.
#include <string>
#include <vector>

namespace kv {

enum class MessageKind { Error, Warning, Information, Confirmation };
enum class MessageButton { Ok, Cancel, Yes, No, Abort, Retry, Ignore, All, YesToAll, NoToAll };

struct MessageRequest {
  MessageKind kind = MessageKind::Information;
  std::string text;
  std::vector<MessageButton> buttons{MessageButton::Ok};
  std::string caption;  // empty: the program's title
  MessageButton defaultButton = MessageButton::Ok;
};

class UserMessages {
 public:
  virtual ~UserMessages() = default;
  virtual MessageButton Show(const MessageRequest& request) = 0;
  virtual void Beep() = 0;
};

// The installed implementation. Until one is installed, messages go to
// standard error and are answered with their default button.
UserMessages& Messages();
// Installs an implementation (not owned); nullptr restores the default.
void SetUserMessages(UserMessages* messages);

// Short forms for the dialogs the system uses most.
void ShowErrorMessage(const std::string& text);
void ShowWarningMessage(const std::string& text);
void ShowInformationMessage(const std::string& text);
bool AskYesNo(const std::string& text, MessageButton defaultButton = MessageButton::Yes);
MessageButton AskYesNoCancel(const std::string& text, MessageButton defaultButton = MessageButton::Yes);
void BeepOnce();

}  // namespace kv
