#pragma once
// Folder and job names typed by the user become Windows-1252 entries of the
// data tree's lists. A name that the code page cannot hold, or that holds
// the byte ending a list entry, is refused instead of being changed.
#include <QString>

namespace kv {

bool ListNameTextCanBeStored(const QString& text);

}  // namespace kv
