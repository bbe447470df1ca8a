/*
 * Turns numbers, lengths, sizes and codes into characters at chosen columns of a RenderedLine. The
 * caller's position is passed by reference through the writers, so a composite writer is a chain
 * of smaller ones, each starting where the last one stopped. Whole numbers end in WriteWholeNumber
 * and inch fractions in FormatFractionInLine. The position goes on counting past column 255
 * although Put drops those characters. TightenDescriptionInLine works afterwards, on text that is
 * already written.
 */
#include "dimensions/line_writers.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "dimensions/dimension_ordinals.h"
#include "dimensions/lengths.h"
#include "dimensions/thickness_codes.h"
#include "shared/number_text.h"
#include "shared/user_messages.h"
#include "store/material_item.h"

namespace kv {

namespace {

constexpr int kWidestNumberField = 12;

int DigitCount(std::uint64_t value) {
  int digits = 1;
  while (value >= 10) {
    value /= 10;
    ++digits;
  }
  return digits;
}

// Padding moves pos without writing blanks, so the skipped columns keep what they held, and a
// right-justified field needs a blank line beneath it. A number longer than width gets no padding
// and runs on to the right.
void WriteWholeNumber(RenderedLine& line, int& pos, std::int64_t value, bool padToWidth, int width) {
  const bool negative = value < 0;
  // Adding 1 before negating keeps the lowest 64-bit value from overflowing: -5 becomes 4, then 5
  // once it is unsigned.
  const std::uint64_t magnitude =
      negative ? static_cast<std::uint64_t>(-(value + 1)) + 1 : static_cast<std::uint64_t>(value);
  const int length = DigitCount(magnitude) + (negative ? 1 : 0);
  if (padToWidth) {
    if (width > kWidestNumberField) {
      ShowErrorMessage(
          "A field width > 12 was passed to the FORMAT_LONGINT_ON_DISPLAY procedure.  Display/print "
          "formatting will be affected.");
      width = kWidestNumberField;
    }
    if (width - length > 0) pos += width - length;
  }
  if (negative) line.Put(pos++, '-');
  for (const char d : std::to_string(magnitude)) line.Put(pos++, d);
}

// Inches with three decimals, rounded half up on the decimal value the
// inches were written as (1.2495 gives 1.250).
std::string ThreeDecimalText(double inches) {
  std::string shortest = FixedNumberTextOrRaise(inches, -1);
  std::size_t point = shortest.find('.');
  if (point == std::string::npos) {
    point = shortest.size();
    shortest += '.';
  }
  // Four zeros make sure that three decimals and the rounding digit exist even for a whole number:
  // "3." becomes "3.0000". For 1.2495 the kept digits are "1249", the next digit is 5, and the
  // result is "1250", printed as 1.250.
  shortest.append(4, '0');
  std::string digits = shortest.substr(0, point) + shortest.substr(point + 1, 3);
  if (shortest[point + 4] >= '5') {
    int i = static_cast<int>(digits.size()) - 1;
    while (i >= 0 && digits[i] == '9') digits[i--] = '0';
    // When the carry runs through all the digits, a new 1 goes in front of them but behind a minus
    // sign: 9.9996 gives "9999", then "0000", then "10000", printed as 10.000.
    if (i >= 0 && digits[i] != '-')
      ++digits[i];
    else
      digits.insert(digits.begin() + (i + 1), '1');
  }
  return digits.substr(0, digits.size() - 3) + "." + digits.substr(digits.size() - 3);
}

}  // namespace

std::string RenderedLine::Columns(int first, int last) const {
  std::string text;
  for (int column = first; column <= last; ++column) text += At(column);
  return text;
}

std::string RenderedLine::Text() const {
  // On a blank line last reaches 0 and the result is empty.
  int last = kRenderedLineColumns;
  while (last >= 1 && chars_[last] == ' ') --last;
  return Columns(1, last);
}

void WriteTextInLine(RenderedLine& line, int& pos, std::string_view text) {
  for (char c : text) line.Put(pos++, c);
}

void FORMAT_LONGINT_ON_DISPLAY(RenderedLine& line, int& pos, int value, bool padToWidth, int width) {
  WriteWholeNumber(line, pos, value, padToWidth, width);
}

void FormatRealInLine(RenderedLine& line, int& pos, double value, int width, int decimals) {
  // The small addition keeps a value such as 0.29999... from losing its last digit.
  const double v = RoundToDecimals(value, decimals, false) + std::pow(10.0, -(decimals + 1));
  const double whole = std::trunc(v);
  // The limit keeps the cast within the 64-bit range, because converting a larger double would be
  // undefined.
  const double limit = 9.0e18;
  // The whole part gets what the point and decimals leave of the width: width 8 with 2 decimals
  // leaves 5. A result of 0 or less, as from width 1 with 2 decimals, means no padding.
  WriteWholeNumber(line, pos, static_cast<std::int64_t>(std::fmax(-limit, std::fmin(limit, whole))), true,
                   width - decimals - 1);
  line.Put(pos++, kDecimalSeparator);
  const double magnitude = std::fabs(v);
  for (int k = 1; k <= decimals; ++k) {
    // Digit k is the last digit of the value scaled by 10^k: for 2.351 the scaled values 23 and
    // 235 give 3 and 5.
    const double digit = std::fmod(std::trunc(magnitude * std::pow(10.0, k)), 10.0);
    line.Put(pos++, static_cast<char>('0' + static_cast<int>(digit)));
  }
}

void FormatMoneyInBlankLine(RenderedLine& line, int& pos, double value, int width, int decimals) {
  // The search below takes the first non-blank column of the whole line, so older text would draw
  // the dollar sign to itself. With pos 1, width 8 and 2 decimals, 12.5 fills columns 4 to 8 and
  // the sign lands in column 3. A number that starts in column 1 gets no sign.
  line.BlankFill();
  FormatRealInLine(line, pos, value, width, decimals);
  int first = 1;
  while (first <= kRenderedLineColumns && line.At(first) == ' ') ++first;
  if (first > 1 && first <= kRenderedLineColumns) line.Put(first - 1, '$');
}

void FormatLengthInLine(RenderedLine& line, int& pos, int materialType, int length, bool inchesOnly,
                        bool metric, int feetWidth, int inchesWidth, int metricWidth) {
  if (length <= 0) return;
  // Bolt lengths are sixteenths in every job.
  if (metric && materialType != kTypeBolt) {
    FORMAT_LONGINT_ON_DISPLAY(line, pos, length, true, metricWidth);
    WriteTextInLine(line, pos, " mm");
    return;
  }
  // A foot is a whole number of inches, so this remainder is the fraction in both the inches and
  // the feet form.
  const int fraction = length % kSixteenthsPerInch;
  if (inchesOnly) {
    // Under one inch the padding is skipped together with the number, so 8 gives a blank, 1/2 and
    // the inch mark from the field's first column.
    if (length >= kSixteenthsPerInch)
      FORMAT_LONGINT_ON_DISPLAY(line, pos, length / kSixteenthsPerInch, true, inchesWidth);
    if (fraction != 0) {
      line.Put(pos++, ' ');
      FormatFractionInLine(line, pos, fraction);
    }
    line.Put(pos++, '"');
    return;
  }
  // 2408 is 12 feet with 104 left over, which is 6 inches and 8 sixteenths. The inches are padded
  // to two columns, giving "12'- 6 1/2".
  FORMAT_LONGINT_ON_DISPLAY(line, pos, length / kSixteenthsPerFoot, true, feetWidth);
  WriteTextInLine(line, pos, "'-");
  FORMAT_LONGINT_ON_DISPLAY(line, pos, length % kSixteenthsPerFoot / kSixteenthsPerInch, true, 2);
  if (fraction != 0) {
    line.Put(pos++, ' ');
    FormatFractionInLine(line, pos, fraction);
  }
}

void FormatFractionInLine(RenderedLine& line, int& pos, int sixteenths) {
  WriteTextInLine(line, pos, SixteenthsFractionText(sixteenths));
}

void FormatSixteenthsInLine(RenderedLine& line, int& pos, int sixteenths, bool forceWhole,
                            bool appendInchMark) {
  const int whole = sixteenths / kSixteenthsPerInch;
  const int fraction = std::abs(sixteenths % kSixteenthsPerInch);
  // The whole number carries the minus sign when it is written: -24 gives "-1 1/2". For -8 the
  // whole part is 0 and has no sign, so the branch below writes the minus before "1/2".
  const bool writeWhole = forceWhole || std::abs(sixteenths) >= kSixteenthsPerInch || fraction == 0;
  if (writeWhole) FORMAT_LONGINT_ON_DISPLAY(line, pos, whole, false, 0);
  if (fraction != 0) {
    if (writeWhole)
      line.Put(pos++, ' ');
    else if (sixteenths < 0)
      line.Put(pos++, '-');
    FormatFractionInLine(line, pos, fraction);
  }
  if (appendInchMark) line.Put(pos++, '"');
}

std::string SixteenthsToInchesString(int sixteenths, bool forceWhole, bool appendInchMark) {
  RenderedLine line;
  int pos = 1;
  FormatSixteenthsInLine(line, pos, sixteenths, forceWhole, appendInchMark);
  return line.Columns(1, pos - 1);
}

void FormatDiameterInLine(RenderedLine& line, int& pos, int sixteenths) {
  FormatSixteenthsInLine(line, pos, sixteenths, false, true);
  WriteTextInLine(line, pos, " Dia.");
}

void FormatThicknessCodeInLine(RenderedLine& line, int& pos, int code, bool forceWhole, bool appendInchMark) {
  if (IsGaugeThicknessCode(code)) {
    FORMAT_LONGINT_ON_DISPLAY(line, pos, code - kFirstGaugeCode, false, 0);
    WriteTextInLine(line, pos, " ga");
    return;
  }
  FormatSixteenthsInLine(line, pos, code, forceWhole, appendInchMark);
}

void FormatWidthInLine(RenderedLine& line, int& pos, int value, bool metric) {
  if (metric) {
    FORMAT_LONGINT_ON_DISPLAY(line, pos, value, false, 0);
    WriteTextInLine(line, pos, " mm");
    return;
  }
  FormatSixteenthsInLine(line, pos, value, false, false);
}

void FormatTimesSeparatorInLine(RenderedLine& line, int& pos) { WriteTextInLine(line, pos, " x "); }

void FormatScaledDecimalInLine(RenderedLine& line, int& pos, int whole, int fraction, bool twoDigitFraction) {
  FORMAT_LONGINT_ON_DISPLAY(line, pos, whole, false, 0);
  // Leaving here for 0 also protects the loop below, which would never end on a zero fraction.
  if (fraction <= 0) return;
  line.Put(pos++, kDecimalSeparator);
  // The leading zero must be decided before trailing zeros are dropped: 50 shrinks to 5 afterwards
  // and would otherwise print as "05".
  if (twoDigitFraction && fraction < 10) line.Put(pos++, '0');
  while (fraction % 10 == 0) fraction /= 10;
  FORMAT_LONGINT_ON_DISPLAY(line, pos, fraction, false, 0);
}

void FormatOrdinalInLine(RenderedLine& line, int& pos, int code, bool allowGauge, bool appendInchMark,
                         bool decimalForm) {
  std::string text;
  double inches = 0.0;
  bool found = false;
  LookupDimensionOrdinal(text, code, inches, false, allowGauge, found);
  // A code without a size keeps its text ("BAD VALUE!") rather than a made-up 0.000.
  WriteTextInLine(line, pos, decimalForm && found ? ThreeDecimalText(inches) : text);
  if (appendInchMark) line.Put(pos++, '"');
}

void TightenDescriptionInLine(RenderedLine& line, int& pos, int lower, int upper) {
  auto isX = [&](int column) { return line.At(column) == 'x' || line.At(column) == 'X'; };
  // pos is one past the text, so the loop stops once the last character is at upper - 1 or
  // earlier. Each pass removes one blank or returns. "8 x 6 x 1/2" first becomes "8 x 6 x1/2",
  // then "8 x 6x1/2". The X of a word such as XStrong counts as well.
  while (pos > upper) {
    int blank = 0;
    for (int column = pos; column >= lower && column >= 1; --column) {
      if (line.At(column) == ' ' && (isX(column - 1) || isX(column + 1))) {
        blank = column;
        break;
      }
    }
    if (blank == 0) return;
    // Only the columns up to pos shift left, so fields further right stay in place.
    for (int column = blank; column < pos; ++column) line.Put(column, line.At(column + 1));
    line.Put(pos, ' ');
    --pos;
  }
}

}  // namespace kv
