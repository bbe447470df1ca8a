/*
 * Reads and writes a two-line text file that holds one user's print font face and lines per inch.
 * Reading sets the defaults first and replaces a value where the file gives a usable one, so a
 * missing folder or file simply leaves the defaults. A KvError met while reading is raised again
 * with its message reworked to name the file by its usual path. Writing checks its input and hands
 * the whole text to the settings folder's save routine.
 */
#include "reports/default_printout_font.h"

#include <charconv>
#include <memory>

#include "files/file_folder_ops.h"
#include "files/file_variable.h"
#include "files/retrying_file_ops.h"
#include "files/user_settings_folder.h"
#include "shared/file_name_of_path.h"
#include "shared/kv_error.h"
#include "shared/string_routines.h"
#include "start/app_state.h"
#include "store/job_paths.h"

namespace kv {
namespace {

// from_chars takes no sign and no leading blanks, so the line is trimmed first, and the end check
// refuses trailing text: "8" gives 8, while "8 lpi", "-8" and "70000" return false and leave
// linesPerInch as it was.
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
  // Read through the user's settings folder as opened: a member's link at
  // its name leads to nothing read as this user's font.
  const std::unique_ptr<const OpenedUserSettingsFolder> folder =
      OpenUserSettingsFolderWherePresent(UserSettingsFolder);
  if (!folder) return;
  const std::string path = DefaultPrintoutFontFileName(UserSettingsFolder);
  const std::string through = folder->PathOf(FileNameOfPath(path));
  FileVariable file(FileKind::Text);
  std::string faceLine;
  std::string linesLine;
  try {
    if (FileExists(through).Absent()) return;
    AssignFile(file, through);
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
  } catch (KvError& e) {
    // The close ignores its own errors, so that the first failure is the one the caller sees.
    if (file.IsOpen()) CloseTextFileIgnoringErrors(file);
    e.SetMessage(folder->NamedByPath(e.Message()));
    throw;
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
  SaveFileInUserSettingsFolder(UserSettingsFolder,
                               FileNameOfPath(DefaultPrintoutFontFileName(UserSettingsFolder)),
                               fontFace + LineBreak + std::to_string(linesPerInch) + LineBreak);
}

}  // namespace kv
