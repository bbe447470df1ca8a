#include "shared/forms/text_room.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOption>
#include <algorithm>

namespace kv {
namespace {

// What the style takes of a box's width for its frame, padding and arrow:
// the box's width less the width its text may use.
int ComboBoxChrome(const QComboBox* box) {
  QStyleOptionComboBox option;
  option.initFrom(box);
  option.editable = box->isEditable();
  option.frame = box->hasFrame();
  const QRect field =
      box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box);
  return option.rect.width() - field.width();
}

int LineEditChrome(const QLineEdit* edit) {
  QStyleOptionFrame option;
  option.initFrom(edit);
  option.lineWidth =
      edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
  const QRect contents = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit);
  const QMargins margins = edit->textMargins();
  // QLineEdit keeps two pixels free on either side of its text.
  constexpr int kLineEditTextMargin = 2;
  return option.rect.width() - contents.width() + margins.left() + margins.right() + 2 * kLineEditTextMargin;
}

}  // namespace

int CapitalsWidth(const QWidget* widget, int characters) {
  static const QString alphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
  const QFontMetrics metrics = widget->fontMetrics();
  const int common =
      (metrics.horizontalAdvance(alphabet) * characters + alphabet.size() - 1) / alphabet.size();
  // And one of the widest to spare: a short name of wide letters fits too.
  return common + metrics.horizontalAdvance(QLatin1Char('W'));
}

void ReserveRoomForCapitals(QLineEdit* edit, int characters) {
  if (characters == 0) characters = edit->maxLength();
  edit->setMinimumWidth(
      std::max(edit->minimumWidth(), CapitalsWidth(edit, characters) + LineEditChrome(edit)));
}

void ReserveRoomForCapitals(QComboBox* box, int characters) {
  box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  box->setMinimumWidth(std::max(box->minimumWidth(), CapitalsWidth(box, characters) + ComboBoxChrome(box)));
}

void ReserveRoomForItems(QComboBox* box) {
  const QFontMetrics metrics = box->fontMetrics();
  int widest = 0;
  for (int i = 0; i < box->count(); ++i)
    widest = std::max(widest, metrics.horizontalAdvance(box->itemText(i)));
  box->setMinimumWidth(std::max(box->minimumWidth(), widest + ComboBoxChrome(box)));
}

}  // namespace kv
