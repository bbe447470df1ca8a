/*
 * Shows message and input requests as modal Qt boxes and turns the outcome back into the caller's
 * terms. Show and InputQuery both take their owner from MessageParent and use the program title
 * when a request has no caption. Text is converted from Windows-1252 for display, and typed text
 * is converted back.
 */
#include "shared/forms/qt_user_messages.h"

#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <map>

#include "shared/forms/breakable_text.h"
#include "shared/forms/qt_text.h"

namespace kv {
namespace {

// Chooses only the Qt button to display. Show answers with the request's own value, so All stays
// All although it shares a Qt button with YesToAll.
QMessageBox::StandardButton ToStandard(MessageButton b) {
  switch (b) {
    case MessageButton::Ok:
      return QMessageBox::Ok;
    case MessageButton::Cancel:
      return QMessageBox::Cancel;
    case MessageButton::Yes:
      return QMessageBox::Yes;
    case MessageButton::No:
      return QMessageBox::No;
    case MessageButton::Abort:
      return QMessageBox::Abort;
    case MessageButton::Retry:
      return QMessageBox::Retry;
    case MessageButton::Ignore:
      return QMessageBox::Ignore;
    case MessageButton::All:
      return QMessageBox::YesToAll;
    case MessageButton::YesToAll:
      return QMessageBox::YesToAll;
    case MessageButton::NoToAll:
      return QMessageBox::NoToAll;
  }
  return QMessageBox::Ok;
}

QMessageBox::Icon ToIcon(MessageKind kind) {
  switch (kind) {
    case MessageKind::Error:
      return QMessageBox::Critical;
    case MessageKind::Warning:
      return QMessageBox::Warning;
    case MessageKind::Information:
      return QMessageBox::Information;
    case MessageKind::Confirmation:
      return QMessageBox::Question;
  }
  return QMessageBox::Information;
}

}  // namespace

// The window the user works in: an open dialog before the window under it,
// so that a message never opens underneath the dialog it is about.
QWidget* QtUserMessages::MessageParent() const {
  if (QWidget* modal = QApplication::activeModalWidget()) return modal;
  if (QWidget* active = QApplication::activeWindow()) return active;
  // A hidden or minimized main window is passed over, and the box then opens without a parent.
  if (mainWindow_ && mainWindow_->isVisible() && !mainWindow_->isMinimized()) return mainWindow_;
  return nullptr;
}

MessageButton QtUserMessages::Show(const MessageRequest& request) {
  // Long names get places to break (breakable_text.h), or the box would
  // widen past the screen and cut them off.
  QMessageBox box(ToIcon(request.kind),
                  request.caption.empty() ? programTitle_ : AnsiToQString(request.caption),
                  WithBreaksInLongRuns(AnsiToQString(request.text)), QMessageBox::NoButton, MessageParent());
  std::map<QAbstractButton*, MessageButton> answers;
  for (MessageButton b : request.buttons) {
    QAbstractButton* button = box.addButton(ToStandard(b));
    answers[button] = b;
    if (b == request.defaultButton) box.setDefaultButton(qobject_cast<QPushButton*>(button));
  }
  // Esc answers Cancel, else No, else the only button there is.
  for (MessageButton escape : {MessageButton::Cancel, MessageButton::No}) {
    // The escapeButton() test keeps the first button found: with Yes, No and Cancel, the Cancel
    // round sets it and the No round changes nothing.
    for (const auto& [button, answer] : answers)
      if (answer == escape && !box.escapeButton()) box.setEscapeButton(button);
  }
  if (!box.escapeButton() && answers.size() == 1) box.setEscapeButton(answers.begin()->first);
  box.exec();
  const auto found = answers.find(box.clickedButton());
  if (found != answers.end()) return found->second;
  // A request without buttons leaves the map empty; QMessageBox then supplies its own OK button,
  // whose click finds no entry, and Ok is returned. Otherwise an unmatched close counts as the
  // last button requested.
  return request.buttons.empty() ? MessageButton::Ok : request.buttons.back();
}

void QtUserMessages::Beep() { QApplication::beep(); }

// The caller's text is both the starting value and the result, and a cancelled box leaves it
// untouched.
bool QtUserMessages::InputQuery(const InputRequest& request, std::string& text) {
  QInputDialog box(MessageParent());
  box.setWindowTitle(request.caption.empty() ? programTitle_ : AnsiToQString(request.caption));
  box.setLabelText(AnsiToQString(request.prompt));
  box.setTextValue(AnsiToQString(text));
  if (box.exec() != QDialog::Accepted) return false;
  text = QStringToAnsi(box.textValue());
  return true;
}

}  // namespace kv
