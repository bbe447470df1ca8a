#pragma once
// The extended estimating values of a job: paint and primer coats, cleaning
// of the painted surface, fillet-weld electrodes, shipping and the hourly
// rates of the four kinds of labour hours. The estimating summaries turn them
// into the job's cost lines.
//
// On disk: a job keeps its own in ExtdEst._0012 in its folder; jobs without
// one read the data root's ExtdEst.Def, and without that the built-in zeros.
// Windows-1252 text, one value per CRLF line, 54 lines: -172 (the mark of
// this layout), coats, five lines per coat 1..5 (yield, cost per gallon,
// overspray percent, square feet per hour, name), steel and aluminum
// preparation cost, electrode metal, two lines per weld size 1..9 (lineal
// feet, electrode cost per pound), shipping per hundredweight, shop, field,
// equipment and crane rates, spraying rate. Decimals are written with
// exactly two places and "."; integers plainly. An older 52-line layout
// (no mark line, no equipment and crane rates) is still read, never written.
//
// Failures: a file that is missing falls back as above; a file that cannot
// be read, or holds a line that is no number where a number belongs, a
// number too large to be written back (62 digits or more before the point)
// or a coat count outside 0..5, is reported in an error dialog that names
// the file, and the built-in zeros are used, so a report never prints from
// half a file and the editor never holds a value it cannot save. A file shorter
// than its layout is not damaged: what it lacks reads as 0 (names as empty).
// Saves are crash-safe: the old file or the new one, never a half.
#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace kv {

constexpr int kMaxCoats = 5;
constexpr int kWeldSizes = 9;  // fillet sizes 1/8, 3/16, 1/4, 5/16, 3/8, 1/2, 5/8, 3/4 and 1 inch
constexpr int kMaxCoatNameLength = 30;
constexpr int kCurrentExtendedEstimatingLayoutMark = -172;
inline constexpr std::string_view kUnusedCoatName = "N/A";

struct coating_record {
  double one_gallon_yield = 0;   // square feet covered by one gallon
  double one_gallon_cost = 0;    // dollars per gallon
  double percent_overspray = 0;  // percent
  double sq_ft_per_hour = 0;     // application rate
  std::string name;              // "N/A" marks an unused coat
  bool operator==(const coating_record&) const = default;
};

// Index 0 is coat 1.
using coating_record_list = std::array<coating_record, kMaxCoats>;
// Index 0 is weld size 1 (1/8 inch).
using lineal_rod_feet_array = std::array<double, kWeldSizes>;
using rod_cost_array = std::array<double, kWeldSizes>;

constexpr int kSteelElectrodes = 1;  // steel or stainless steel
constexpr int kAluminumElectrodes = 3;

struct extended_estimating_record {
  int coats = 0;  // the active coats, the first `coats` of coat_info
  coating_record_list coat_info{};
  double prep_cost_per_sq_ft_steel = 0;
  double prep_cost_per_sq_ft_aluminum = 0;
  int welding_rod_metal = 0;  // kSteelElectrodes, kAluminumElectrodes, or 0 when neither was chosen
  lineal_rod_feet_array lineal_rod_feet{};
  rod_cost_array rod_cost{};  // per pound
  double shipping_cost_per_cwt = 0;
  double shop_labor_cost = 0;  // this and the four below: per hour
  double field_labor_cost = 0;
  double equipment_labor_cost = 0;
  double crane_labor_cost = 0;
  double spraying_labor_cost = 0;
};

// Every number 0, every coat name "N/A".
void SetDefaultExtendedEstimatingValues(extended_estimating_record& values);
extended_estimating_record DefaultExtendedEstimatingValues();

// True when any field differs: numbers compared exactly, names after
// trimming blanks, with a blank name counting as "N/A".
bool ExtendedEstimatingValuesDiffer(const extended_estimating_record& a, const extended_estimating_record& b);

// The file's text in the current layout.
std::string ExtendedEstimatingValuesText(const extended_estimating_record& values);
// Reads either layout. A damaged text gives nothing and, in problem, what
// is wrong and on which line.
std::optional<extended_estimating_record> ParseExtendedEstimatingValues(std::string_view text,
                                                                        std::string& problem);

// The job's file, else the data root's default file, else the built-in
// zeros; a damaged or unreadable file is reported and gives the zeros.
extended_estimating_record ReadExtendedEstimatingValues(const std::string& dataRoot, int folderNumber,
                                                        int jobNumber);
// Saves the job's file and, with alsoWriteDefaults, the default file. The
// file layer's failure (after its retries) raises KvError.
void WriteExtendedEstimatingValues(const std::string& dataRoot, int folderNumber, int jobNumber,
                                   const extended_estimating_record& values, bool alsoWriteDefaults);

}  // namespace kv
