#pragma once
// The grades that new stock plates of the three plate types receive in the
// plate-nesting values editor: the three preset rows and the check of the
// typed grades. Kept only for one showing of the editor, never written.
#include <array>
#include <string>

#include "store/store_types.h"

namespace kv {

// Plates, Checkered Plates, Bar Grating.
constexpr std::array<int, 3> kPlateDefaultGradeTypes{10, 11, 12};

enum class TPlateGradePreset { MultiCert, US, Canadian };
std::array<std::string, 3> PlateGradePreset(TPlateGradePreset preset);

// The row texts of the three types' grades.
std::array<std::string, 3> PlateDefaultGradeTexts(const TDefaultGradePrefixList& prefixes,
                                                  const TDefaultGradeList& grades,
                                                  const TDefaultGradeSuffixList& suffixes);

// Checks the rows in order; at the first that fails, message holds its text
// and nothing is stored. Otherwise entries 10..12 take the parsed grades.
bool StorePlateDefaultGrades(const std::array<std::string, 3>& texts, TDefaultGradePrefixList& prefixes,
                             TDefaultGradeList& grades, TDefaultGradeSuffixList& suffixes,
                             std::string& message);

}  // namespace kv
