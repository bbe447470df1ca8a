#pragma once
// Folder and job names typed by the user become Windows-1252 entries of the
// data tree's lists. A name that the code page cannot hold, or that holds
// the byte ending a list entry, is refused instead of being changed.
#include <QString>

class QLineEdit;

namespace kv {

bool ListNameTextCanBeStored(const QString& text);

// Limits what the user types to maxLength characters. A name put into the
// box by the program (picked from a list) keeps its full length, so it still
// names the folder or job it came from.
void LimitTypedLength(QLineEdit* edit, int maxLength);

}  // namespace kv
