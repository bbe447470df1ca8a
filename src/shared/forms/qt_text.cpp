/*
 * Converts text byte by byte on the way into Qt, and through UTF-8 on the way out.
 */
#include "shared/forms/qt_text.h"

#include "shared/ansi_codec.h"

namespace kv {

QString AnsiToQString(std::string_view ansi) {
  QString out;
  out.reserve(static_cast<qsizetype>(ansi.size()));
  // Without the unsigned char cast, bytes from 0x80 up could turn negative.
  for (char c : ansi)
    out.append(QChar(static_cast<char16_t>(AnsiByteToCodePoint(static_cast<unsigned char>(c)))));
  return out;
}

std::string QStringToAnsi(const QString& text) { return Utf8ToAnsi(text.toStdString()); }

}  // namespace kv
