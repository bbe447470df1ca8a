#pragma once
// The import-line parser: one line of an outside material list (a KISS
// detail line, a line of the system's own ASCII-delimited format or a
// fixed-column line) turned into the texts and list choices of the entry
// form's boxes, exactly as a user would have typed them. The entry checks
// then decide whether the line is valid, as for a typed line; the parser
// itself never refuses anything:
//   - a missing field or column counts as empty;
//   - a number that cannot be read or converted goes into its box as written;
//   - a value that no entry of a drop-down list matches becomes that list's
//     placeholder ("...; invalid"), which the checks refuse;
//   - a text longer than its box is handed on whole, so the checks refuse it
//     instead of the line losing characters.
//
// Where a field comes from:
//   KISS (format 3): field 3 assembly mark, 4 piece mark, 5 quantity,
//     7 size description, 8 grade, 9 length in millimetres, 11 remarks,
//     14 weight of one Miscellaneous Item; the camber from a following camber
//     line (KISSCamberText).
//   ASCII-delimited (format 1): fields 0 piece mark, 1 quantity,
//     3 description, 4 length, 5 mill mark, 6 grade, 7 camber, 8 remarks,
//     9 price, 10 price unit, 11-14 shop, field, equipment and crane hours,
//     15 sequence, 18 weight of one Miscellaneous Item.
//   Fixed columns (any other format): the character positions of
//     fixed_column_format.h, sizes as whole sixteenths or codes.
//
// Two corrections for lists from detailing systems ask the user, once per
// import: the first item of a KISS assembly that carries a detail mark
// (a Yes/No question through the message seam), and an item that repeats
// the mark of the Main Member heading line before it (the caller's
// ChooseRepeatedMainMemberMarkMode, a form). No file I/O and no Qt.
#include <functional>
#include <string>
#include <vector>

#include "processing/material_entry_validation.h"
#include "store/store_types.h"

namespace kv {

constexpr int kImportFormatDelimited = 1;
constexpr int kImportFormatFixedColumns = 2;
constexpr int kImportFormatKISS = 3;

// The state of a running import that the parser reads and changes. The
// import owns one for its whole run and sets the current line before each
// line is entered.
struct TImportLineState {
  int ImportFileFormat = kImportFormatDelimited;
  std::vector<std::string> KISSFields;
  std::vector<std::string> DelimitedFields;  // an older 14..18-field line is brought to the current layout
  std::string CurrentImportLine;             // the fixed-column line
  std::string KISSCamberText;                // may be rewritten in inches

  std::string LastAssemblyMark;
  int AssemblyMarkCorrectionAnswer = -1;  // -1 not asked yet, 1 yes, 0 no
  TSDS2MajorMarkCorrectionMode SDS2CorrectionMode = TSDS2MajorMarkCorrectionMode::NotYetDecided;

  bool AttemptToPlacePlateThicknessBeforeWidth = true;
  bool AttemptToPlaceCheckeredPlateThicknessBeforeWidth = true;
  bool AttemptToPlaceBarWidthBeforeThickness = false;
  std::string ImportDefaultSequence;  // for lines that carry none; may be empty

  // A new import: forgets the previous assembly and both answers.
  void StartImport();
};

// What the parser needs of the open job and of the line's run.
struct TImportLineJob {
  bool InchesJob = false;
  bool MetricJob = false;
  bool NormalPieceMarkScheme = true;
  // The Main Member line accepted just before (empty when there is none).
  std::string RedundantMajorPieceMarkToWatchFor;
  // Shows the detailing-list options and answers the mode chosen; called at
  // most once per import, at the first item that repeats its heading's mark.
  std::function<TSDS2MajorMarkCorrectionMode()> ChooseRepeatedMainMemberMarkMode;
};

// Fills texts (the boxes as the form prepared them for the line's type;
// boxes the line does not set keep their text, e.g. the default grade) from
// the current line of the state.
void PopulateEntryTextsFromImportLine(int materialType, TImportLineState& state, const TImportLineJob& job,
                                      TMaterialEntryTexts& texts);

// The question for the first item of an assembly whose mark is a detail
// mark (or blank) while the assembly mark is a major mark.
std::string AssemblyMarkQuestionText(const std::string& assemblyMark, const std::string& pieceMark);

}  // namespace kv
