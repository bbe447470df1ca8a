/*
 * Supplies, formats and parses the default grades of the three plate types, in rows ordered as in
 * kPlateDefaultGradeTypes. PlateDefaultGradeTexts turns the stored prefix, number and suffix into
 * row texts, and StorePlateDefaultGrades takes edited texts back into the same lists, all three
 * rows or none.
 */
#include "nesting/plate_default_grades.h"

#include "shared/string_routines.h"
#include "store/material_grades.h"
#include "store/material_types.h"

namespace kv {

std::array<std::string, 3> PlateGradePreset(TPlateGradePreset preset) {
  switch (preset) {
    case TPlateGradePreset::MultiCert:
      return {"A992", "A992", "A569"};
    case TPlateGradePreset::Canadian:
      return {"44W", "44W", "A569"};
    case TPlateGradePreset::US:
      // US leaves the switch and takes the return below, which also serves a value outside the
      // enumeration.
      break;
  }
  return {"A36", "A36", "A569"};
}

std::array<std::string, 3> PlateDefaultGradeTexts(const TDefaultGradePrefixList& prefixes,
                                                  const TDefaultGradeList& grades,
                                                  const TDefaultGradeSuffixList& suffixes) {
  std::array<std::string, 3> texts;
  for (std::size_t row = 0; row < 3; ++row) {
    // The material type is itself the index into the lists: row 0 reads entry 10, row 2 entry 12.
    const auto t = static_cast<std::size_t>(kPlateDefaultGradeTypes[row]);
    // Prefix, number and suffix written together; a blank prefix stays a
    // leading blank.
    texts[row] = FormatGradeText(false, prefixes[t], grades[t], suffixes[t]);
  }
  return texts;
}

bool StorePlateDefaultGrades(const std::array<std::string, 3>& texts, TDefaultGradePrefixList& prefixes,
                             TDefaultGradeList& grades, TDefaultGradeSuffixList& suffixes,
                             std::string& message) {
  // Parsed values wait here until every row has passed, so a bad third row leaves the caller's
  // lists untouched.
  std::array<char, 3> newPrefixes{};
  std::array<int, 3> newGrades{};
  std::array<std::string, 3> newSuffixes;
  for (std::size_t row = 0; row < 3; ++row) {
    int error = 0;
    // Blanks around the text do not count in parsing, while the message below quotes the text just
    // as it was typed.
    ParseGradeText(TrimSpaces(texts[row]), false, newPrefixes[row], newGrades[row], newSuffixes[row], error);
    if (error != 0) {
      message = "The grade of " + texts[row] + " that you have specified for " +
                MaterialTypeName(kPlateDefaultGradeTypes[row], true, true, false) + " is invalid." +
                DoubleLineBreak + "Grades must be whole numbers, and they can have an optional prefix as " +
                "long as that prefix is a letter A..Z.  Suffixes are not permitted.  Some " +
                "examples of valid grades are A36, A325, A992, 304 and 6061.";
      return false;
    }
  }
  for (std::size_t row = 0; row < 3; ++row) {
    const auto t = static_cast<std::size_t>(kPlateDefaultGradeTypes[row]);
    prefixes[t] = newPrefixes[row];
    grades[t] = newGrades[row];
    suffixes[t] = newSuffixes[row];
  }
  // Removes the text an earlier failed check may have left in the caller's string.
  message.clear();
  return true;
}

}  // namespace kv
