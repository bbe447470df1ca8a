/*
 * Sorts the lines of a KISS file by their first characters, splits detail lines into fields and
 * turns each type code into a material type number. Typing works on the fields that splitting
 * produced and may change them in place, so a caller that wants the adjusted code or description
 * has to read the fields afterwards. Camber is found separately, by searching the file's lines
 * forward from a detail line. The metric test and the producer lookup each judge a single line.
 * Nothing is kept between calls.
 */
#include "exchange/kiss_format.h"

#include "exchange/delimited_format.h"
#include "shared/ansi_codec.h"
#include "shared/string_routines.h"

namespace kv {

const char kMetricKISSFileWarning[] =
    "This is a metric KISS file.  Kelvatro currently can import only Imperial KISS files.\r\n\r\n"
    "Import will continue, but errors are to be expected.  You can later cancel the import if too many "
    "errors "
    "occur.";

namespace {

// Has to agree with the Detail case of ClassifyKISSLine; otherwise the camber search would stop at
// other lines than those classed as items.
bool IsDetailLine(std::string_view line) {
  return line.size() >= 2 && (line[0] == 'D' || line[0] == 'd') && line[1] == ',';
}

// Lets a description be searched whatever its spacing and case: "6.625 x 0.280" becomes
// "6.625X0.280".
std::string WithoutBlanks(std::string_view text) {
  std::string s = AnsiUpperCase(text);
  RemoveAllSpaces(s);
  return s;
}

bool Contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

// Compares whole codes, so "WT" is not taken for "W", and needs the code upper-cased already.
// squareBar is set here but not cleared; the caller does that first. 0 means no match.
int ExactKISSCode(const std::string& code, bool& squareBar) {
  struct Row {
    const char* code;
    int type;
  };
  static constexpr Row kCodes[] = {
      {"W", 1},           {"WF", 1},          {"S", 2},        {"M", 3},          {"H", 4},
      {"HP", 4},          {"WT", 5},          {"ST", 6},       {"MT", 7},         {"C", 8},
      {"MC", 9},          {"PL", 10},         {"SH", 10},      {"CP", 11},        {"CHK_PL", 11},
      {"CHK PL", 11},     {"CHKD_PL", 11},    {"CHKD PL", 11}, {"CHK_PLATE", 11}, {"CHK PLATE", 11},
      {"CHKD_PLATE", 11}, {"CHKD PLATE", 11}, {"BG", 12},      {"FB", 13},        {"FL", 13},
      {"L", 14},          {"TS", 15},
  };
  // Both codes share type 13 with "FB" and "FL"; the flag is what sets them apart.
  if (code == "SQ" || code == "SB") {
    squareBar = true;
    return 13;
  }
  for (const Row& row : kCodes)
    if (code == row.code) return row.type;
  return 0;
}

}  // namespace

// An empty or one-character line fails the length test and counts as extraneous.
TKISSLineClass ClassifyKISSLine(std::string_view line) {
  if (line.size() >= 2 && line[1] == ',') {
    const char first = line[0];
    if (first == 'H' || first == 'h') return TKISSLineClass::Header;
    if (first == 'D' || first == 'd') return TKISSLineClass::Detail;
  }
  return TKISSLineClass::Extraneous;
}

bool IsMetricKISSHeaderLine(std::string_view line) {
  return line.size() >= 67 && line[65] == ',' && (line[66] == 'T' || line[66] == 't');
}

void SplitKISSLine(std::string_view line, std::vector<std::string>& fields) {
  ParseDelimitedFields(line, fields, ',', '\0', true, true, false);
}

// Runs a chain of rules whose order matters, so moving one can change the type of a line that
// several rules match. The outputs are reset first, so a line too short to be typed returns 0, an
// empty code and false.
void KISSTypeCodeToMaterialType(std::vector<std::string>& fields, int& materialType, std::string& typeCode,
                                bool& squareBar) {
  materialType = 0;
  typeCode.clear();
  squareBar = false;
  if (fields.size() < 7) return;
  // Makes field 7 exist before a reference to it is taken; resizing later could leave that
  // reference dangling.
  if (fields.size() < 8) fields.resize(8);
  typeCode = AnsiUpperCase(fields[6]);
  // An alias of the caller's typeCode, which therefore keeps the code that was read even when
  // field 6 is changed to "PL" below.
  const std::string& code = typeCode;
  std::string& description = fields[7];
  // Without a code, a line whose assembly and piece marks are equal and not empty becomes type 24,
  // and other lines become 23. Marks "B1" and "B1" give 24; "B1" and "p5" give 23.
  int type = 0;
  // Every rule that holds sets the type; a later one overrides an earlier.
  if (code.empty()) type = !fields[3].empty() && fields[3] == fields[4] ? 24 : 23;
  if (const int exact = ExactKISSCode(code, squareBar)) type = exact;
  if (Contains(code, "HSS SQ") || Contains(code, "HSSSQ") || Contains(code, "HSS RECT") ||
      Contains(code, "HSSRECT"))
    type = 16;
  if (Contains(code, "HSS ROUND") || Contains(code, "HSSROUND")) type = 18;
  // A bare "HSS" does not tell the shape, so the description decides.
  if (code == "HSS") type = HSSTypeFromDescription(description);
  // Has to come after the rules that yield 15 and 16. Code "TS" with the description "4 O.D. x
  // 0.25" starts as 15 and ends as 17, because the compacted text holds "O.D.".
  if ((type == 15 || type == 16) &&
      (Contains(WithoutBlanks(description), "DIA") || Contains(WithoutBlanks(description), "O.D.")))
    type = 17;
  if (code == "TR") type = 17;
  if (code == "PI" || code == "PIPE" || Contains(code, "PIPE")) type = 19;
  if (type == 19) {
    // An outside diameter times a decimal wall is round HSS, not pipe.
    static constexpr const char* kRoundHSS[] = {"0X0.", "1X0.", "2X0.", "3X0.", "4X0.",
                                                "5X0.", "6X0.", "7X0.", "8X0."};
    // "6.625 x 0.280" compacts to "6.625X0.280", which holds "5X0.", so the type becomes 18. "4
    // STD" holds none of the patterns and stays 19.
    const std::string compact = WithoutBlanks(description);
    for (const char* pattern : kRoundHSS)
      if (Contains(compact, pattern)) type = 18;
  }
  if (code == "RB" || code == "RD" || code == "ROD") type = 20;
  if (code == "REB" || code == "REBAR") type = 21;
  if (code == "HS" || code == "MB" || code == "BO") type = 22;
  if (code == "MI" || code == "MISC" || code == "MS") type = 23;
  // Type 0 here means that no rule settled the code. A piece mark such as "bp12" then makes the
  // item type 10; the prefix has to be "bp" or "BP", not mixed case.
  if (type == 0 && !code.empty()) {
    const std::string& mark = fields[4];
    if (mark.rfind("bp", 0) == 0 || mark.rfind("BP", 0) == 0) {
      type = 10;
      fields[6] = "PL";
    } else {
      // The unknown code stays readable in the Miscellaneous Item.
      type = 23;
      // Field 6 still has the file's own letter case, unlike typeCode: "Grtg" and "1 x 3" give
      // "Grtg 1 x 3".
      description = fields[6] + " " + description;
    }
  }
  materialType = type;
}

// Fixes the range first, up to the next detail line, so that the next item's camber is not picked
// up, then takes the first marker inside it. For the last line of the file the range is empty, and
// so is the result.
std::string FindKISSCamberForDetailLine(const std::vector<std::string>& lines, int lineNumber) {
  const std::size_t first = static_cast<std::size_t>(lineNumber);  // the line after, 0-based
  std::size_t end = first;
  while (end < lines.size() && !IsDetailLine(lines[end])) ++end;
  for (std::size_t i = first; i < end; ++i) {
    // The position found in this upper-cased copy is used on the original line, so upper-casing
    // must not change the length.
    const std::string upper = AnsiUpperCase(lines[i]);
    const std::size_t at = upper.find("L,CAMBER,1,");
    if (at == std::string::npos) continue;
    std::string rest = lines[i];
    // 11 is the length of the marker. "L,CAMBER,1, 3/4 IN,X" leaves " 3/4 IN,X", which is cut at
    // the comma, lower-cased and trimmed to "3/4 in".
    rest.erase(at, 11);
    // The value runs from where the marker was up to the next comma.
    std::string value = rest.substr(at);
    const std::size_t comma = value.find(',');
    if (comma != std::string::npos) value.erase(comma);
    // An empty value also ends the search, and the caller cannot tell it from a missing camber
    // line.
    return TrimSpaces(AnsiLowerCase(value));
  }
  return {};
}

namespace {

// For rows whose paragraph recommends the ASCII-delimited format; kEndingB speaks of the system's
// own format without naming its kind.
constexpr char kEndingA[] =
    "If you would like to proceed with the KISS file import, click the Continue button below.  If you prefer "
    "to "
    "abort the KISS file import and try again later using an ASCII-delimited file in Kelvatro's own file "
    "format, "
    "click Cancel.";
constexpr char kEndingB[] =
    "If you would like to proceed with the KISS file import, click the Continue button below.  If you prefer "
    "to "
    "abort the KISS file import and try again later using a file in Kelvatro's own file format, click "
    "Cancel.";

// Both search texts have to be in upper case, because they are looked for in an upper-cased line.
struct ProducerRow {
  const char* first;
  const char* alternative;  // either text may match; nullptr: none
  bool bothRequired;        // first and alternative must both occur
  const char* stateKey;
  const char* paragraph;
  const char* ending;
};

// Position sets priority: a new row added at the end outranks the others on a line that matches
// several, so a general text belongs above a more specific one.
const ProducerRow kProducers[] = {
    {"MORVANE", "KELVATRO", false, "HideShouldNotImportKISSFilesFromMorvaneDialog",
     "You are attempting to import a KISS file that was generated by Kelvatro.  Although this can be done, "
     "it is "
     "usually best to import files that Kelvatro exported to its own ASCII-delimited file format.  Since "
     "Kelvatro "
     "can export to either format, there is really no need to use the KISS file.",
     kEndingA},
    {"PRODUCED BY CDS", "COMPUTER DETAILING SERVICE", false,
     "HideShouldNotImportKISSFilesFromComputerDetailingService",
     "You are attempting to import a KISS file that was generated by Computer Detailing Service, Inc.  "
     "Although "
     "this can be done, it is usually best to import files that are in Kelvatro's own ASCII-delimited file "
     "format.  "
     "Since Computer Detailing Service can export to either format, there is really no need to use the KISS "
     "file.",
     kEndingA},
    {"VERAPLAN", nullptr, false, "HideShouldNotImportKISSFilesFromVeraPlan",
     "You are attempting to import a KISS file that was generated by VeraPlan.  Although this can be done, "
     "it is "
     "usually best to import files that are in Kelvatro's own ASCII-delimited file format.  Since VeraPlan "
     "can "
     "export to either format, there is really no need to use the KISS file.",
     kEndingA},
    {"SDS/2", "DESIGN DATA", false, "HideShouldNotImportKISSFilesFromSDS2",
     "You are attempting to import a KISS file that was generated by Design Data' SDS/2 system.  Although "
     "this can "
     "be done, it is usually best to import files that are in Kelvatro's own file format.  Since SDS/2 can "
     "export "
     "to either format, there is really no need to use the KISS file.",
     kEndingB},
    {"TEKLA", nullptr, false, "HideShouldNotImportKISSFilesFromTekla",
     "You are attempting to import a KISS file that was generated by Tekla.  Although this can be done, it "
     "is "
     "usually best to import files that are in Kelvatro's own file format.  Since Tekla can export to either "
     "format, there is really no need to use the KISS file.",
     kEndingB},
    {"SOFTSCAN", nullptr, false, "HideShouldNotImportKISSFilesFromSoftScan",
     "You are attempting to import a KISS file that was generated by Soft Steel, Inc.'s SoftScan Bill of "
     "Material "
     "Scanner.  Although this can be done, it is usually best to import files that are in Kelvatro's own "
     "file "
     "format.  Since SoftScan can export to either format, there is really no need to use the KISS file.",
     kEndingB},
    {"SOFT STEEL", nullptr, false, "HideShouldNotImportKISSFilesFromSoftSteel",
     "You are attempting to import a KISS file that was generated by Soft Steel.  Although this can be done, "
     "it is "
     "usually best to import files that are in Kelvatro's own file format.\r\n\r\n"
     "Soft Steel, Inc. provides Soft Steel detailing system customers with the company's SoftScan Bill of "
     "Material "
     "Scanner.  That scanner can produce native Kelvatro data as well as KISS files.  If drawings exist for "
     "this "
     "project, and using SoftScan to export the bill of material is thus an option for you, there is really "
     "no need "
     "to use a KISS file.",
     kEndingB},
    {"P2 PROGRAMS", "AC2KISS", true, "HideShouldNotImportKISSFilesFromP2Programs",
     "You are attempting to import a KISS file that was generated by P2 Programss's AutoCAD-to-KISS "
     "conversion "
     "utility.  Although this can be done, it is usually best to import files that are in Kelvatro's own "
     "file "
     "format.  P2 Programs also offers an AutoCAD-to-Morvane utility.  There is thus no need to use the KISS "
     "file "
     "if you have access to that AutoCAD-to-Morvane utility.",
     kEndingB},
};

}  // namespace

TKISSProducerPrompt KISSProducerPromptFor(std::string_view identificationLine) {
  const std::string upper = AnsiUpperCase(identificationLine);
  const bool softScan = Contains(upper, "SOFTSCAN");
  TKISSProducerPrompt prompt;
  for (const ProducerRow& row : kProducers) {
    // The skipped row stands below the scanner's own row, and a line can hold both texts. Without
    // the skip its more general prompt would replace the scanner's.
    if (std::string_view(row.first) == "SOFT STEEL" && softScan) continue;
    const bool first = Contains(upper, row.first);
    // The null test comes first because a string view must not be built from a null pointer.
    const bool alternative = row.alternative && Contains(upper, row.alternative);
    const bool matched = row.bothRequired ? first && alternative : first || alternative;
    // Every match replaces the one before: the last in the table wins.
    if (matched) prompt = {row.stateKey, std::string(row.paragraph) + "\r\n\r\n" + row.ending};
  }
  return prompt;
}

}  // namespace kv
