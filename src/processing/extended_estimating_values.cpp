#include "processing/extended_estimating_values.h"

#include <charconv>
#include <cmath>
#include <functional>

#include "files/file_folder_ops.h"
#include "files/read_in_system_folder.h"
#include "files/retrying_file_ops.h"
#include "files/save_in_system_folder.h"
#include "shared/ansi_codec.h"
#include "shared/kv_error.h"
#include "shared/number_text.h"
#include "shared/string_routines.h"
#include "shared/user_messages.h"
#include "store/job_paths.h"
#include "store/opened_job_folder.h"

namespace kv {
namespace {

// Far beyond the 54 short lines of any real file: a larger file is not one.
constexpr std::int64_t kLargestValuesFile = 64 * 1024;

// The value with exactly two decimals, or nothing for a value too long for
// the file's line (a 1e61 has 62 digits before the point).
std::optional<std::string> TwoDecimalText(double value) { return FixedNumberText(value, 2); }

std::string FixedTwoDecimals(double value) {
  std::optional<std::string> text = TwoDecimalText(value);
  if (!text) throw KvError("An extended estimating value cannot be written.");
  return *text;
}

std::string NameForComparison(std::string_view name) {
  std::string trimmed = TrimSpaces(name);
  return trimmed.empty() ? std::string(kUnusedCoatName) : trimmed;
}

// The lines of a text file; CR LF, LF or a lone CR end a line.
std::vector<std::string_view> TextLines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + ((text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1);
  }
  return lines;
}

// Reads the values of a file line by line. Each number is read from the
// start of its line (blanks skipped) up to the next blank; the rest of the
// line does not count. Past the end of the file numbers read as 0 and names
// as empty.
class ValueLineReader {
 public:
  explicit ValueLineReader(std::string_view text) : lines_(TextLines(text)) {}

  bool Ok() const { return problem_.empty(); }
  const std::string& Problem() const { return problem_; }

  double Number() {
    const std::string token = NextToken();
    if (!Ok() || token.empty()) return 0;
    const std::optional<double> value = TextToNumber(token);
    if (!value) {
      Fail("\"" + token + "\" is not a number");
      return 0;
    }
    // A value that cannot be written back would make every later save of
    // the values fail.
    if (!TwoDecimalText(*value)) Fail("\"" + token + "\" is too large to be kept");
    return *value;
  }
  int Integer() {
    const std::string token = NextToken();
    if (!Ok() || token.empty()) return 0;
    int value = 0;
    const auto result = std::from_chars(token.data(), token.data() + token.size(), value);
    if (result.ec != std::errc() || result.ptr != token.data() + token.size()) {
      Fail("\"" + token + "\" is not a whole number");
      return 0;
    }
    return value;
  }
  std::string Name() {
    if (next_ >= lines_.size()) return {};
    return std::string(lines_[next_++]);
  }
  void Fail(const std::string& what) {
    if (Ok()) problem_ = "Line " + std::to_string(next_) + ": " + what + ".";
  }

 private:
  // The first blank-delimited word of the next line; empty past the end.
  std::string NextToken() {
    if (!Ok() || next_ >= lines_.size()) return {};
    const std::string_view line = lines_[next_++];
    const std::size_t start = line.find_first_not_of(" \t");
    if (start == std::string_view::npos) {
      Fail("a number is missing");
      return {};
    }
    const std::size_t end = line.find_first_of(" \t", start);
    return std::string(line.substr(start, end == std::string_view::npos ? line.npos : end - start));
  }

