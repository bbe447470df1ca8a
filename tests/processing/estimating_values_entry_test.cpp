// The estimating values editor apart from its form: the texts it shows for
// a record, every input check with its code and the input it names, the
// coats' rules, and the error texts.
#include "processing/estimating_values_entry.h"

#include <gtest/gtest.h>

#include <functional>

namespace kv {
namespace {

using In = EstimatingValuesInput;

// What the editor shows for the built-in defaults, with the steel button
// checked: every input valid.
TEstimatingValuesEntry ValidEntry() {
  TEstimatingValuesEntry entry = LoadEstimatingValuesEntry(DefaultExtendedEstimatingValues());
  // The fields are name, cost per gallon, coverage, application rate and overspray. Coat 1 is made
  // active with numbers that pass every check, while coat 2 stays unused, which the cases on coat
  // order rely on.
  entry.Coats[0] = {"Primer", "$12.5", "400", "250", "10"};
  return entry;
}

// Checks the way from record to text: two decimals, commas between thousands, a dollar sign on
// money but not on coverage, and N/A for a coat whose stored name is only blanks.
TEST(EstimatingValuesEntry, ShowsMoneyWithDollarsAndThousandsWhateverTheLocale) {
  extended_estimating_record values = DefaultExtendedEstimatingValues();
  values.shop_labor_cost = 1234.5;
  values.coat_info[2].one_gallon_yield = 1234567.126;
  values.coat_info[3].name = "  ";
  values.welding_rod_metal = kAluminumElectrodes;
  const TEstimatingValuesEntry entry = LoadEstimatingValuesEntry(values);
  EXPECT_EQ(entry.ShopLabor, "$1,234.50");
  EXPECT_EQ(entry.SprayLabor, "$0.00");
  // The third decimal is rounded, not cut off: 1234567.126 ends in .13.
  EXPECT_EQ(entry.Coats[2].Coverage, "1,234,567.13");
  EXPECT_EQ(entry.Coats[2].CostPerGallon, "$0.00");
  EXPECT_EQ(entry.Coats[3].Name, "N/A");
  // The record holds one metal code, which the entry shows as two separate buttons.
  EXPECT_TRUE(entry.AluminumElectrodes);
  EXPECT_FALSE(entry.SteelElectrodes);
  // Rounding carries 999.995 up to 1000, so the comma has to be placed after rounding; grouping
  // the unrounded number would miss it.
  EXPECT_EQ(EstimatingDecimalText(999.995), "1,000.00");
  EXPECT_EQ(EstimatingMoneyText(123), "$123.00");
}

// Each case starts from a valid entry and breaks it, so the code can only come from that edit.
// Money gives 150 to 152 and plain decimals 160 to 162, in both for unreadable text, too large a
// whole part, and too many decimals. 163 and 164 are zeros an active coat may not have; 300 and
// 301 concern coat names.
TEST(EstimatingValuesEntry, EachCheckGivesItsCodeAtItsInput) {
  struct Case {
    const char* what;
    std::function<void(TEstimatingValuesEntry&)> edit;
    int code;
    In input;
    // Counts from 0 within a repeated input, so coat 2 is index 1. Inputs that exist only once
    // report 0.
    int index;
  } cases[] = {
      {"spray rate of letters", [](auto& e) { e.SprayLabor = "ten"; }, 150, In::SprayLabor, 0},
      {"spray rate above 999", [](auto& e) { e.SprayLabor = "$1,000"; }, 151, In::SprayLabor, 0},
      {"cost per gallon 12.555", [](auto& e) { e.Coats[0].CostPerGallon = "12.555"; }, 152,
       In::CoatCostPerGallon, 0},
      {"two dollar signs", [](auto& e) { e.Coats[0].CostPerGallon = "$$12"; }, 150, In::CoatCostPerGallon, 0},
      {"coverage with a dollar", [](auto& e) { e.Coats[0].Coverage = "$400"; }, 160, In::CoatCoverage, 0},
      {"coverage 0", [](auto& e) { e.Coats[0].Coverage = "0"; }, 163, In::CoatCoverage, 0},
      {"coverage 100000", [](auto& e) { e.Coats[0].Coverage = "100000"; }, 161, In::CoatCoverage, 0},
      {"application rate 0.00", [](auto& e) { e.Coats[0].ApplicationRate = "0.00"; }, 164,
       In::CoatApplicationRate, 0},
      {"overspray 100", [](auto& e) { e.Coats[0].Overspray = "100"; }, 161, In::CoatOverspray, 0},
      {"overspray 9.999", [](auto& e) { e.Coats[0].Overspray = "9.999"; }, 162, In::CoatOverspray, 0},
      {"31-character name", [](auto& e) { e.Coats[1].Name = std::string(31, 'P'); }, 300, In::CoatName, 1},
      {"coat 1 blank, coat 2 named",
       [](auto& e) {
         // A blank name makes coat 1 unused. The error is placed at the named coat that follows
         // it, not at the gap.
         e.Coats[0].Name = " ";
         e.Coats[1].Name = "Top";
       },
       301, In::CoatName, 1},
      {"coat 3 named after unused coat 2", [](auto& e) { e.Coats[2].Name = "Top"; }, 301, In::CoatName, 2},
      {"negative fillet feet", [](auto& e) { e.FilletWeldFeet[4] = "-5"; }, 160, In::FilletWeldFeet, 4},
      {"fillet feet 100000", [](auto& e) { e.FilletWeldFeet[8] = "100000"; }, 161, In::FilletWeldFeet, 8},
      {"electrode cost 1000", [](auto& e) { e.ElectrodeCost[2] = "1000"; }, 151, In::ElectrodeCost, 2},
      {"steel prep empty", [](auto& e) { e.SteelPrep = ""; }, 150, In::SteelPrep, 0},
      {"aluminum prep 0.001", [](auto& e) { e.AluminumPrep = "0.001"; }, 152, In::AluminumPrep, 0},
      {"shop rate 10000", [](auto& e) { e.ShopLabor = "10000"; }, 151, In::ShopLabor, 0},
      {"field rate x", [](auto& e) { e.FieldLabor = "x"; }, 150, In::FieldLabor, 0},
      {"equipment rate 1.234", [](auto& e) { e.EquipmentLabor = "1.234"; }, 152, In::EquipmentLabor, 0},
      {"crane rate 1e9", [](auto& e) { e.CraneLabor = "1e9"; }, 151, In::CraneLabor, 0},
      {"shipping words", [](auto& e) { e.Shipping = "per CWT"; }, 150, In::Shipping, 0},
      {"first error decides",
       [](auto& e) {
         // Shipping is spoiled first, yet spray labor is reported: the order of the checks
         // decides, not the order of the edits. Both texts give 150, so only the reported input
         // tells them apart.
         e.Shipping = "x";
         e.SprayLabor = "x";
       },
       150, In::SprayLabor, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TEstimatingValuesEntry entry = ValidEntry();
    c.edit(entry);
    extended_estimating_record values = DefaultExtendedEstimatingValues();
    // A marker in the output record: if a refused entry still wrote its shop rate, this value
    // would be gone.
    values.shop_labor_cost = 77;
    EstimatingValuesErrorPlace place;
    EXPECT_EQ(TransferEstimatingValuesEntry(entry, DefaultExtendedEstimatingValues(), values, place), c.code);
    EXPECT_EQ(place.Input, c.input);
    EXPECT_EQ(place.Index, c.index);
    EXPECT_EQ(values.shop_labor_cost, 77);  // nothing is taken from a refused entry
  }
}

// Uses values at the edge of what is accepted, next to the refused ones in the table above, and
// checks that each text lands in its own field of the record.
TEST(EstimatingValuesEntry, ValidTextsBuildTheRecord) {
  TEstimatingValuesEntry entry = ValidEntry();
  // Thirty characters is the longest name accepted; one more gives code 300.
  entry.Coats[1].Name = std::string(30, 'T');
  // Blanks around the text and one leading dollar sign are allowed, so this reads as 999.5.
  entry.Coats[1].CostPerGallon = " $999.50 ";
  entry.Coats[1].Coverage = "350";
  entry.Coats[1].ApplicationRate = "200.5";
  entry.Coats[1].Overspray = "99";
  entry.Coats[2].Name = "n / a";
  entry.Coats[2].Coverage = "garbage";  // an unused coat's numbers are not read
  entry.FilletWeldFeet[0] = "120.5";
  entry.ElectrodeCost[0] = "$3.75";
  // With neither button checked the entry is still accepted, and the metal is stored as 0.
  entry.SteelElectrodes = false;
  entry.AluminumElectrodes = false;
  entry.ShopLabor = "9999.99";
  extended_estimating_record asRead = DefaultExtendedEstimatingValues();
  // Marks the record as it was read. The unused third coat has to keep this 42, because its
  // numbers come from here and not from the text typed in.
  asRead.coat_info[2].one_gallon_yield = 42;
  extended_estimating_record values;
  EstimatingValuesErrorPlace place;
  ASSERT_EQ(TransferEstimatingValuesEntry(entry, asRead, values, place), 0);
  EXPECT_EQ(place.Input, In::None);
  // Counts the active coats only: "Primer" and the thirty-letter name, but not the third.
  EXPECT_EQ(values.coats, 2);
  EXPECT_EQ(values.coat_info[0].name, "Primer");
  EXPECT_EQ(values.coat_info[0].one_gallon_cost, 12.5);
  EXPECT_EQ(values.coat_info[0].one_gallon_yield, 400);
  EXPECT_EQ(values.coat_info[0].sq_ft_per_hour, 250);
  EXPECT_EQ(values.coat_info[0].percent_overspray, 10);
  EXPECT_EQ(values.coat_info[1].one_gallon_cost, 999.5);
  EXPECT_EQ(values.coat_info[1].sq_ft_per_hour, 200.5);
  EXPECT_EQ(values.coat_info[2].name, "N/A");
  EXPECT_EQ(values.coat_info[2].one_gallon_yield, 42);
  EXPECT_EQ(values.lineal_rod_feet[0], 120.5);
  EXPECT_EQ(values.rod_cost[0], 3.75);
  EXPECT_EQ(values.welding_rod_metal, 0);
  EXPECT_EQ(values.shop_labor_cost, 9999.99);
}

// The first four names leave coat 1 as the only active one and are stored as N/A. Lower-case "n/a"
// without blanks is an ordinary name: it makes two coats and is stored as typed.
TEST(EstimatingValuesEntry, OnlyBlankOrNSlashAWithBlanksMarksAnUnusedCoat) {
  struct Case {
    const char* name;
    int coats;
    const char* stored;
  } cases[] = {
      {"", 1, "N/A"}, {"N/A", 1, "N/A"}, {"n / a", 1, "N/A"}, {"N / A ", 1, "N/A"}, {"n/a", 2, "n/a"}};
  for (const Case& c : cases) {
    TEstimatingValuesEntry entry = ValidEntry();
    // The numbers would all pass for an active coat, so the result depends on the name alone.
    entry.Coats[1] = {c.name, "1", "1", "1", "1"};
    extended_estimating_record values;
    EstimatingValuesErrorPlace place;
    ASSERT_EQ(TransferEstimatingValuesEntry(entry, DefaultExtendedEstimatingValues(), values, place), 0)
        << c.name;
    EXPECT_EQ(values.coats, c.coats) << c.name;
    EXPECT_EQ(values.coat_info[1].name, c.stored) << c.name;
  }
}

// Sends the defaults through text and back, which shows that formatting and parsing agree, down to
// commas and dollar signs.
TEST(EstimatingValuesEntry, TheDefaultsShownAndAcceptedDifferOnlyInTheElectrodeMetal) {
  const extended_estimating_record defaults = DefaultExtendedEstimatingValues();
  extended_estimating_record values;
  EstimatingValuesErrorPlace place;
  ASSERT_EQ(TransferEstimatingValuesEntry(LoadEstimatingValuesEntry(defaults), defaults, values, place), 0);
  EXPECT_EQ(values.welding_rod_metal, kSteelElectrodes);
  // The metal is the one expected difference: the defaults show as steel and come back with the
  // steel code. With it set to 0 the comparison must find nothing else changed.
  values.welding_rod_metal = 0;
  EXPECT_FALSE(ExtendedEstimatingValuesDiffer(values, defaults));
}

// Codes without a text of their own, such as 153 just past the price errors and 0 for an accepted
// entry, get the general sentence with the number filled in.
TEST(EstimatingValuesErrorText, EachCodeHasItsText) {
  struct Row {
    int code;
    const char* text;
  } rows[] = {
      {150, "Error: Invalid price specified."},
      {151, "Error: Whole-number portion of price exceeds maximum allowable value."},
      {152, "Error: Price contains more than 2 digits after decimal point."},
      {160, "Error: Invalid decimal number specified."},
      {161, "Error: Whole-number portion of decimal number exceeds maximum allowable value."},
      {162, "Error: Decimal number contains more than 2 digits after decimal point."},
      {163, "Error: The yield cannot be 0.00 unless the coat name is N/A."},
      {164, "Error: The coverage cannot be 0.00 unless the coat name is N/A."},
      {300, "Error: Paint / Primer coat name exceeds 30 characters."},
      {301,
       "Error: An unused coat precedes an active coat.\r\n\r\nIf any of the paint / primer coats are unused "
       "(as "
       "indicated by a blank coat name or a name of N/A), they cannot be followed by active coats.  For "
       "example, if Coat #2 is unused, Coat #3 cannot be an active coat.  Place all unused coats at the "
       "end."},
      {153, "Error 153 occurred.  No description of this error is available."},
      {0, "Error 0 occurred.  No description of this error is available."},
  };
  for (const Row& r : rows) EXPECT_EQ(EstimatingValuesErrorText(r.code), r.text) << r.code;
}

}  // namespace
}  // namespace kv
