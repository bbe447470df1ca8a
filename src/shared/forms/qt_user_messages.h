#pragma once
// The message dialogs as the user sees them: QMessageBox and the desktop beep.
#include <QString>

#include "shared/user_messages.h"

namespace kv {

class QtUserMessages final : public UserMessages {
 public:
  explicit QtUserMessages(QString programTitle) : programTitle_(std::move(programTitle)) {}
  MessageButton Show(const MessageRequest& request) override;
  void Beep() override;
  bool InputQuery(const InputRequest& request, std::string& text) override;

 private:
  QString programTitle_;
};

}  // namespace kv