  std::vector<std::string_view> lines_;
  std::size_t next_ = 0;
  std::string problem_;
};

void AddLine(std::string& text, std::string_view line) {
  text += line;
  text += "\r\n";
}

// Reads the values at path; a path through the job's folder as opened is
// named to the user by the folder's path.
// named gives a text with the path through the folder named by the folder's.
std::optional<extended_estimating_record> ReadValuesFile(
    const std::string& path, const std::function<std::string(const std::string&)>& named) {
  std::string bytes;
  std::string problem;
  try {
    if (!ReadFileStartWithRetries(path, -1, bytes, kLargestValuesFile))
      problem = "The file is far too large.";
  } catch (const KvError& e) {
    problem = e.Message();
  }
  std::optional<extended_estimating_record> values;
  if (problem.empty()) values = ParseExtendedEstimatingValues(bytes, problem);
  if (!values) {
    const std::string text =
        "The extended estimating values in the following file cannot be read: " + LineBreak + path +
        DoubleLineBreak + problem + DoubleLineBreak +
        "All extended estimating values are taken as zero and every coat as unused.";
    ShowErrorMessage(named(text));
  }
  return values;
}

}  // namespace

void SetDefaultExtendedEstimatingValues(extended_estimating_record& values) {
  values = extended_estimating_record{};
  for (coating_record& coat : values.coat_info) coat.name = std::string(kUnusedCoatName);
}

extended_estimating_record DefaultExtendedEstimatingValues() {
  extended_estimating_record values;
  SetDefaultExtendedEstimatingValues(values);
  return values;
}

bool ExtendedEstimatingValuesDiffer(const extended_estimating_record& a,
                                    const extended_estimating_record& b) {
  for (int i = 0; i < kMaxCoats; ++i) {
    const coating_record& x = a.coat_info[static_cast<std::size_t>(i)];
    const coating_record& y = b.coat_info[static_cast<std::size_t>(i)];
    if (x.one_gallon_yield != y.one_gallon_yield || x.one_gallon_cost != y.one_gallon_cost ||
        x.percent_overspray != y.percent_overspray || x.sq_ft_per_hour != y.sq_ft_per_hour ||
        NameForComparison(x.name) != NameForComparison(y.name))
      return true;
  }
  return a.coats != b.coats || a.prep_cost_per_sq_ft_steel != b.prep_cost_per_sq_ft_steel ||
         a.prep_cost_per_sq_ft_aluminum != b.prep_cost_per_sq_ft_aluminum ||
         a.welding_rod_metal != b.welding_rod_metal || a.lineal_rod_feet != b.lineal_rod_feet ||
         a.rod_cost != b.rod_cost || a.shipping_cost_per_cwt != b.shipping_cost_per_cwt ||
         a.shop_labor_cost != b.shop_labor_cost || a.field_labor_cost != b.field_labor_cost ||
         a.equipment_labor_cost != b.equipment_labor_cost || a.crane_labor_cost != b.crane_labor_cost ||
         a.spraying_labor_cost != b.spraying_labor_cost;
}

std::string ExtendedEstimatingValuesText(const extended_estimating_record& values) {
  std::string text;
  AddLine(text, std::to_string(kCurrentExtendedEstimatingLayoutMark));
  AddLine(text, std::to_string(values.coats));
  for (const coating_record& coat : values.coat_info) {
    // A line break in a name would shift every later value of the file.
    if (coat.name.find_first_of("\r\n") != std::string::npos)
      throw KvError("A coat name cannot hold a line break.");
    AddLine(text, FixedTwoDecimals(coat.one_gallon_yield));
    AddLine(text, FixedTwoDecimals(coat.one_gallon_cost));
    AddLine(text, FixedTwoDecimals(coat.percent_overspray));
    AddLine(text, FixedTwoDecimals(coat.sq_ft_per_hour));
    AddLine(text, coat.name);
  }
  AddLine(text, FixedTwoDecimals(values.prep_cost_per_sq_ft_steel));
  AddLine(text, FixedTwoDecimals(values.prep_cost_per_sq_ft_aluminum));
  AddLine(text, std::to_string(values.welding_rod_metal));
  for (int size = 0; size < kWeldSizes; ++size) {
    AddLine(text, FixedTwoDecimals(values.lineal_rod_feet[static_cast<std::size_t>(size)]));
    AddLine(text, FixedTwoDecimals(values.rod_cost[static_cast<std::size_t>(size)]));
  }
  for (double rate : {values.shipping_cost_per_cwt, values.shop_labor_cost, values.field_labor_cost,
                      values.equipment_labor_cost, values.crane_labor_cost, values.spraying_labor_cost})
    AddLine(text, FixedTwoDecimals(rate));
  return text;
}

