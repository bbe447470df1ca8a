#pragma once
// The message dialogs as the user sees them: QMessageBox and the desktop beep.
#include <QPointer>
#include <QString>
#include <QWidget>

#include "shared/user_messages.h"

namespace kv {

class QtUserMessages final : public UserMessages {
 public:
  explicit QtUserMessages(QString programTitle) : programTitle_(std::move(programTitle)) {}
  MessageButton Show(const MessageRequest& request) override;
  void Beep() override;
  bool InputQuery(const InputRequest& request, std::string& text) override;

  // The program's main window, which owns a message when no other window
  // does: between a dialog closing and the window manager activating the
  // window under it, no window is active, and a message without an owner
  // would open in the middle of the screen.
  void SetMainWindow(QWidget* window) { mainWindow_ = window; }

 private:
  QWidget* MessageParent() const;

  QString programTitle_;
  QPointer<QWidget> mainWindow_;
};

}  // namespace kv
