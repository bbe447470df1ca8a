/*
 * Builds widgets for dialogs and can give a control an event filter that turns Enter into a focus
 * move. What is created here gets a Qt parent that deletes it, so the returned pointers and
 * reference parameters carry no ownership.
 */
#include "main/conversion_form_parts.h"

#include <QEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

namespace kv {
namespace {

class EnterMovesFocus final : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
    auto* control = qobject_cast<QWidget*>(watched);
    if (!control) return false;
    // Tested as a bit, because Enter on the keypad brings a modifier of its own. The focus chain
    // is a ring, so when nothing else can take the focus, the loop below comes back to the control
    // and stops there.
    QWidget* next = (key->modifiers() & Qt::ShiftModifier) ? control->previousInFocusChain()
                                                           : control->nextInFocusChain();
    // Skip what cannot take the focus (labels, group boxes).
    while (next && next != control &&
           !(next->isEnabled() && next->isVisible() && (next->focusPolicy() & Qt::TabFocus))) {
      next = (key->modifiers() & Qt::ShiftModifier) ? next->previousInFocusChain() : next->nextInFocusChain();
    }
    if (next) next->setFocus(Qt::TabFocusReason);
    // Consuming the key press keeps it from the dialog, which would press its default button.
    return true;
  }
};

}  // namespace

QLabel* WrappedLabel(const char* name, const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setWordWrap(true);
  // Plain text shows characters such as < as they are instead of reading them as markup.
  label->setTextFormat(Qt::PlainText);
  return label;
}

QGroupBox* ConversionScopeGroup(QWidget* parent, QLabel*& description, QRadioButton*& limitToSelection,
                                QRadioButton*& broadenToAll) {
  auto* group = new QGroupBox(QStringLiteral("Conversion Scope"), parent);
  group->setObjectName(QStringLiteral("grpbxConversionScope"));
  description = WrappedLabel("lblConversionScopeDescription", QString(), group);
  // Neither button is checked here. Sharing the group as parent makes them exclude each other.
  limitToSelection =
      new QRadioButton(QStringLiteral("Limit conversion scope to just the selected items"), group);
  limitToSelection->setObjectName(QStringLiteral("rbLimitScopeToJustSelectedItems"));
  broadenToAll = new QRadioButton(
      QStringLiteral("Broaden the conversion scope to include all items regardless of selection"), group);
  broadenToAll->setObjectName(QStringLiteral("rbBroadenScopeToAllItems"));
  auto* layout = new QVBoxLayout(group);
  layout->addWidget(description);
  layout->addWidget(limitToSelection);
  layout->addWidget(broadenToAll);
  return group;
}

void MakeEnterMoveFocus(QWidget* control) { control->installEventFilter(new EnterMovesFocus(control)); }

}  // namespace kv
