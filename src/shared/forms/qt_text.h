#pragma once
// Where Windows-1252 text of the core meets Qt.
#include <QString>
#include <string>
#include <string_view>

namespace kv {

QString AnsiToQString(std::string_view ansi);
// Characters outside Windows-1252 become "?".
std::string QStringToAnsi(const QString& text);

}  // namespace kv
