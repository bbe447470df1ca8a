/*
 * Turns function keys into typed text by an event filter on the control. A key press is looked up
 * in FunctionKeyText with its modifiers, and the text found is sent to the control as single key
 * presses. A key with no text goes on to the control unchanged.
 */
#include "store/forms/function_key_typing.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QObject>
#include <QWidget>

#include "shared/forms/qt_text.h"

namespace kv {
namespace {

class FunctionKeyFilter final : public QObject {
 public:
  FunctionKeyFilter(QObject* parent, AltTextsSource texts) : QObject(parent), texts_(std::move(texts)) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    // A shortcut of the window must not take the key first.
    if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
      auto* key = static_cast<QKeyEvent*>(event);
      auto* control = qobject_cast<QWidget*>(watched);
      if (control && FunctionKeyNumber(*key) != 0) {
        if (event->type() == QEvent::ShortcutOverride) {
          // Accepting the override makes Qt deliver the key as an ordinary key press, which the
          // filter then handles, instead of triggering a shortcut. Returning false lets the
          // control see the override too.
          if (Claims(*key)) event->accept();
          return false;
        }
        if (InsertFunctionKeyText(control, *key, texts_())) return true;
      }
    }
    return false;
  }

 private:
  static int FunctionKeyNumber(const QKeyEvent& key) {
    const int k = key.key();
    // Gives 1 for F1 up to 12 for F12, and 0 for any other key.
    return k >= Qt::Key_F1 && k <= Qt::Key_F12 ? k - Qt::Key_F1 + 1 : 0;
  }
  bool Claims(const QKeyEvent& key) const {
    const Qt::KeyboardModifiers m = key.modifiers();
    return FunctionKeyText(FunctionKeyNumber(key), m & Qt::ShiftModifier, m & Qt::ControlModifier,
                           m & Qt::AltModifier, texts_())
        .has_value();
  }
  AltTextsSource texts_;
};

}  // namespace

bool InsertFunctionKeyText(QWidget* control, const QKeyEvent& key, const TAltFunctionKeyTexts& altTexts) {
  const int k = key.key();
  if (k < Qt::Key_F1 || k > Qt::Key_F12) return false;
  const Qt::KeyboardModifiers m = key.modifiers();
  const auto text = FunctionKeyText(k - Qt::Key_F1 + 1, m & Qt::ShiftModifier, m & Qt::ControlModifier,
                                    m & Qt::AltModifier, altTexts);
  if (!text) return false;
  TypeTextIntoControl(control, *text);
  return true;
}

void TypeTextIntoControl(QWidget* control, const std::string& text) {
  for (char c : text) {
    // Windows-1252 holds one character per byte, so each byte can be converted alone.
    const QString typed = AnsiToQString(std::string_view(&c, 1));
    // The press carries key code 0, so the filter, which sees it as well, lets it through rather
    // than expanding it again.
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, typed);
    QCoreApplication::sendEvent(control, &press);
  }
}

void InstallFunctionKeyTyping(QWidget* control, AltTextsSource altTexts) {
  // The control is the filter's parent and deletes it. Installing twice would add a second filter.
  control->installEventFilter(new FunctionKeyFilter(control, std::move(altTexts)));
}

}  // namespace kv
