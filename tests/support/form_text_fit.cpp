#include "support/form_text_fit.h"

#include <QAbstractButton>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QRegularExpression>

namespace kv::test {

std::string TextThatDoesNotFit(QWidget* form) {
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

std::set<std::string> FormClassesInAreas(const std::set<std::string>& areas) {
  std::set<std::string> classes;
  const QRegularExpression declaration(
      QStringLiteral(R"(class\s+(\w+)\s+(?:final\s+)?:\s*public\s+Q(?:Dialog|MainWindow|Widget)\b)"));
  for (const std::string& area : areas) {
    QDirIterator headers(QStringLiteral(KV_TEST_SOURCE_DIR "/../src/") + QString::fromStdString(area),
                         {QStringLiteral("*.h")}, QDir::Files, QDirIterator::Subdirectories);
    while (headers.hasNext()) {
      QFile file(headers.next());
      if (!file.open(QIODevice::ReadOnly)) continue;
      const QString text = QString::fromUtf8(file.readAll());
      for (auto match = declaration.globalMatch(text); match.hasNext();)
        classes.insert(match.next().captured(1).toStdString());
    }
  }
  return classes;
}

}  // namespace kv::test
