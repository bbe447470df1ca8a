#pragma once
// Named buttons as the nesting dialogs lay them out.
#include <QPushButton>
#include <QString>
#include <QWidget>

namespace kv {

// A button that Enter in another field does not press.
inline QPushButton* Button(const char* name, const QString& caption, QWidget* parent) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setAutoDefault(false);
  return button;
}

}  // namespace kv
