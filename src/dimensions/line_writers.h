#pragma once
// The fixed-width line that lists, reports, labels and exports share, and
// the small writers it is built from. Every writer puts its text at the
// write position and leaves the position one column after its last
// character. Writers assume the caller's field is wide enough; a field that
// is too narrow runs into the next one, but nothing is ever written outside
// the line's 255 columns.
#include <array>
#include <string>
#include <string_view>

namespace kv {

constexpr int kRenderedLineColumns = 255;

// 255 characters, columns numbered from 1.
class RenderedLine {
 public:
  RenderedLine() { BlankFill(); }
  void BlankFill() { chars_.fill(' '); }
  // Columns outside 1..255 read as blanks and ignore writes.
  char At(int column) const { return InRange(column) ? chars_[column] : ' '; }
  void Put(int column, char c) {
    if (InRange(column)) chars_[column] = c;
  }
  // Columns first..last as they stand (untrimmed); empty when last < first.
  std::string Columns(int first, int last) const;
  // The whole line without its trailing blanks.
  std::string Text() const;

 private:
  static bool InRange(int column) { return column >= 1 && column <= kRenderedLineColumns; }
  std::array<char, kRenderedLineColumns + 1> chars_;  // element 0 unused
};

// The characters of text from pos on.
void WriteTextInLine(RenderedLine& line, int& pos, std::string_view text);

// The digits of value, right-justified in width when padToWidth. A width
// over 12 is a programming slip: it is reported through the message dialog
// and treated as 12. A negative value gets a minus sign before its digits.
void FORMAT_LONGINT_ON_DISPLAY(RenderedLine& line, int& pos, int value, bool padToWidth, int width);
// value rounded half up to decimals places, right-justified in width, with
// the decimal point always written ("12." for 0 decimals).
void FormatRealInLine(RenderedLine& line, int& pos, double value, int width, int decimals);
// Blank-fills the whole line, writes as FormatRealInLine and puts a dollar
// sign just before the first digit.
void FormatMoneyInBlankLine(RenderedLine& line, int& pos, double value, int width, int decimals);
// An item length: millimetres in a metric job (bolts excepted), inches and
// fraction with the inch mark in an inches job, feet-inches otherwise.
// Nothing for a length of 0 or less.
void FormatLengthInLine(RenderedLine& line, int& pos, int materialType, int length, bool inchesOnly,
                        bool metric, int feetWidth, int inchesWidth, int metricWidth);
// The fraction text of 1..15 sixteenths in lowest terms.
void FormatFractionInLine(RenderedLine& line, int& pos, int sixteenths);
// Whole inches and fraction: 56 "3 1/2", 8 "1/2" ("0 1/2" with forceWhole), 0 "0".
void FormatSixteenthsInLine(RenderedLine& line, int& pos, int sixteenths, bool forceWhole,
                            bool appendInchMark);
std::string SixteenthsToInchesString(int sixteenths, bool forceWhole, bool appendInchMark);
// 40 gives 2 1/2" Dia.
void FormatDiameterInLine(RenderedLine& line, int& pos, int sixteenths);
// A gauge code as "10 ga", any other code as inches and fraction.
void FormatThicknessCodeInLine(RenderedLine& line, int& pos, int code, bool forceWhole, bool appendInchMark);
// "1200 mm" in a metric job, else inches and fraction.
void FormatWidthInLine(RenderedLine& line, int& pos, int value, bool metric);
void FormatTimesSeparatorInLine(RenderedLine& line, int& pos);
// A number kept as whole and fraction digits: (12, 50, true) "12.5",
// (12, 5, true) "12.05", (22, 5, false) "22.5", (14, 0) "14".
void FormatScaledDecimalInLine(RenderedLine& line, int& pos, int whole, int fraction, bool twoDigitFraction);
// A round tube or round HSS dimension code: its canonical text, or with
// decimalForm its inches with three decimals; a code that is no size
// writes its text ("BAD VALUE!" for code 1) in either form.
void FormatOrdinalInLine(RenderedLine& line, int& pos, int code, bool allowGauge, bool appendInchMark,
                         bool decimalForm);
// Removes blanks beside an x, from the right, until the text between lower
// and pos ends before upper or no such blank is left.
void TightenDescriptionInLine(RenderedLine& line, int& pos, int lower, int upper);

}  // namespace kv
