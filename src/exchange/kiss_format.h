#pragma once
// The KISS bill-of-material format as the import reads it (it is never
// written). After the identification line ("KISS,1.0...") every line is
// known by its first two characters: "H," a header line, "D," a detail line
// (one material item), anything else an extraneous line; a camber line
// ("...L,CAMBER,1,<value>,...") belongs to the detail line before it.
//
// Detail fields, counted from 0, split at every comma with blanks trimmed:
// 3 assembly mark, 4 piece mark, 5 quantity, 6 material type code,
// 7 description, 8 grade, 9 length in millimetres, 11 remarks, 14 weight of
// one Miscellaneous Item. The import-line parser reads the values; this file
// splits and types the lines and recognises the program that wrote a file.
// Pure text routines; nothing here fails.
#include <string>
#include <string_view>
#include <vector>

namespace kv {

enum class TKISSLineClass { Header, Detail, Extraneous };

// The class of a line met once the file is known to be KISS.
TKISSLineClass ClassifyKISSLine(std::string_view line);

// A header line that marks a metric file: at least 67 characters, "," as
// the 66th and "T" or "t" as the 67th.
bool IsMetricKISSHeaderLine(std::string_view line);
extern const char kMetricKISSFileWarning[];

// Splits a detail line at every comma, blanks trimmed, no text qualifier.
void SplitKISSLine(std::string_view line, std::vector<std::string>& fields);

// The material type of a detail line's code (field 6), 0 for none, and the
// upper-cased code for messages. A line of fewer than 7 fields has neither.
// May change the fields: an unknown code on a "bp" piece mark becomes "PL";
// any other unknown code moves to the front of the description (field 7)
// of the Miscellaneous Item it becomes. squareBar is set for "SQ" and "SB".
void KISSTypeCodeToMaterialType(std::vector<std::string>& fields, int& materialType, std::string& typeCode,
                                bool& squareBar);

// The camber text for the detail line with the 1-based number lineNumber:
// from the first camber line between it and the next detail line (or the
// end of the file), lower-cased and trimmed; empty when there is none.
std::string FindKISSCamberForDetailLine(const std::vector<std::string>& lines, int lineNumber);

// The program that wrote a KISS file, found on its identification line,
// when it is one that can also write the system's own format: the settings
// key that hides the prompt, and the prompt's text. Empty key: no prompt.
struct TKISSProducerPrompt {
  std::string StateKey;
  std::string Message;
};
TKISSProducerPrompt KISSProducerPromptFor(std::string_view identificationLine);

}  // namespace kv
