#pragma once
// Which plates the shop cuts on a shear, by metal family: the thickness range
// (millimetres, both bounds included) and whether the kerf of the stock
// sheets is then taken as zero. A shear makes straight cuts right across a
// sheet, so a sheared group is laid out for guillotine cuts.
//
// File (the job's "ShearingThresholds._0012" in its folder, or the
// system-wide "ShearingThresholds.Def" at the data root): Windows-1252 text,
// 36 CRLF lines, three for each of the 12 families in the order of
// TShearingThresholds: the minimum and the maximum as fixed-point numbers
// with 4 decimals and a point ("0.0000"), then "1" when the family's kerfs
// are zeroed, else "0". Readers take only a line that is exactly "1" as true.
//
// Failures: no file at all is not one (built-in values: 0, 0, zero kerf);
// a number that cannot be read or a file that ends early raises KvError
// naming the file; writes are crash-safe and raise the file layer's error.
#include <array>
#include <string>

namespace kv {

struct TShearingFamilyThresholds {
  double MinimumThickness = 0;  // millimetres
  double MaximumThickness = 0;
  bool ZeroKerfs = true;

  bool operator==(const TShearingFamilyThresholds&) const = default;
};

constexpr int kShearingFamilyCount = 12;
enum ShearingFamily : int {
  kShearCarbonSteel = 0,
  kShearStainlessSteel = 1,
  kShearAluminum = 2,
  // 3..11: nine families kept for later metals; stored and compared only.
};

struct TShearingThresholds {
  std::array<TShearingFamilyThresholds, kShearingFamilyCount> Families{};

  TShearingFamilyThresholds& CarbonSteel() { return Families[kShearCarbonSteel]; }
  TShearingFamilyThresholds& StainlessSteel() { return Families[kShearStainlessSteel]; }
  TShearingFamilyThresholds& Aluminum() { return Families[kShearAluminum]; }
  bool operator==(const TShearingThresholds&) const = default;
};

// The 36 lines, each ending in CR LF.
std::string ShearingThresholdsText(const TShearingThresholds& thresholds);
// The reverse; name is for the message of a malformed text.
TShearingThresholds ParseShearingThresholdsText(const std::string& text, const std::string& name);

// The job's file, else the default file, else the built-in values.
TShearingThresholds ReadShearingThresholds(const std::string& dataRoot, int folderNumber, int jobNumber);
// The job's file, then with makeDefault the default file too.
void SaveShearingThresholds(const std::string& dataRoot, int folderNumber, int jobNumber,
                            const TShearingThresholds& thresholds, bool makeDefault);

// True when a minimum or maximum of any family differs by more than 0.0001 mm
// or a zero-kerf flag differs.
bool ShearingThresholdsDiffer(const TShearingThresholds& a, const TShearingThresholds& b);

// Bar grating is never sheared. thicknessCode is a plate thickness code
// (sixteenths below 209, else a sheet gauge), in every dimension system.
bool PlateIsShearable(int materialType, int thicknessCode, int grade, const TShearingThresholds& thresholds);
bool ZeroKerfWhenShearing(int materialType, int grade, const TShearingThresholds& thresholds);

}  // namespace kv
