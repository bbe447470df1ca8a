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

// An input box: a caption, a prompt and one line of text.
struct InputRequest {
  std::string caption;
  std::string prompt;
};

class UserMessages {
 public:
  virtual ~UserMessages() = default;
  virtual MessageButton Show(const MessageRequest& request) = 0;
  virtual void Beep() = 0;
  // Shows text in an input box: true with the text as the user left it on
  // OK, false on Cancel. An implementation without input boxes cancels.
  virtual bool InputQuery(const InputRequest& request, std::string& text) {
    (void)request;
    (void)text;
    return false;
  }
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
bool InputQuery(const std::string& caption, const std::string& prompt, std::string& text);

}  // namespace kv
