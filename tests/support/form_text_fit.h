#pragma once
// The check that every label and button of a form shows its whole text:
// each form's walk shows the form offscreen at the default font and at a
// larger one and asks this.
#include <QAbstractButton>
#include <QFontMetrics>
#include <QLabel>
#include <QWidget>
#include <string>

namespace kv::test {

// What does not fit, one line per widget; empty when everything fits.
inline std::string TextThatDoesNotFit(QWidget* form) {
  std::string faults;
  const auto fault = [&](QWidget* widget, const QString& text, QSize need) {
    faults += form->objectName().toStdString() + "/" + widget->objectName().toStdString() + " \"" +
              text.left(40).toStdString() + "\" needs " + std::to_string(need.width()) + "x" +
              std::to_string(need.height()) + ", has " + std::to_string(widget->width()) + "x" +
              std::to_string(widget->height()) + "\n";
  };
  for (QLabel* label : form->findChildren<QLabel*>()) {
    if (!label->isVisibleTo(form) || label->text().isEmpty()) continue;
    if (label->wordWrap()) {
      const int need = label->heightForWidth(label->width());
      if (need > label->height()) fault(label, label->text(), QSize(label->width(), need));
    } else {
      const QSize need = label->sizeHint();
      if (need.width() > label->width() || need.height() > label->height()) fault(label, label->text(), need);
    }
  }
  for (QAbstractButton* button : form->findChildren<QAbstractButton*>()) {
    if (!button->isVisibleTo(form) || button->text().isEmpty()) continue;
    const QFontMetrics metrics = button->fontMetrics();
    const QSize text = metrics.size(Qt::TextShowMnemonic, button->text());
    const QSize need = button->sizeHint();
    if (need.width() > button->width() || text.height() > button->height()) fault(button, button->text(), need);
  }
  return faults;
}

}  // namespace kv::test
