#pragma once
// The user's default print font, kept in DfltFont.Txt in the per-user
// settings folder: line 1 the face, line 2 the lines per inch.
#include <cstdint>
#include <string>

namespace kv {

inline const std::string kDefaultPrintoutFontFace = "Courier New";
constexpr std::uint16_t kDefaultPrintoutLinesPerInch = 5;

// Without the file (or without a settings folder) "Courier New" and 5. The
// face is read trimmed; an empty face, or a second line that is no number
// from 1 to 65535, gives that default instead. A file that cannot be read
// raises the file layer's failure.
void ReadDefaultPrintoutFont(std::string& fontFace, std::uint16_t& linesPerInch);

// Replaces the file whole. Both reach it through the user's settings folder
// as opened (files/user_settings_folder.h); a folder that cannot be opened
// so, or left its name, raises KvFolderMovedError naming it.
void WriteDefaultPrintoutFont(const std::string& fontFace, std::uint16_t linesPerInch);

}  // namespace kv
