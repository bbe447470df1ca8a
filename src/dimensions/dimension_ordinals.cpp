/*
 * Builds one in-memory dictionary of dimension codes on first use and answers lookups against it
 * in both directions, text to code and code to text. It is filled from the small-size table, a
 * computed run of gauges and a computed run of sixteenths, then indexed by code in a plain array
 * and by text in two hash maps, one with gauges and one without. A text lookup goes through the
 * two normalising functions first, because the maps hold only canonical spellings and some decimal
 * synonyms. After construction the dictionary never changes, so all lookups share it.
 */
#include "dimensions/dimension_ordinals.h"

#include <algorithm>
#include <charconv>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "dimensions/lengths.h"
#include "dimensions/thickness_codes.h"
#include "shared/ansi_codec.h"
#include "shared/number_text.h"

namespace kv {

namespace {

// One row of the table below. A code of 0 is resolved only while the dictionary is built, so it
// depends on the rows before it: adding or removing a row moves the codes that follow, up to the
// next row with an explicit code, and job files already hold those codes.
struct ListedSize {
  int code;  // 0: the next multiple of 5 above the code before
  // Must be written exactly as a normalised text ends up (no trailing zeros, no inch mark, a 0
  // before a leading point), or no typed text will ever match the row.
  const char* text;
};

// The small sizes in code order. The four texts from "1.247" to "1.2495" and
// "1.315" appear twice on purpose: both codes of each pair are in old job files.
constexpr ListedSize kSmallSizes[] = {
    {60, "0.01"},   {0, "1/64"},    {0, "0.0161"},  {0, "0.02"},     {0, "0.025"},   {0, "0.03"},
    {0, "1/32"},    {0, "0.032"},   {0, "0.0321"},  {0, "0.035"},    {0, "0.036"},   {0, "0.04"},
    {0, "3/64"},    {0, "0.049"},   {0, "0.05"},    {0, "0.058"},    {0, "0.059"},   {0, "0.06"},
    {147, "0.062"}, {0, "1/16"},    {0, "0.063"},   {0, "0.065"},    {0, "0.07"},    {0, "0.075"},
    {0, "5/64"},    {0, "0.08"},    {0, "0.083"},   {0, "0.09"},     {0, "3/32"},    {0, "0.095"},
    {0, "0.1"},     {0, "0.105"},   {0, "0.109"},   {0, "7/64"},     {0, "0.11"},    {0, "0.115"},
    {0, "0.12"},    {238, "0.122"}, {0, "0.123"},   {245, "1/8"},    {0, "0.13"},    {252, "0.134"},
    {0, "0.14"},    {0, "9/64"},    {0, "0.141"},   {268, "0.145"},  {0, "0.15"},    {271, "0.152"},
    {272, "0.154"}, {274, "0.156"}, {0, "5/32"},    {0, "0.16"},     {283, "0.165"}, {0, "0.17"},
    {0, "11/64"},   {0, "0.175"},   {0, "0.18"},    {0, "3/16"},     {0, "0.1878"},  {0, "0.188"},
    {0, "0.19"},    {321, "0.191"}, {0, "0.2"},     {327, "0.203"},  {0, "13/64"},   {0, "0.21"},
    {338, "0.216"}, {339, "0.218"}, {0, "7/32"},    {0, "0.22"},     {0, "0.225"},   {351, "0.226"},
    {0, "0.23"},    {0, "15/64"},   {363, "0.237"}, {0, "0.24"},     {0, "0.244"},   {0, "0.247"},
    {0, "0.249"},   {385, "1/4"},   {0, "0.2503"},  {0, "0.2508"},   {0, "0.255"},   {0, "0.258"},
    {0, "0.26"},    {0, "17/64"},   {0, "0.27"},    {0, "0.28"},     {0, "9/32"},    {0, "0.29"},
    {0, "19/64"},   {0, "0.3"},     {446, "0.301"}, {0, "0.308"},    {0, "0.31"},    {0, "0.312"},
    {0, "5/16"},    {0, "0.313"},   {0, "0.314"},   {0, "0.3175"},   {0, "0.32"},    {0, "0.321"},
    {491, "0.322"}, {0, "0.325"},   {498, "0.328"}, {0, "21/64"},    {0, "0.33"},    {508, "0.337"},
    {0, "0.34"},    {0, "0.341"},   {516, "0.342"}, {0, "11/32"},    {0, "0.35"},    {0, "0.356"},
    {0, "23/64"},   {0, "0.36"},    {543, "0.365"}, {0, "0.37"},     {550, "3/8"},   {0, "0.3755"},
    {0, "0.38"},    {0, "0.381"},   {0, "0.39"},    {0, "25/64"},    {578, "0.395"}, {0, "0.4"},
    {0, "0.406"},   {0, "13/32"},   {0, "0.41"},    {0, "0.42"},     {0, "27/64"},   {0, "0.43"},
    {612, "0.432"}, {0, "7/16"},    {617, "0.438"}, {0, "0.44"},     {0, "0.45"},    {0, "29/64"},
    {0, "0.46"},    {0, "15/32"},   {0, "0.47"},    {0, "0.48"},     {0, "31/64"},   {0, "0.49"},
    {0, "0.4985"},  {0, "0.4995"},  {675, "1/2"},   {0, "0.506"},    {0, "0.51"},    {0, "33/64"},
    {0, "0.52"},    {0, "0.53"},    {0, "17/32"},   {0, "0.54"},     {0, "35/64"},   {0, "0.55"},
    {0, "0.56"},    {0, "9/16"},    {0, "0.57"},    {0, "37/64"},    {0, "0.58"},    {0, "0.59"},
    {0, "19/32"},   {0, "0.6"},     {0, "39/64"},   {0, "0.61"},     {0, "0.62"},    {0, "0.6235"},
    {0, "0.6245"},  {0, "5/8"},     {0, "0.63"},    {0, "0.631"},    {0, "0.632"},   {0, "0.635"},
    {0, "0.64"},    {0, "41/64"},   {0, "0.65"},    {0, "21/32"},    {0, "0.66"},    {0, "0.67"},
    {0, "43/64"},   {0, "0.68"},    {0, "11/16"},   {856, "0.688"},  {0, "0.69"},    {0, "0.7"},
    {0, "45/64"},   {0, "0.71"},    {0, "23/32"},   {0, "0.72"},     {0, "0.73"},    {0, "47/64"},
    {0, "0.74"},    {0, "0.7485"},  {0, "0.749"},   {0, "0.7495"},   {920, "3/4"},   {0, "0.758"},
    {0, "0.76"},    {0, "0.763"},   {0, "49/64"},   {0, "0.767"},    {0, "0.77"},    {0, "0.78"},
    {0, "25/32"},   {0, "0.79"},    {0, "51/64"},   {0, "0.8"},      {0, "0.81"},    {0, "13/16"},
    {0, "0.82"},    {0, "53/64"},   {0, "0.83"},    {0, "0.84"},     {0, "27/32"},   {0, "0.85"},
    {0, "55/64"},   {0, "0.86"},    {0, "0.87"},    {0, "0.8735"},   {0, "0.8745"},  {0, "7/8"},
    {0, "0.88"},    {0, "0.883"},   {0, "0.89"},    {0, "57/64"},    {0, "0.9"},     {0, "29/32"},
    {0, "0.91"},    {0, "0.92"},    {0, "59/64"},   {0, "0.93"},     {0, "15/16"},   {0, "0.94"},
    {0, "0.95"},    {0, "61/64"},   {0, "0.96"},    {0, "31/32"},    {0, "0.97"},    {0, "0.98"},
    {0, "63/64"},   {0, "0.99"},    {0, "0.9975"},  {0, "0.9985"},   {0, "0.9995"},  {1165, "1"},
    {0, "1.008"},   {0, "1.009"},   {0, "1.01"},    {0, "1.02"},     {0, "1.03"},    {0, "1 1/32"},
    {0, "1.04"},    {0, "1.05"},    {0, "1.06"},    {0, "1 1/16"},   {0, "1.07"},    {0, "1.08"},
    {0, "1.09"},    {0, "1 3/32"},  {0, "1.1"},     {0, "1.11"},     {0, "1.12"},    {0, "1.123"},
    {0, "1.1245"},  {0, "1.247"},   {0, "1.248"},   {0, "1.249"},    {0, "1.2495"},  {0, "1 1/8"},
    {0, "1.13"},    {0, "1.138"},   {0, "1.14"},    {0, "1.15"},     {0, "1 5/32"},  {0, "1.16"},
    {0, "1.17"},    {0, "1.18"},    {0, "1.1855"},  {0, "1.187"},    {0, "1 3/16"},  {0, "1.19"},
    {0, "1.2"},     {0, "1 7/32"},  {0, "1.22"},    {0, "1.23"},     {0, "1.24"},    {0, "1.247"},
    {0, "1.248"},   {0, "1.249"},   {0, "1.2495"},  {1395, "1 1/4"}, {0, "1.257"},   {0, "1.26"},
    {0, "1.263"},   {0, "1.27"},    {0, "1.28"},    {0, "1 9/32"},   {0, "1.29"},    {0, "1.3"},
    {0, "1.31"},    {0, "1.315"},   {0, "1 5/16"},  {0, "1.315"},    {0, "1.32"},    {0, "1.33"},
    {0, "1.34"},    {0, "1 11/32"}, {0, "1.35"},    {0, "1.36"},     {0, "1.37"},    {0, "1.373"},
    {0, "1.3745"},  {0, "1 3/8"},   {0, "1.38"},    {0, "1.388"},    {0, "1.39"},    {0, "1.4"},
    {0, "1 13/32"}, {0, "1.41"},    {0, "1.42"},    {0, "1.426"},    {0, "1.43"},    {0, "1 7/16"},
    {0, "1.44"},    {0, "1.45"},    {0, "1.46"},    {0, "1 15/32"},  {0, "1.47"},    {0, "1.48"},
    {0, "1.49"},    {0, "1.498"},   {0, "1.4995"},  {1605, "1 1/2"}, {0, "1.51"},    {0, "1.513"},
    {0, "1.52"},    {0, "1.53"},    {0, "1 17/32"}, {0, "1.54"},     {0, "1.55"},    {0, "1.56"},
    {0, "1 9/16"},  {0, "1.57"},    {0, "1.58"},    {0, "1.59"},     {0, "1 19/32"}, {0, "1.6"},
    {0, "1.61"},    {0, "1.62"},    {0, "1 5/8"},   {0, "1.63"},     {0, "1.64"},    {0, "1.65"},
    {0, "1 21/32"}, {0, "1.66"},    {0, "1.67"},    {0, "1.68"},     {0, "1 11/16"}, {0, "1.69"},
    {0, "1.7"},     {0, "1.71"},    {0, "1 23/32"}, {0, "1.72"},     {0, "1.73"},    {0, "1.74"},
    {0, "1.743"},   {0, "1.748"},   {0, "1.7495"},  {1785, "1 3/4"}, {0, "1.76"},    {0, "1.763"},
    {0, "1.77"},    {0, "1.78"},    {0, "1 25/32"}, {0, "1.79"},     {0, "1.8"},     {0, "1.81"},
    {0, "1 13/16"}, {0, "1.82"},    {0, "1.83"},    {0, "1.84"},     {0, "1 27/32"}, {0, "1.85"},
    {0, "1.86"},    {0, "1.87"},    {0, "1 7/8"},   {0, "1.88"},     {0, "1.89"},    {0, "1.9"},
    {0, "1 29/32"}, {0, "1.91"},    {0, "1.92"},    {0, "1.93"},     {0, "1 15/16"}, {0, "1.94"},
    {0, "1.95"},    {0, "1.96"},    {0, "1 31/32"}, {0, "1.97"},     {0, "1.98"},    {0, "1.99"},
    {0, "1.998"},   {0, "1.9995"},  {1960, "2"},    {0, "2.022"},    {0, "2 1/16"},  {0, "2 1/8"},
    {0, "2 3/16"},  {0, "2 1/4"},   {0, "2 5/16"},  {0, "2 3/8"},    {0, "2 7/16"},  {0, "2 1/2"},
    {0, "2 9/16"},  {0, "2 5/8"},   {0, "2 11/16"}, {0, "2 3/4"},    {0, "2 13/16"}, {0, "2 7/8"},
    {0, "2 15/16"}, {2045, "3"},    {0, "3.052"},   {0, "3 1/16"},   {0, "3.072"},   {0, "3 1/8"},
    {0, "3 3/16"},  {0, "3 1/4"},   {0, "3 5/16"},  {0, "3 3/8"},    {0, "3 7/16"},  {0, "3 1/2"},
    {0, "3 9/16"},  {0, "3 5/8"},   {0, "3 11/16"}, {0, "3 3/4"},    {0, "3 13/16"}, {0, "3 7/8"},
    {0, "3 15/16"}, {2135, "4"},    {0, "4 1/16"},  {0, "4.068"},    {0, "4.102"},   {0, "4 1/8"},
    {0, "4 3/16"},  {0, "4 1/4"},   {0, "4 5/16"},  {0, "4 3/8"},    {0, "4 7/16"},  {0, "4 1/2"},
    {0, "4 9/16"},  {0, "4 5/8"},   {0, "4 11/16"}, {0, "4 3/4"},    {0, "4 13/16"}, {0, "4 7/8"},
    {0, "4 15/16"}, {2225, "5"},    {0, "5 1/16"},  {0, "5 1/8"},    {0, "5 3/16"},  {0, "5 1/4"},
    {0, "5 5/16"},  {0, "5 3/8"},   {0, "5 7/16"},  {0, "5 1/2"},    {0, "5.562"},   {2273, "5.563"},
    {0, "5 9/16"},  {0, "5 5/8"},   {0, "5 11/16"}, {0, "5 3/4"},    {0, "5 13/16"}, {0, "5 7/8"},
    {0, "5 15/16"}, {2310, "6"},    {0, "6 1/16"},  {0, "6 1/8"},    {0, "6 3/16"},  {0, "6 1/4"},
    {0, "6 5/16"},  {0, "6 3/8"},   {0, "6 7/16"},  {0, "6 1/2"},    {0, "6 9/16"},  {0, "6 5/8"},
    {0, "6 11/16"}, {0, "6 3/4"},   {0, "6 13/16"}, {0, "6.845"},    {0, "6 7/8"},   {0, "6 15/16"},
    {0, "6.993"},   {2400, "7"},    {0, "7 1/16"},  {0, "7 1/8"},    {0, "7 3/16"},  {0, "7 1/4"},
    {0, "7 5/16"},  {0, "7 3/8"},   {0, "7 7/16"},  {0, "7 1/2"},    {0, "7 9/16"},  {0, "7 5/8"},
    {0, "7 11/16"}, {0, "7 3/4"},   {0, "7 13/16"}, {0, "7 7/8"},    {0, "7 15/16"}, {0, "7.99"},
};

// Fractions that also accept their exact decimal spelling.
constexpr const char* kFractionsWithDecimalSynonym[] = {
    "1/16",    "1/8",    "3/16",    "1/4",    "5/16",  "3/8",    "7/16",   "1/2",     "9/16",
    "5/8",     "11/16",  "3/4",     "13/16",  "7/8",   "15/16",  "1 1/16", "1 1/8",   "1 3/16",
    "1 1/4",   "1 5/16", "1 3/8",   "1 7/16", "1 1/2", "1 9/16", "1 5/8",  "1 11/16", "1 3/4",
    "1 13/16", "1 7/8",  "1 15/16", "2 3/8",  "2 1/2", "2 7/8",  "3 1/2",  "3 3/4",   "4 1/2",
    "5 1/2",   "6 5/8",  "6 7/8",   "7 1/2",  "7 5/8", "8 5/8",  "9 5/8",  "10 3/4",  "12 3/4"};

// Reads up to the first character that is not a digit and gives 0 when no number starts the text,
// since the result of from_chars is not looked at. It is meant for the fixed table texts, not for
// typed input.
int ParseWholeNumber(std::string_view text) {
  int value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

// The exact value of a canonical text: "0.0161", "20", "17/32", "1 17/32".
double InchesOfCanonicalText(std::string_view text) {
  // The point is tested first, so a decimal is read as a whole and never split. from_chars ignores
  // the locale, so a system with a decimal comma reads the table the same way.
  if (text.find('.') != std::string_view::npos) {
    double value = 0.0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
  }
  double whole = 0.0;
  std::string_view fraction = text;
  // "1 17/32" splits at the blank into 1 and "17/32", which gives 1.53125. Without a blank the
  // whole text stays in fraction and whole stays 0.
  if (const std::size_t blank = text.find(' '); blank != std::string_view::npos) {
    whole = ParseWholeNumber(text.substr(0, blank));
    fraction = text.substr(blank + 1);
  } else if (text.find('/') == std::string_view::npos) {
    // Neither point, blank nor slash: a plain whole number such as "20". Returning here keeps the
    // division below from running without a slash.
    return ParseWholeNumber(text);
  }
  const std::size_t slash = fraction.find('/');
  // The cast must come before the division; with two integers 17/32 would give 0.
  return whole + static_cast<double>(ParseWholeNumber(fraction.substr(0, slash))) /
                     ParseWholeNumber(fraction.substr(slash + 1));
}

std::string ShortestDecimalText(double value) { return FixedNumberTextOrRaise(value, -1); }

// 138 sixteenths give 138 / 16 = 8 with 10 left over, so "8 5/8"; 128 gives just "8". A remainder
// of 0 has to be skipped because the fraction text covers only 1 to 15. The dictionary calls this
// from 128 upward, so the whole part is never 0 there.
std::string WholeAndSixteenthsText(int sixteenths) {
  std::string text = std::to_string(sixteenths / 16);
  if (sixteenths % 16 != 0) text += " " + SixteenthsFractionText(sixteenths % 16);
  return text;
}

// The constructor does all the work in a fixed order: append the entries, attach the synonyms,
// then build the three indexes. An entry or synonym added after the indexes would not be found by
// a lookup.
class OrdinalDictionary {
 public:
  OrdinalDictionary() {
    Add(kOrdinalZero, "0", true);
    // Gauges are appended directly rather than through Add, because a text like "10G" is not a
    // size that can be parsed; the inches come from the gauge table instead. Gauge 10 gets code
    // 20.
    for (int gauge = 0; gauge <= kMaxGauge; ++gauge) {
      DimensionOrdinalEntry entry;
      entry.code = kOrdinalFirstGauge + gauge;
      entry.text = std::to_string(gauge) + "G";
      entry.inches = BirminghamGaugeThicknessInches(gauge);
      entry.isGauge = true;
      entries_.push_back(entry);
    }
    int code = 0;
    for (const ListedSize& size : kSmallSizes) {
      // Gives the next multiple of 5 strictly above the previous code, even when that code is a
      // multiple itself: 60 leads to 65 for "1/64", and 147 leads to 150 for "1/16". The running
      // code carries over from explicit rows too, so the steps continue from there.
      code = size.code != 0 ? size.code : (code / 5 + 1) * 5;
      Add(code, size.text);
    }
    // Every sixteenth from 8 in; two decimals sit between them and push the
    // codes after each one step of 5 further.
    constexpr int kEightInches = 8 * 16;
    // n counts sixteenths past 8 in, so the last one, 207, is 20 15/16 in with code 2495 + 1035 =
    // 3530. That equals kOrdinalLargestCode, which sizes the code index, so a longer run needs a
    // larger constant as well.
    for (int n = 0; n <= 207; ++n) {
      // The two decimals are added inside the loop to keep the entries in code order. Here 8 9/16
      // has 2530, "8.563" takes 2535, and 8 5/8 follows with 2490 + 50 = 2540.
      if (n == 10) Add(2535, "8.563");
      if (n == 35) Add(2665, "10.13");
      // The offset grows by 5 after each inserted decimal. Around the second one, 10 1/8 gets 2490
      // + 170 = 2660, "10.13" gets 2665 and 10 3/16 gets 2495 + 175 = 2670.
      const int offset = n < 10 ? 2485 : n < 35 ? 2490 : 2495;
      Add(offset + 5 * n, WholeAndSixteenthsText(kEightInches + n));
    }
    for (const char* fraction : kFractionsWithDecimalSynonym) {
      // Matches the canonical text exactly, so the fractions in the list must be spelled as in the
      // entries. One that is not found is passed over without any message.
      auto entry = std::find_if(entries_.begin(), entries_.end(),
                                [&](const DimensionOrdinalEntry& e) { return e.text == fraction; });
      // The synonym is derived from the stored inches, so "1/16" also answers to "0.0625". It
      // serves text lookups only; a code still prints as the fraction.
      if (entry != entries_.end()) entry->synonym = ShortestDecimalText(entry->inches);
    }

    // The array is indexed directly by code, and -1 marks a code without an entry. Codes 0 and 1
    // stay at -1, which is why the lookup deals with them itself.
    entryOfCode_.assign(kOrdinalLargestCode + 1, -1);
    for (std::size_t i = 0; i < entries_.size(); ++i) entryOfCode_[entries_[i].code] = static_cast<int>(i);
    // Two maps are built so that a text such as "10G" is simply not in the dictionary where gauges
    // are not allowed.
    BuildTextIndex(codeOfTextWithGauges_, true);
    BuildTextIndex(codeOfText_, false);
  }

  std::span<const DimensionOrdinalEntry> Entries() const { return entries_; }

  // The range check has to come before the array access, because codes arrive from callers
  // unchecked. A gauge code gives null without allowGauge, just like an unused code. The pointer
  // stays valid because the entries are not touched after construction.
  const DimensionOrdinalEntry* EntryOfCode(int code, bool allowGauge) const {
    if (code < 0 || code > kOrdinalLargestCode || entryOfCode_[code] < 0) return nullptr;
    const DimensionOrdinalEntry& entry = entries_[entryOfCode_[code]];
    if (entry.isGauge && !allowGauge) return nullptr;
    return &entry;
  }

  // The code a normalised text ends at; kOrdinalBadValue when none.
  int CodeOfText(const std::string& text, bool allowGauge) const {
    const auto& index = allowGauge ? codeOfTextWithGauges_ : codeOfText_;
    const auto it = index.find(text);
    return it == index.end() ? kOrdinalBadValue : it->second;
  }

 private:
  // Appends at the end without checking for duplicates, so the order of the calls is the order of
  // the entries. The zero flag skips the parsing of the text.
  void Add(int code, std::string text, bool zero = false) {
    DimensionOrdinalEntry entry;
    entry.code = code;
    entry.inches = zero ? 0.0 : InchesOfCanonicalText(text);
    // The move must stay after the inches are worked out, since the parse reads the same string.
    entry.text = std::move(text);
    entries_.push_back(std::move(entry));
  }

  // Every entry is tested in order and a match carries its canonical text on
  // to the later entries, so a text shared by two entries ends at the later.
  void BuildTextIndex(std::unordered_map<std::string, int>& index, bool allowGauge) {
    for (const DimensionOrdinalEntry& entry : entries_) {
      if (entry.isGauge && !allowGauge) continue;
      // Assignment overwrites an earlier code, which makes the later entry win; emplace would keep
      // the first. "1.247" stands for both 1265 and 1375, so the text gives 1375, while code 1265
      // still prints "1.247". Reading a code and looking its text up again can therefore return a
      // different code.
      index[entry.text] = entry.code;
      if (!entry.synonym.empty()) index[entry.synonym] = entry.code;
    }
  }

  std::vector<DimensionOrdinalEntry> entries_;
  // Holds positions in entries_, not pointers, with -1 for none.
  std::vector<int> entryOfCode_;
  std::unordered_map<std::string, int> codeOfTextWithGauges_;
  std::unordered_map<std::string, int> codeOfText_;
};

const OrdinalDictionary& Dictionary() {
  // Built on the first call and only once, even when several threads arrive together, and kept
  // until the program ends. Spans and pointers handed out from it stay usable for that long.
  static const OrdinalDictionary dictionary;
  return dictionary;
}

}  // namespace

std::span<const DimensionOrdinalEntry> DimensionOrdinalEntries() { return Dictionary().Entries(); }

// The steps depend on their order. ".500" loses its zeros to become ".5" and then gains a leading
// 0, so it ends as "0.5", the synonym of "1/2"; "3.000" shrinks to "3." and then to "3".
void NormalizeDimensionText(std::string& text, bool allowGauge) {
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.pop_back();
  // Zeros are cut only when there is a point, otherwise "20" would become "2". The loop stops at
  // the point, so zeros before it are kept.
  if (text.find('.') != std::string::npos) {
    const std::size_t point = text.rfind('.');
    while (text.size() > point + 1 && text.back() == '0') text.pop_back();
  }
  std::erase(text, '"');
  // The length test leaves a lone "." as it is, here and in the next step, so it is looked up as
  // typed and not turned into a number or an empty text.
  if (text.size() >= 2 && text.front() == '.') text.insert(text.begin(), '0');
  if (text.size() >= 2 && text.back() == '.') text.pop_back();
  // Needed for a text like 3.0": the inch mark stood behind the zero during the trimming above, so
  // the ".0" is still there once the mark is gone.
  if (text.size() >= 3 && text.ends_with(".0")) text.resize(text.size() - 2);
  // The text maps compare exactly and hold gauges with a capital G, so the case must be settled
  // before the lookup.
  text = AsciiUpperCase(text);
  if (allowGauge) text = NormalizeGaugeText(text);
}

void NormalizeWholeDashFraction(std::string& text) {
  // Five characters is the shortest text that can match, as in "1-1/2".
  if (std::count(text.begin(), text.end(), '-') != 1 || text.size() < 5) return;
  const std::size_t dash = text.find('-');
  const std::size_t slash = text.find('/');
  // Refuses a dash in front, which has no whole number before it, and a slash that comes before
  // the dash.
  if (dash < 1 || slash == std::string::npos || slash < dash) return;
  // A distance of 2 or 3 means a numerator of one or two characters: "1-1/2" has 2 and "1-17/32"
  // has 3. Whether they are digits is not tested here; anything else just fails to match in the
  // dictionary.
  if (slash - dash == 2 || slash - dash == 3) text[dash] = ' ';
}

void LookupDimensionOrdinal(std::string& text, int& code, double& inches, bool byText, bool allowGauge,
                            bool& found) {
  const OrdinalDictionary& dictionary = Dictionary();
  inches = 0.0;
  if (byText) {
    // Works on a copy, because the caller's text must come back as it was typed.
    std::string working = text;
    NormalizeDimensionText(working, allowGauge);
    NormalizeWholeDashFraction(working);
    // An empty text means no value (0), which is kept apart from a text that is not known (1).
    // Both count as not found.
    code = working.empty() ? kOrdinalNoValue : dictionary.CodeOfText(working, allowGauge);
    // Codes 0 and 1 have no entry, so inches keeps the 0 set above.
    if (const DimensionOrdinalEntry* entry = dictionary.EntryOfCode(code, allowGauge)) inches = entry->inches;
    found = code > kOrdinalBadValue;
    return;
  }
  if (const DimensionOrdinalEntry* entry = dictionary.EntryOfCode(code, allowGauge)) {
    text = entry->text;
    inches = entry->inches;
  } else {
    // Only code 1 prints the bad value text. Any other code without an entry, including a gauge
    // code where gauges are not allowed, gives an empty text and is not found.
    text = code == kOrdinalBadValue ? kBadValueText : "";
  }
  found = !text.empty() && text != kBadValueText;
}

}  // namespace kv
