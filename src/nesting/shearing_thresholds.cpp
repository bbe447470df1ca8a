/*
 * Keeps the shearing thresholds as text, reads them back and answers from them whether a plate is
 * sheared and whether its kerf is zero. Reading tries the job's file, then the default file, then
 * the built-in values; both files go through the same parser. Both questions turn bar grating away
 * first and then pick one of three families by the metal of the grade.
 */
#include "nesting/shearing_thresholds.h"

#include <cmath>
#include <optional>
#include <vector>

#include "dimensions/thickness_codes.h"
#include "files/file_folder_ops.h"
#include "files/read_in_system_folder.h"
#include "files/retrying_file_ops.h"
#include "files/save_in_system_folder.h"
#include "shared/kv_error.h"
#include "shared/number_text.h"
#include "store/job_paths.h"
#include "store/material_grades.h"
#include "store/material_item.h"
#include "store/opened_job_folder.h"

namespace kv {
namespace {

constexpr int kLinesPerFamily = 3;
constexpr int kFileLines = kShearingFamilyCount * kLinesPerFamily;
// A thickness exactly on a bound stays on it although inches x 25.4 and the
// four decimals of the file round differently in binary.
constexpr double kBoundTolerance = 1e-6;

constexpr int kThresholdDecimals = 4;

std::string FixedFourDecimals(double value) { return FixedNumberTextOrRaise(value, kThresholdDecimals); }

// CR LF, a lone CR and a lone LF each end one line. Empty lines inside the text are kept, so the
// line numbers in messages stay true. Text after the last line end counts only when it is not
// empty: "a\r\nb" and "a\r\nb\r\n" both give two lines.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(line);
      line.clear();
      // Skips the LF of a pair, which would otherwise add an empty line after each value and shift
      // the values that follow.
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      line += c;
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// A number as the reader of a text file takes it: blanks around it allowed.
double ThresholdNumber(const std::string& line, const std::string& name, int lineNumber) {
  std::size_t first = line.find_first_not_of(" \t");
  std::size_t last = line.find_last_not_of(" \t");
  // A line of blanks has no first character, and substr at npos would throw std::out_of_range, so
  // it goes on as empty text.
  const std::string trimmed =
      first == std::string::npos ? std::string() : line.substr(first, last - first + 1);
  const std::optional<double> value = TextToNumber(trimmed);
  if (!value)
    throw KvError("Line " + std::to_string(lineNumber) +
                  " of the following file is not a thickness: " + name);
  // A value that could not be written back would make the next save fail.
  if (!FixedNumberText(*value, kThresholdDecimals))
    throw KvError("Line " + std::to_string(lineNumber) +
                  " of the following file holds a thickness too large to be kept: " + name);
  return *value;
}

// The three stainless series share one family, and a metal not listed counts as carbon steel, so
// the result is never null. It points into thresholds and must not outlive that object.
const TShearingFamilyThresholds* FamilyOfGrade(int grade, const TShearingThresholds& thresholds) {
  switch (MetalFamilyOfGrade(grade)) {
    case kStainless200Series:
    case kStainless300Series:
    case kStainless400Series:
      return &thresholds.Families[kShearStainlessSteel];
    case kAluminium:
      return &thresholds.Families[kShearAluminum];
    default:
      return &thresholds.Families[kShearCarbonSteel];
  }
}

}  // namespace

std::string ShearingThresholdsText(const TShearingThresholds& thresholds) {
  std::string text;
  for (const TShearingFamilyThresholds& family : thresholds.Families) {
    text += FixedFourDecimals(family.MinimumThickness) + "\r\n";
    text += FixedFourDecimals(family.MaximumThickness) + "\r\n";
    text += family.ZeroKerfs ? "1\r\n" : "0\r\n";
  }
  return text;
}

TShearingThresholds ParseShearingThresholdsText(const std::string& text, const std::string& name) {
  const std::vector<std::string> lines = SplitLines(text);
  if (static_cast<int>(lines.size()) < kFileLines)
    throw KvError("The following file ends before its last thickness: " + name);
  TShearingThresholds thresholds;
  for (int f = 0; f < kShearingFamilyCount; ++f) {
    const int first = f * kLinesPerFamily;
    thresholds.Families[f].MinimumThickness = ThresholdNumber(lines[first], name, first + 1);
    thresholds.Families[f].MaximumThickness = ThresholdNumber(lines[first + 1], name, first + 2);
    // Unlike the two numbers, this line is not trimmed: "1 " with a blank reads as false.
    thresholds.Families[f].ZeroKerfs = lines[first + 2] == "1";
  }
  return thresholds;
}

TShearingThresholds ReadShearingThresholds(const std::string& dataRoot, int folderNumber, int jobNumber) {
  // A missing file gives nullopt, which lets the next source be tried. A malformed one raises in
  // the parser, so it is not mistaken for a missing one.
  const auto read = [](const std::string& name) -> std::optional<TShearingThresholds> {
    if (FileExists(name).Absent()) return std::nullopt;
    std::string bytes;
    ReadFileStartWithRetries(name, -1, bytes);
    return ParseShearingThresholdsText(bytes, name);
  };
  // The job's own file is read through its folder as opened: a member's link
  // at the folder's name gets none of theirs read as the job's thresholds.
  // The default is read through the system folder as opened.
  if (const auto opened = OpenJobFolderWherePresent(dataRoot, folderNumber)) {
    const OpenedJobFolder& folder = *opened;
    const std::string jobPath = folder.PathOf(ShearingThresholdsFileName(dataRoot, folderNumber, jobNumber));
    if (const auto job = NamingTheJobFolder(folder, [&] { return read(jobPath); })) return *job;
  }
  return ReadInSystemFolder(DefaultShearingThresholdsFileName(dataRoot), read)
      .value_or(TShearingThresholds{});
}

void SaveShearingThresholds(const std::string& dataRoot, int folderNumber, int jobNumber,
                            const TShearingThresholds& thresholds, bool makeDefault) {
  // The text is complete before either file is touched. The job's file goes first, so when its
  // write raises, the default stays as it was.
  const std::string text = ShearingThresholdsText(thresholds);
  SaveFileInJobFolder(ShearingThresholdsFileName(dataRoot, folderNumber, jobNumber), text);
  if (makeDefault) SaveFileInSystemFolder(DefaultShearingThresholdsFileName(dataRoot), text);
}

// Looser than operator==, which compares the doubles exactly: 3.175 and 3.17505 count as the same
// here, 3.175 and 3.1752 do not. The families beyond the first three are compared too.
bool ShearingThresholdsDiffer(const TShearingThresholds& a, const TShearingThresholds& b) {
  for (int f = 0; f < kShearingFamilyCount; ++f) {
    const TShearingFamilyThresholds& x = a.Families[f];
    const TShearingFamilyThresholds& y = b.Families[f];
    if (std::fabs(x.MinimumThickness - y.MinimumThickness) > 0.0001) return true;
    if (std::fabs(x.MaximumThickness - y.MaximumThickness) > 0.0001) return true;
    if (x.ZeroKerfs != y.ZeroKerfs) return true;
  }
  return false;
}

// Code 4 is 4 / 16 = 0.25 inch, or 6.35 mm, and passes a range of 3.175 to 6.35. With the built-in
// bounds of 0 and 0, a thickness above the tolerance fails, so such plates are not sheared until a
// range is set.
bool PlateIsShearable(int materialType, int thicknessCode, int grade, const TShearingThresholds& thresholds) {
  if (materialType == kTypeBarGrating) return false;
  const double inches = thicknessCode < kFirstGaugeCode
                            ? thicknessCode / 16.0
                            : SheetGaugeThicknessInches(thicknessCode - kFirstGaugeCode);
  const double millimetres = inches * 25.4;
  const TShearingFamilyThresholds& family = *FamilyOfGrade(grade, thresholds);
  return family.MinimumThickness - kBoundTolerance <= millimetres &&
         millimetres <= family.MaximumThickness + kBoundTolerance;
}

// Looks at the metal and not at the thickness, so true does not mean that the plate is sheared;
// PlateIsShearable decides that.
bool ZeroKerfWhenShearing(int materialType, int grade, const TShearingThresholds& thresholds) {
  if (materialType == kTypeBarGrating) return false;
  return FamilyOfGrade(grade, thresholds)->ZeroKerfs;
}

}  // namespace kv
