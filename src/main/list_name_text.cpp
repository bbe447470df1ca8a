/*
 * Checks that a name survives storage unchanged, and cuts text typed into a box to a maximum
 * length.
 */
#include "main/list_name_text.h"

#include <QLineEdit>

#include "shared/forms/qt_text.h"
#include "shared/forms/text_room.h"
#include "store/job_lists.h"

namespace kv {

bool ListNameTextCanBeStored(const QString& text) {
  const std::string ansi = QStringToAnsi(text);
  // A character the code page lacks comes back different from the round trip, so the comparison
  // fails.
  return AnsiToQString(ansi) == text && ListNameIsStorable(ansi);
}

void LimitTypedLength(QLineEdit* edit, int maxLength) {
  edit->setProperty(kTypedLengthLimitProperty, maxLength);
  // textEdited is not emitted for setText, so the correction below does not call this handler
  // again.
  QObject::connect(edit, &QLineEdit::textEdited, edit, [edit, maxLength](const QString& text) {
    if (text.size() <= maxLength) return;
    // Read before setText moves the cursor to the end; with a limit of 30, position 31 becomes 30.
    const int cursor = std::min(edit->cursorPosition(), maxLength);
    edit->setText(text.left(maxLength));
    edit->setCursorPosition(cursor);
  });
}

}  // namespace kv
