#pragma once
// Reading an outside material list: the whole file becomes a list of text
// lines before any line is imported, and each line is cleaned before it is
// classified or read.
//
// The file is Windows-1252 text unless it starts with a byte-order mark: a
// UTF-8 mark or a UTF-16 mark (either byte order) decides its encoding.
// Lines end at CR, LF or CR LF; a last line without a line end still counts,
// and a line end at the very end of the file adds no empty line. Characters
// that Windows-1252 cannot hold come out as a control byte, which cleaning
// drops like every other character outside 32..127.
//
// Reading fails (false) only when the file cannot be opened or read; what it
// holds is never refused here.
#include <string>
#include <string_view>
#include <vector>

namespace kv {

// The lines of a whole file's bytes, decoded as described above.
std::vector<std::string> SplitImportFileText(std::string_view bytes);

// Reads the file (with the file layer's retries) into lines; false when it
// could not be opened or read.
bool ReadImportFileLines(const std::string& fileName, std::vector<std::string>& lines);

// One line as the import works on it: every character outside 32..127 other
// than TAB dropped, then trailing blanks removed. In a fixed-column line
// (keepColumns) such a character becomes a blank instead, so that the
// columns after it keep their positions.
std::string CleanImportLine(std::string_view line, bool keepColumns);

}  // namespace kv
