// Comparison of material lines, the date format settings and the list
// colours message.
#include <gtest/gtest.h>

#include <functional>

#include "store/format_settings.h"
#include "store/forms/list_colors_message.h"
#include "store/material_item.h"
#include "support/scripted_user_messages.h"

namespace kv {
namespace {

// Checks three separate parts of the store code: the comparison of two material lines, the
// settings derived from the machine's date and number formats, and the wording of one message. The
// comparison test changes copies of the one line built here, so that a wrong answer points to a
// single field. The settings test overwrites four variables that the whole process shares, so it
// keeps copies first and runs the start-up again at its end.
TMaterialItem SampleLine() {
  TMaterialItem item;
  item.MaterialType = 14;
  item.PieceMark = "a12";
  item.Quantity = 4;
  item.Desc1 = 64;
  item.Desc2 = 48;
  item.Desc3 = 6;
  item.ItemLength = 1234;
  item.GradePrefix = 'A';
  item.Grade = 36;
  item.Remarks = "GALV";
  item.Sequence = "1";
  item.WholeShop = 2;
  return item;
}

TEST(MaterialItemsAreEqual, ComparesEveryFieldExactly) {
  const TMaterialItem a = SampleLine();
  TMaterialItem b = a;
  EXPECT_TRUE(MaterialItemsAreEqual(a, b, false));

  // From here b differs from a in quantity alone, 9 against 4, so the third argument decides the
  // answer: false counts the quantity, true leaves it out.
  b.Quantity = 9;
  EXPECT_FALSE(MaterialItemsAreEqual(a, b, false));
  EXPECT_TRUE(MaterialItemsAreEqual(a, b, true));

  // Each of these differences alone makes the lines different, quantity ignored or not.
  const std::function<void(TMaterialItem&)> changes[] = {
      [](TMaterialItem& i) { i.Remarks += ' '; },  // trailing blanks count
      [](TMaterialItem& i) { i.PieceMark = "A12"; },  // so does letter case
      [](TMaterialItem& i) { i.MaterialType = 15; }, [](TMaterialItem& i) { i.Desc3 = 7; },
      [](TMaterialItem& i) { i.GradePrefix = ' '; }, [](TMaterialItem& i) { i.GradeSuffix = "-50"; },
      [](TMaterialItem& i) { i.Camber = 1; },        [](TMaterialItem& i) { i.MillMark = "H"; },
      [](TMaterialItem& i) { i.Sequence = "1   "; }, [](TMaterialItem& i) { i.DecimalCrane = 1; },
      [](TMaterialItem& i) { i.WholePrice = 1; },
  };
  for (std::size_t n = 0; n < std::size(changes); ++n) {
    // A fresh copy for each change keeps the differences from adding up. The number printed on a
    // failure counts from 0, so "change 2" is the material type set to 15.
    TMaterialItem changed = a;
    changes[n](changed);
    EXPECT_FALSE(MaterialItemsAreEqual(a, changed, true)) << "change " << n;
  }
}

TEST(FormatSettings, TwoDigitYearForms) {
  EXPECT_EQ(TwoDigitYearDateFormat("yyyy-MM-dd"), "yy-MM-dd");
  EXPECT_EQ(TwoDigitYearDateFormat("d/M/yyyy"), "d/M/yy");
  // Capital year letters are shortened too and come out in lower case, while the month letters
  // keep their case.
  EXPECT_EQ(TwoDigitYearDateFormat("dd.MM.YYYY"), "dd.MM.yy");
  // A run of three is cut to two as well, and one that is already two long stays as it is.
  EXPECT_EQ(TwoDigitYearDateFormat("m/d/yyy"), "m/d/yy");
  EXPECT_EQ(TwoDigitYearDateFormat("m/d/yy"), "m/d/yy");
}

TEST(FormatSettings, StartUpDerivesTheFourSettings) {
  // Copied before the first start-up call overwrites them. The order matters, as the checks at the
  // end pick them by index: 0 is the machine's own, 1 month-day-year, 2 the two-digit year, 3 the
  // default.
  const TFormatSettings saved[] = {LocaleFormatSettings, MonthDayYearFormatSettings,
                                   TwoDigitYearFormatSettings, DefaultFormatSettings};
  TFormatSettings german;
  german.ShortDateFormat = "dd.mm.yyyy";
  german.DateSeparator = '.';
  german.DecimalSeparator = ',';
  german.ThousandSeparator = '.';
  InitializeFormatSettings(german);

  EXPECT_EQ(LocaleFormatSettings.ShortDateFormat, "dd.mm.yyyy");
  EXPECT_EQ(LocaleFormatSettings.DecimalSeparator, ',');
  // The pattern and the slash are fixed here, although the machine uses day first and dots.
  EXPECT_EQ(MonthDayYearFormatSettings.ShortDateFormat, "m/dd/yyyy");
  EXPECT_EQ(MonthDayYearFormatSettings.DateSeparator, '/');
  // This one follows the machine: "dd.mm.yyyy" loses two year digits and keeps its dot.
  EXPECT_EQ(TwoDigitYearFormatSettings.ShortDateFormat, "dd.mm.yy");
  EXPECT_EQ(TwoDigitYearFormatSettings.DateSeparator, '.');
  EXPECT_EQ(DefaultFormatSettings.DecimalSeparator, '.');
  EXPECT_EQ(DefaultFormatSettings.ThousandSeparator, ',');
  EXPECT_EQ(DefaultFormatSettings.ShortDateFormat, "m/d/yyyy");  // the machine's form stays out

  // The four derive from the machine's settings alone: start-up again with
  // the old ones puts every one back.
  InitializeFormatSettings(saved[0]);
  EXPECT_EQ(MonthDayYearFormatSettings.ShortDateFormat, saved[1].ShortDateFormat);
  EXPECT_EQ(TwoDigitYearFormatSettings.ShortDateFormat, saved[2].ShortDateFormat);
  EXPECT_EQ(DefaultFormatSettings.DecimalSeparator, saved[3].DecimalSeparator);
}

TEST(ListColorsMessage, NamesTheStyleInEffect) {
  test::ScriptedUserMessages messages;
  messages.Answer(MessageButton::Ok);
  ShowListColorsNeedWindowsStyleMessage("Fusion");
  // Stops the test when nothing was shown, since the next lines read element 0.
  ASSERT_EQ(messages.Shown().size(), 1u);
  EXPECT_EQ(messages.Shown()[0].kind, MessageKind::Information);
  EXPECT_EQ(
      messages.Shown()[0].text,
      "The foregound and background colors of the list can take on user-selected values only under the "
      "default display style of \"Windows.\"  If any other style is in effect, the colors implemented by "
      "the style itself will override any user-selected values.\r\n\r\nSince you currently have the "
      "display style set to \"Fusion,\" this color-changing function is not available.\r\n\r\nMost users "
      "prefer selecting a display style (as you have done) over specifying the list's colors.  If, "
      "however, you do want to choose specific foreground and background colors, simply switch the "
      "display style to \"Windows,\" and try again.");
}

}  // namespace
}  // namespace kv
