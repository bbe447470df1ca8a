/*
 * Raises the minimum size of a form's word-wrapped labels so that their text fits.
 */
#include "shared/forms/wrapped_text_room.h"

#include <QFontMetrics>
#include <QLabel>
#include <algorithm>

namespace kv {

void ReserveRoomForWrappedText(QWidget* form, int widthInCharacters) {
  for (QLabel* label : form->findChildren<QLabel*>()) {
    if (!label->wordWrap() || label->text().isEmpty()) continue;
    // A larger minimum width already set on the label wins.
    const int width =
        std::max(label->minimumWidth(), label->fontMetrics().averageCharWidth() * widthInCharacters);
    label->setMinimumSize(width, label->heightForWidth(width));
  }
}

}  // namespace kv
