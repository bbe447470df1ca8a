#include "exchange/import_file_reading.h"

#include "files/retrying_file_ops.h"
#include "shared/ansi_codec.h"
#include "shared/string_routines.h"

namespace kv {
namespace {

// A character no cleaning keeps: stands for what Windows-1252 cannot hold.
constexpr char kUnrepresentable = '\x01';

std::string DecodeUtf16(std::string_view bytes, bool bigEndian) {
  std::string text;
  text.reserve(bytes.size() / 2);
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const auto hi = static_cast<unsigned char>(bytes[bigEndian ? i : i + 1]);
    const auto lo = static_cast<unsigned char>(bytes[bigEndian ? i + 1 : i]);
    const unsigned unit = (hi << 8) | lo;
    // Everything above 127 is dropped by cleaning anyway, so the exact
    // Windows-1252 byte of a Latin-1 character does not matter here.
    text += unit < 0x80 ? static_cast<char>(unit) : kUnrepresentable;
  }
  return text;
}

std::string DecodeImportFileBytes(std::string_view bytes) {
  if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF")
    return Utf8ToAnsi(bytes.substr(3), kUnrepresentable);
  if (bytes.size() >= 2 && bytes.substr(0, 2) == "\xFF\xFE") return DecodeUtf16(bytes.substr(2), false);
  if (bytes.size() >= 2 && bytes.substr(0, 2) == "\xFE\xFF") return DecodeUtf16(bytes.substr(2), true);
  return std::string(bytes);
}

}  // namespace

std::vector<std::string> SplitImportFileText(std::string_view bytes) {
  const std::string text = DecodeImportFileBytes(bytes);
  std::vector<std::string> lines;
  std::size_t start = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      lines.emplace_back(text, start, i - start);
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      start = ++i;
      continue;
    }
    ++i;
  }
  if (start < text.size()) lines.emplace_back(text, start, text.size() - start);
  return lines;
}

bool ReadImportFileLines(const std::string& fileName, std::vector<std::string>& lines) {
  std::string bytes;
  try {
    if (!ReadFileStartWithRetries(fileName, -1, bytes)) return false;
  } catch (const std::exception&) {
    return false;
  }
  lines = SplitImportFileText(bytes);
  return true;
}

std::string CleanImportLine(std::string_view line, bool keepColumns) {
  // The characters go before the trim: a DOS end-of-file mark or a form feed
  // between pages then leaves an empty line, which counts as blank.
  if (!keepColumns) return TrimTrailingSpaces(FilterPrintableCharacters(line, true));
  std::string clean(line);
  for (char& c : clean) {
    const auto code = static_cast<unsigned char>(c);
    if ((code < 32 || code > 127) && c != '\t') c = ' ';
  }
  return TrimTrailingSpaces(clean);
}

}  // namespace kv