std::optional<extended_estimating_record> ParseExtendedEstimatingValues(std::string_view text,
                                                                        std::string& problem) {
  ValueLineReader in(text);
  extended_estimating_record values;
  const int first = in.Integer();
  const bool currentLayout = first == kCurrentExtendedEstimatingLayoutMark;
  values.coats = currentLayout ? in.Integer() : first;
  // The summaries print the first `coats` coats: a count beyond the five
  // stored would reach past them.
  if (in.Ok() && (values.coats < 0 || values.coats > kMaxCoats))
    in.Fail("the number of coats, " + std::to_string(values.coats) + ", is not 0 to 5");
  for (coating_record& coat : values.coat_info) {
    coat.one_gallon_yield = in.Number();
    coat.one_gallon_cost = in.Number();
    coat.percent_overspray = in.Number();
    coat.sq_ft_per_hour = in.Number();
    coat.name = in.Name();
  }
  values.prep_cost_per_sq_ft_steel = in.Number();
  values.prep_cost_per_sq_ft_aluminum = in.Number();
  values.welding_rod_metal = in.Integer();
  for (int size = 0; size < kWeldSizes; ++size) {
    values.lineal_rod_feet[static_cast<std::size_t>(size)] = in.Number();
    values.rod_cost[static_cast<std::size_t>(size)] = in.Number();
  }
  values.shipping_cost_per_cwt = in.Number();
  values.shop_labor_cost = in.Number();
  values.field_labor_cost = in.Number();
  if (currentLayout) {
    values.equipment_labor_cost = in.Number();
    values.crane_labor_cost = in.Number();
  }
  values.spraying_labor_cost = in.Number();
  if (!in.Ok()) {
    problem = in.Problem();
    return std::nullopt;
  }
  return values;
}

extended_estimating_record ReadExtendedEstimatingValues(const std::string& dataRoot, int folderNumber,
                                                        int jobNumber) {
  // The job's file is read through its folder as opened: a member's link at
  // the folder's name gets none of theirs read as the job's. The default
  // is read through the system folder as opened.
  if (const auto opened = OpenJobFolderWherePresent(dataRoot, folderNumber)) {
    const OpenedJobFolder& folder = *opened;
    const std::string jobPath = folder.PathOf(ExtendedEstimatingFileName(dataRoot, folderNumber, jobNumber));
    const std::optional<extended_estimating_record> read =
        NamingTheJobFolder(folder, [&]() -> std::optional<extended_estimating_record> {
          if (FileExists(jobPath).Absent()) return std::nullopt;
          return ReadValuesFile(jobPath,
                                [&folder](const std::string& text) { return folder.NamedByPath(text); })
              .value_or(DefaultExtendedEstimatingValues());
        });
    if (read) return *read;
  }
  const SystemFolderForReading system(DefaultExtendedEstimatingFileName(dataRoot));
  try {
    if (FileExists(system.Through()).Absent()) return DefaultExtendedEstimatingValues();
    return ReadValuesFile(system.Through(),
                          [&system](const std::string& text) { return system.NamedByPath(text); })
        .value_or(DefaultExtendedEstimatingValues());
  } catch (KvError& e) {
    e.SetMessage(system.NamedByPath(e.Message()));
    throw;
  }
}

void WriteExtendedEstimatingValues(const std::string& dataRoot, int folderNumber, int jobNumber,
                                   const extended_estimating_record& values, bool alsoWriteDefaults) {
  const std::string text = ExtendedEstimatingValuesText(values);
  SaveFileInJobFolder(ExtendedEstimatingFileName(dataRoot, folderNumber, jobNumber), text);
  if (alsoWriteDefaults) SaveFileInSystemFolder(DefaultExtendedEstimatingFileName(dataRoot), text);
}

}  // namespace kv
