#include "reports/default_printout_font.h"

#include <charconv>

#include "shared/app_state.h"
#include "shared/atomic_file_save.h"
#include "shared/file_folder_ops.h"
#include "shared/file_variable.h"
#include "shared/kv_error.h"
#include "shared/retrying_file_ops.h"
#include "shared/string_routines.h"
#include "store/job_paths.h"

namespace kv {
namespace {

bool ParseLinesPerInch(const std::string& line, std::uint16_t& linesPerInch) {
  const std::string text = TrimSpaces(line);
  unsigned value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < 1 || value > 65535) return false;
  linesPerInch = static_cast<std::uint16_t>(value);
  return true;
}

}  // namespace

void ReadDefaultPrintoutFont(std::string& fontFace, std::uint16_t& linesPerInch) {
  fontFace = kDefaultPrintoutFontFace;
  linesPerInch = kDefaultPrintoutLinesPerInch;
  if (UserSettingsFolder.empty()) return;
  const std::string path = DefaultPrintoutFontFileName(UserSettingsFolder);
  if (FileExists(path).Absent()) return;
  FileVariable file(FileKind::Text);
  AssignFile(file, path);
  std::string faceLine;
  std::string linesLine;
  try {
    try {
      ResetText(file);
    } catch (KvError& e) {
      e.SetMessage(
          AppendExceptionDetails("The following file could not be opened with Reset: " + LineBreak + path));
      throw;
    }
    ReadTextLine(file, faceLine);
    ReadTextLine(file, linesLine);
    CloseTextFileWithRetries(file);
  } catch (...) {
    if (file.IsOpen()) CloseTextFileIgnoringErrors(file);
    throw;
  }
  const std::string face = TrimBlanksAndControls(faceLine);
  if (!face.empty()) fontFace = face;
  ParseLinesPerInch(linesLine, linesPerInch);
}

void WriteDefaultPrintoutFont(const std::string& fontFace, std::uint16_t linesPerInch) {
  if (UserSettingsFolder.empty())
    throw KvError(
        "There is no folder for your personal settings, so the default printer font cannot be saved.");
  if (fontFace.find_first_of("\r\n") != std::string::npos)
    throw KvError("The font name \"" + fontFace +
                  "\" holds a line break, so the default printer font cannot be saved.");
  SaveFileAtomically(DefaultPrintoutFontFileName(UserSettingsFolder),
                     fontFace + LineBreak + std::to_string(linesPerInch) + LineBreak);
}

}  // namespace kv
