/*
 * Checks the functions that write numbers, money, fractions, thicknesses and lengths into a
 * display line of 255 columns. A writer gets the line and a column position and moves that
 * position past what it wrote, so writers can be chained. Write runs one on a blank line and reads
 * back the columns before the final position, which makes padding part of the expected text. Tests
 * about existing content, such as money or tightening, set up their own line instead.
 */
#include "dimensions/line_writers.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "dimensions/dimension_ordinals.h"
#include "store/material_item.h"
#include "support/scripted_user_messages.h"

namespace kv {
namespace {

struct Written {
  std::string text;  // columns 1 .. pos - 1
  int pos;
};

// Runs a writer on a fresh blank line from column start.
Written Write(const std::function<void(RenderedLine&, int&)>& writer, int start = 1) {
  RenderedLine line;
  int pos = start;
  writer(line, pos);
  // Reads from column 1 whatever the start was, so columns skipped before the text show up as
  // blanks.
  return {line.Columns(1, pos - 1), pos};
}

TEST(LineWriters, RenderedLineKeepsToItsColumns) {
  RenderedLine line;
  // Columns run from 1 to 255. Writes outside are ignored and reads outside give a blank, so
  // writers need no bounds check of their own.
  line.Put(0, 'a');
  line.Put(256, 'b');
  line.Put(-7, 'c');
  line.Put(255, 'z');
  EXPECT_EQ(line.At(0), ' ');
  EXPECT_EQ(line.At(256), ' ');
  // Text stops at the last non-blank column, here 255, so the result is 254 blanks and the z.
  EXPECT_EQ(line.Text(), std::string(254, ' ') + "z");
  int pos = 250;
  WriteTextInLine(line, pos, "0123456789");  // runs off the end: the rest is dropped
  // The position counts the dropped characters too, 250 + 10, so it can end up beyond the last
  // column.
  EXPECT_EQ(pos, 260);
  EXPECT_EQ(line.Columns(250, 255), "012345");
  EXPECT_EQ(line.Columns(5, 4), "");
}

TEST(LineWriters, LongIntegers) {
  // The width is a minimum: a number longer than the field is written whole and pushes the
  // position on. Widths of 0 or less add no padding, and a minus sign takes up one column of the
  // field, so -5 in 4 gets two blanks.
  struct Case {
    int value;
    bool pad;
    int width;
    const char* text;
  } cases[] = {
      {0, false, 0, "0"},
      {7, true, 5, "    7"},
      {12345, true, 5, "12345"},
      {123456, true, 5, "123456"},
      {2147483647, false, 0, "2147483647"},
      {1000000000, true, 12, "  1000000000"},
      {42, true, 0, "42"},
      {42, true, -4, "42"},
      {42, false, 9, "42"},
      {-5, true, 4, "  -5"},
  };
  for (const auto& c : cases) {
    const Written w =
        Write([&](RenderedLine& l, int& p) { FORMAT_LONGINT_ON_DISPLAY(l, p, c.value, c.pad, c.width); });
    EXPECT_EQ(w.text, c.text) << c.value << " in " << c.width;
    EXPECT_EQ(w.pos, 1 + static_cast<int>(std::string(c.text).size()));
  }
}

TEST(LineWriters, AFieldWiderThanTwelveWarnsAndPadsAsTwelve) {
  test::ScriptedUserMessages messages;
  // Queues the answer for the message box that the wide field brings up.
  messages.Answer(MessageButton::Ok);
  const Written w = Write([](RenderedLine& l, int& p) { FORMAT_LONGINT_ON_DISPLAY(l, p, 7, true, 13); });
  // A width of 13 is treated as 12, which gives 11 blanks before the single digit.
  EXPECT_EQ(w.text, std::string(11, ' ') + "7");
  ASSERT_EQ(messages.Shown().size(), 1u);
  EXPECT_EQ(messages.Shown()[0].kind, MessageKind::Error);
  EXPECT_EQ(messages.Shown()[0].text,
            "A field width > 12 was passed to the FORMAT_LONGINT_ON_DISPLAY procedure.  Display/print "
            "formatting will be affected.");
  // Unpadded, the width is not looked at.
  Write([](RenderedLine& l, int& p) { FORMAT_LONGINT_ON_DISPLAY(l, p, 7, false, 13); });
  // Still 1, the message from the padded call.
  EXPECT_EQ(messages.Shown().size(), 1u);
}

TEST(LineWriters, Reals) {
  // The width includes the decimal point and is only a minimum, so 12.5 with width 1 still gives
  // "12.50". With 0 decimals the point stays, as in "12.", and values are rounded, so 7.5 becomes
  // "8.".
  struct Case {
    double value;
    int width;
    int decimals;
    const char* text;
  } cases[] = {
      {12, 5, 0, "  12."},    {12.5, 1, 2, "12.50"},      {12.5, 6, 2, " 12.50"},
      {0.3, 4, 2, "0.30"},    {0.29999999, 4, 2, "0.30"}, {2.346, 5, 2, " 2.35"},
      {2.344, 5, 2, " 2.34"}, {0, 4, 2, "0.00"},          {1234.5678, 9, 3, " 1234.568"},
      {7.5, 2, 0, "8."},
  };
  for (const auto& c : cases) {
    const Written w =
        Write([&](RenderedLine& l, int& p) { FormatRealInLine(l, p, c.value, c.width, c.decimals); });
    EXPECT_EQ(w.text, c.text) << c.value;
  }
}

TEST(LineWriters, MoneyInABlankLine) {
  RenderedLine line;
  // Fills the line first, so the test shows that the money writer blanks all of it and not just
  // its own field.
  for (int column = 1; column <= 255; ++column) line.Put(column, '#');
  int pos = 1;
  // The amount takes 7 of the 10 columns and ends in column 10; the dollar sign goes into the
  // column directly before it, column 3.
  FormatMoneyInBlankLine(line, pos, 1234.5, 10, 2);
  EXPECT_EQ(line.Text(), "  $1234.50");
  EXPECT_EQ(pos, 11);

  int pos2 = 1;
  FormatMoneyInBlankLine(line, pos2, 1234.5, 7, 2);  // starts in column 1: no room for the sign
  EXPECT_EQ(line.Text(), "1234.50");
}

TEST(LineWriters, SixteenthsAndFractions) {
  // A length below one inch is written without a whole number unless force is set: 8 gives "1/2"
  // or "0 1/2". A length of 0 is always written as "0".
  struct Case {
    int sixteenths;
    bool force;
    bool mark;
    const char* text;
  } cases[] = {
      {56, false, false, "3 1/2"}, {8, false, false, "1/2"},        {8, true, false, "0 1/2"},
      {0, false, false, "0"},      {48, false, true, "3\""},        {8, false, true, "1/2\""},
      {16, false, false, "1"},     {191, true, true, "11 15/16\""},
  };
  for (const auto& c : cases) {
    const Written w =
        Write([&](RenderedLine& l, int& p) { FormatSixteenthsInLine(l, p, c.sixteenths, c.force, c.mark); });
    EXPECT_EQ(w.text, c.text) << c.sixteenths;
    // The string version must give the same text as the line writer, so a change to one format
    // needs the same change in the other.
    EXPECT_EQ(SixteenthsToInchesString(c.sixteenths, c.force, c.mark), c.text);
  }
  for (int n = 1; n <= 15; ++n) {
    const Written w = Write([&](RenderedLine& l, int& p) { FormatFractionInLine(l, p, n); });
    EXPECT_GE(w.text.size(), 3u);
    EXPECT_LE(w.text.size(), 5u);
  }
  EXPECT_EQ(Write([](RenderedLine& l, int& p) { FormatFractionInLine(l, p, 6); }).text, "3/8");
  EXPECT_EQ(Write([](RenderedLine& l, int& p) { FormatDiameterInLine(l, p, 40); }).text, "2 1/2\" Dia.");
  EXPECT_EQ(Write([](RenderedLine& l, int& p) { FormatTimesSeparatorInLine(l, p); }).text, " x ");
}

TEST(LineWriters, ThicknessCodesAndWidths) {
  // Codes 209 to 247 are gauges 0 to 38, so 219 is 10 gauge. Codes on either side are sixteenths:
  // 208 is 13 in and 248 is 15 1/2 in.
  struct Case {
    int code;
    const char* text;
  } codes[] = {
      {219, "10 ga"}, {209, "0 ga"}, {247, "38 ga"}, {8, "1/2"}, {208, "13"}, {248, "15 1/2"}, {0, "0"},
  };
  for (const auto& c : codes)
    EXPECT_EQ(
        Write([&](RenderedLine& l, int& p) { FormatThicknessCodeInLine(l, p, c.code, false, false); }).text,
        c.text);
  EXPECT_EQ(Write([](RenderedLine& l, int& p) { FormatThicknessCodeInLine(l, p, 8, true, true); }).text,
            "0 1/2\"");
  // The leading zero and the inch mark apply to inch sizes only; a gauge ignores both flags.
  EXPECT_EQ(Write([](RenderedLine& l, int& p) { FormatThicknessCodeInLine(l, p, 219, true, true); }).text,
            "10 ga");

  EXPECT_EQ(Write([](RenderedLine& l, int& p) { FormatWidthInLine(l, p, 1200, true); }).text, "1200 mm");
  // The same 1200 is millimetres in a metric job and 1200 / 16 = 75 inches otherwise.
  EXPECT_EQ(Write([](RenderedLine& l, int& p) { FormatWidthInLine(l, p, 1200, false); }).text, "75");
  EXPECT_EQ(Write([](RenderedLine& l, int& p) { FormatWidthInLine(l, p, 776, false); }).text, "48 1/2");
}

TEST(LineWriters, ScaledDecimals) {
  // The flag tells whether the fraction is in hundredths or tenths: 5 gives "12.05" with it and
  // "22.5" without. Trailing zeros are dropped, so 50 hundredths print as ".5", and a fraction of
  // 0 drops the point as well.
  struct Case {
    int whole, fraction;
    bool two;
    const char* text;
  } cases[] = {
      {12, 50, true, "12.5"}, {12, 5, true, "12.05"}, {22, 5, false, "22.5"}, {14, 0, true, "14"},
      {14, 0, false, "14"},   {8, 62, true, "8.62"},  {0, 75, true, "0.75"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Write([&](RenderedLine& l, int& p) {
                FormatScaledDecimalInLine(l, p, c.whole, c.fraction, c.two);
              }).text,
              c.text);
}

TEST(LineWriters, Ordinals) {
  // Decimal output has three places, so 20 15/16, or 20.9375, prints as "20.938". The flag does
  // not turn codes without a size into a number: code 1 keeps its text, and code 0 writes nothing.
  struct Case {
    int code;
    bool gauge, mark, decimal;
    const char* text;
  } cases[] = {
      {1605, false, false, false, "1 1/2"},
      {1605, false, true, false, "1 1/2\""},
      {1605, false, false, true, "1.500"},
      {1280, false, false, true, "1.250"},  // 1.2495 rounds up on its decimal value
      {70, false, false, true, "0.016"},
      {3530, false, true, true, "20.938\""},
      {20, true, false, false, "10G"},
      {20, false, false, false, ""},
      {1, false, false, false, "BAD VALUE!"},
      {1, false, false, true, "BAD VALUE!"},
      {2, false, false, true, "0.000"},
      {0, false, false, true, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Write([&](RenderedLine& l, int& p) {
                FormatOrdinalInLine(l, p, c.code, c.gauge, c.mark, c.decimal);
              }).text,
              c.text)
        << c.code;
}

struct LengthCase {
  char system;  // 'E' feet and inches, 'I' inches, 'M' millimetres
  int type;
  int length;
  const char* text;  // from the start column, with the columns skipped
};

TEST(LineWriters, LengthsInEveryDimensionSystem) {
  // The last three arguments of the call below are the column widths for feet, whole inches and
  // millimetres: 3, 4 and 5. 65535 is 341 * 192 + 63, which gives 341 feet 3 15/16 in and fills
  // the 13 columns exactly. Bolt lengths are in sixteenths even in a metric job and print as feet
  // and inches. Lengths of 0 or less write nothing.
  const LengthCase cases[] = {
      {'E', kTypeW, 2408, " 12'- 6 1/2"},
      {'E', kTypeW, 192, "  1'- 0"},
      {'E', kTypeW, 8, "  0'- 0 1/2"},
      {'E', kTypeW, 65535, "341'- 3 15/16"},
      {'E', kTypeBolt, 56, "  0'- 3 1/2"},
      {'E', kTypeW, 0, ""},
      {'E', kTypeW, -5, ""},
      {'I', kTypeW, 8, " 1/2\""},
      {'I', kTypeW, 48, "   3\""},
      {'I', kTypeW, 56, "   3 1/2\""},
      {'I', kTypeW, 2408, " 150 1/2\""},
      {'I', kTypeW, 65535, "4095 15/16\""},
      {'I', kTypeW, 0, ""},
      {'M', kTypeW, 3048, " 3048 mm"},
      {'M', kTypePlate, 12, "   12 mm"},
      {'M', kTypeW, 65535, "65535 mm"},
      {'M', kTypeBolt, 56, "  0'- 3 1/2"},
      {'M', kTypeW, 0, ""},
  };
  for (const auto& c : cases) {
    const Written w = Write([&](RenderedLine& l, int& p) {
      FormatLengthInLine(l, p, c.type, c.length, c.system == 'I', c.system == 'M', 3, 4, 5);
    });
    EXPECT_EQ(w.text, c.text) << c.system << " " << c.length;
    EXPECT_LE(w.text.size(), 13u) << "the length field is 13 columns";
  }
  // From a start column: 2408 in the report layout's length field.
  RenderedLine line;
  // The 11 characters take columns 57 to 67, which leaves the position at 68.
  int pos = 57;
  FormatLengthInLine(line, pos, kTypeW, 2408, false, false, 3, 4, 5);
  EXPECT_EQ(line.Columns(57, 67), " 12'- 6 1/2");
  EXPECT_EQ(line.Columns(58, 59), "12") << "column 57 skipped";
  EXPECT_EQ(line.At(60), '\'');
  EXPECT_EQ(line.At(61), '-');
  EXPECT_EQ(line.At(63), '6');
  EXPECT_EQ(line.Columns(65, 67), "1/2");
  EXPECT_EQ(pos, 68);
}

TEST(LineWriters, TighteningRemovesBlanksBesideAnXFromTheRight) {
  RenderedLine line;
  int pos = 36;
  WriteTextInLine(line, pos, "3 1/2 x 3/16 x 36 15/16");
  ASSERT_EQ(pos, 59);
  line.Put(70, 'Z');  // beyond pos: untouched
  // The text ends at position 59 and the limit is 57, so two blanks must go. The two beside the
  // rightmost x are taken, and the left x keeps its own. The rest moves left and the vacated
  // columns become blank.
  TightenDescriptionInLine(line, pos, 36, 57);
  EXPECT_EQ(line.Columns(36, 58), "3 1/2 x 3/16x36 15/16  ");
  EXPECT_EQ(pos, 57);
  // Only two removable blanks are left, so the position stops at 55 although the limit is 51. A
  // caller cannot rely on the text fitting afterwards.
  TightenDescriptionInLine(line, pos, 36, 51);
  EXPECT_EQ(line.Columns(36, 58), "3 1/2x3/16x36 15/16    ");
  EXPECT_EQ(pos, 55) << "stops when no blank beside an x is left";
  EXPECT_EQ(line.At(70), 'Z');

  RenderedLine fits;
  int fitsPos = 36;
  WriteTextInLine(fits, fitsPos, "14  x 22");
  // The position, 44, is already within the limit, so even the double blank stays.
  TightenDescriptionInLine(fits, fitsPos, 36, 55);
  EXPECT_EQ(fits.Columns(36, 43), "14  x 22");
  EXPECT_EQ(fitsPos, 44);

  // An upper-case X counts too; blanks left of lower are never taken.
  RenderedLine upper;
  int upperPos = 36;
  WriteTextInLine(upper, upperPos, "AB X CD");
  // Puts an x at column 34 with a blank at 35, just outside the lower bound of 36, to show that
  // this blank survives although the text is still too long.
  upper.Put(34, 'x');
  TightenDescriptionInLine(upper, upperPos, 36, 40);
  EXPECT_EQ(upper.Columns(34, 42), "x ABXCD  ");
  EXPECT_EQ(upperPos, 41);
}

}  // namespace
}  // namespace kv
