// Item error texts and the two error dialogs of the entry checks.
#include "store/item_errors.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "support/scripted_user_messages.h"

namespace kv {
namespace {

struct ErrorRow {
  int code;
  const char* text;
};

// Every code with a message, worded as the system shows it.
const ErrorRow kExpected[] = {
    {2, "Invalid camber or mid-ordinate rise value."},
    {3, "Quantity is 0."},
    {4, "Length is 0."},
    {5, "Item size or description is unknown."},
    {7, "Invalid item thickness."},
    {8, "The Piece Mark is blank.  Main Members must always have a major shipping mark."},
    {9,
     "The Piece Mark has no upper-case letters.  Main Members must always have a major shipping mark.  Under "
     "the Piece Mark scheme which is in effect for this job, major marks are comprised of upper-case letters "
     "and may also have numbers (1B1, C2, etc.)."},
    {10,
     "The Piece Mark contains one or more lower-case letters.  Main Members must always have a major "
     "shipping "
     "mark.  Under the Piece Mark scheme which is in effect for this job, major marks are comprised of "
     "upper-case letters and may also have numbers (1B1, C2, etc.) but cannot have lower-case letters."},
    {11, "Bar width exceeds maximum allowable value."},
    {12,
     "This Piece Mark already exists in the Production-Control History file.  Adding it again would corrupt "
     "that history."},
    {13,
     "The original Piece Mark exists in the Production-Control History file.  Changing it would corrupt that "
     "history."},
    {14,
     "This item exists in the Production-Control History.  The new quantity is less than the quantity "
     "already "
     "shipped according to that history.  The quantity can only be changed to value greater than or equal to "
     "the number previously shipped."},
    {16, "Rod diameter exceeds maximum allowable value."},
    {51, "Length exceeds maximum allowable value."},
    {52, "Invalid Miscellaneous Item weight."},
    {55, "Invalid material grade."},
    {98,
     "The Piece Mark has been changed.  Since the new mark already exists in the Production-Control History "
     "file, changing the Piece Mark to this value would corrupt the history."},
    {99,
     "The Piece Mark does not start with a letter.  Main Members must always have a major shipping mark.  "
     "Under the Piece Mark scheme which is in effect for this job, major marks begin with letters (A1, D55, "
     "etc.)."},
    {102, "Camber or mid-ordinate rise exceeds maximum allowable value."},
    {103, "Invalid item quantity."},
    {104, "Invalid item length."},
    {107, "Thickness too large or gage value too high."},
    {150, "Invalid price."},
    {151, "Whole-number portion of price exceeds maximum allowable value."},
    {152, "Price contains more than 2 digits after decimal point."},
    {160, "Invalid Shop Hours value."},
    {161, "Whole-number portion of Shop Hours exceeds maximum allowable value."},
    {162, "Shop Hours value contains more than 2 digits after decimal point."},
    {170, "Invalid Field Hours value."},
    {171, "Whole-number portion of Field Hours exceeds maximum allowable value."},
    {172, "Field Hours value contains more than 2 digits after decimal point."},
    {180, "Invalid Equipment Hours value."},
    {181, "Whole-number portion of Equipment Hours exceeds maximum allowable value."},
    {182, "Equipment Hours value contains more than 2 digits after decimal point."},
    {190, "Invalid Crane Hours value."},
    {191, "Whole-number portion of Crane Hours exceeds maximum allowable value."},
    {192, "Crane Hours value contains more than 2 digits after decimal point."},
    {203, "Item quantity exceeds maximum allowable value."},
    {204, "Quantity is negative."},
    {205, "Quantity contains a decimal part (must be a whole number)."},
    {251, "Whole-number portion of Miscellaneous Item weight exceeds maximum allowable value."},
    {252, "Miscellaneous Item weight contains more than 2 digits after decimal point."},
    {300, "Piece Mark contains more than 19 characters."},
    {301, "Mill Mark contains more than 8 characters."},
    {302, "Sequence field contains more than 4 characters."},
    {303, "Remarks field contains more than 30 characters."},
    {304, "Miscellaneous Item desription contains more than 24 characters."},
    {305, "Main Member desription contains more than 30 characters."},
    {400, "Invalid item width."},
    {401, "Plate width is 0."},
    {402, "Plate width exceeds maximum allowable value."},
    {409, "Bar width is 0."},
    {410, "Invalid cutting clearance (\"kerf\")."},
    {412, "Cutting clearance (\"kerf\") exceeds maximum allowable value."},
    {425, "Invalid Angle leg."},
    {444, "Invalid Bar Grating mesh type."},
    {445, "Invalid Bar Grating bearing bar depth or height."},
    {446, "Invalid Bar Grating bearing bar width or thickness."},
    {447, "Invalid Bar Grating width."},
    {448, "Bar Grating width is 0."},
    {449, "Bar Grating width exceeds maximum allowable value."},
    {450, "Invalid Tube face."},
    {451, "Invalid HSS face."},
    {473, "Invalid Round Tube diameter."},
    {474, "Invalid Round Tube wall thickness."},
    {475, "Invalid Round HSS diameter."},
    {476, "Invalid Round HSS wall thickness."},
    {478, "Invalid Pipe diameter."},
    {479, "Pipe diameter exceeds maximum allowable value."},
    {480, "Invalid Pipe strength."},
    {485, "Invalid Rod diameter."},
    {486, "Rod diameter exceeds maximum allowable value."},
    {490, "Invalid Rebar size."},
    {495, "Invalid Bolt diameter."},
    {496, "Bolt diameter exceeds maximum allowable value."},
    {500, "Invalid price unit."},
    {501, "The Miscellaneous Item's description is blank."},
    {502, "The Main Member's description is blank."},
    {998, "The import line is blank."},
    {999, "The import line contains an invalid material type code."},
};

TEST(ItemErrors, EveryKnownCodeHasItsText) {
  std::set<int> codes;
  for (const auto& row : kExpected) {
    EXPECT_EQ(GetItemErrorText(row.code), std::string("Error: ") + row.text) << row.code;
    codes.insert(row.code);
  }
  EXPECT_EQ(codes.size(), std::size(kExpected));  // no code listed twice above
  EXPECT_EQ(codes.size(), 80u);
  EXPECT_EQ(GetItemErrorText(16), GetItemErrorText(486));
}

TEST(ItemErrors, UnknownCodesGetTheGenericText) {
  for (int code : {0, 1, 6, 15, 1000, -5, 2147483647}) {
    EXPECT_EQ(GetItemErrorText(code),
              "Error " + std::to_string(code) + " occurred.  No description of this error is available.");
  }
}

TEST(ItemErrors, ShowItemErrorMessageIsAnErrorDialogWithoutBeep) {
  test::ScriptedUserMessages messages;
  messages.Answer(MessageButton::Ok);
  ShowItemErrorMessage(301);
  ASSERT_EQ(messages.Shown().size(), 1u);
  EXPECT_EQ(messages.Shown()[0].kind, MessageKind::Error);
  EXPECT_EQ(messages.Shown()[0].text, "Error: Mill Mark contains more than 8 characters.");
  EXPECT_EQ(messages.Shown()[0].buttons, std::vector<MessageButton>{MessageButton::Ok});
  EXPECT_EQ(messages.Beeps(), 0);
}

TEST(ItemErrors, RestartAdviceFollowsTheMessageAfterABlankLine) {
  test::ScriptedUserMessages messages;
  messages.Answer(MessageButton::Ok).Answer(MessageButton::Ok);
  ShowErrorWithRestartAdvice("Job could not be locked.", true);
  ShowErrorWithRestartAdvice("Quiet.", false);
  ASSERT_EQ(messages.Shown().size(), 2u);
  EXPECT_EQ(messages.Shown()[0].kind, MessageKind::Error);
  EXPECT_EQ(
      messages.Shown()[0].text,
      "Job could not be locked.\r\n\r\nClose the Kelvatro program as well as all other applications.  Once "
      "this is done, shut down and re-start the PC.  You should then re-try the operation that failed.");
  EXPECT_EQ(messages.Beeps(), 1);  // only the first asked for a beep
}

}  // namespace
}  // namespace kv
