#pragma once
// Named widgets as the main program's dialogs lay them out.
#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QWidget>

namespace kv {

// A button that Enter in another field does not press.
inline QPushButton* Button(QWidget* parent, const char* name, const QString& caption) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setAutoDefault(false);
  return button;
}

// Plain text that wraps.
inline QLabel* Text(const char* name, const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setWordWrap(true);
  label->setTextFormat(Qt::PlainText);
  return label;
}

}  // namespace kv
