/*
 * Turns an item error code into wording by binary search in a constant table, and hands the result
 * to the shared error dialog. Looking up a text is kept apart from showing it, so a caller can use
 * the wording without a dialog. The table must stay in ascending order of code, because the search
 * relies on it. The restart advice does not use the table: its caller brings the message, and
 * fixed advice is added after it.
 */
#include "store/item_errors.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "shared/user_messages.h"

namespace kv {
namespace {

// One line of the table. The text is a view of a string literal, which lives as long as the
// program, so a row owns nothing and the table can be a compile-time constant. The array's size is
// written out and must grow with each new row: too small a number does not compile, while too
// large a one adds rows of code 0 at the end and breaks the ascending order. Texts need not be
// unique; codes 16 and 486 share one, so a text cannot be turned back into its code.
struct ItemErrorRow {
  int code;
  std::string_view text;
};

// Sorted by code.
constexpr std::array<ItemErrorRow, 81> kItemErrors{{
    {2, "Invalid camber or mid-ordinate rise value."},
    {3, "Quantity is 0."},
    {4, "Length is 0."},
    {5, "Item size or description is unknown."},
    {7, "Invalid item thickness."},
    {8, "The Piece Mark is blank.  Main Members must always have a major shipping mark."},
    {9,
     "The Piece Mark has no upper-case letters.  Main Members must always have a major shipping mark.  "
     "Under the Piece Mark scheme which is in effect for this job, major marks are comprised of "
     "upper-case letters and may also have numbers (1B1, C2, etc.)."},
    {10,
     "The Piece Mark contains one or more lower-case letters.  Main Members must always have a major "
     "shipping mark.  Under the Piece Mark scheme which is in effect for this job, major marks are "
     "comprised of upper-case letters and may also have numbers (1B1, C2, etc.) but cannot have "
     "lower-case letters."},
    {11, "Bar width exceeds maximum allowable value."},
    {12,
     "This Piece Mark already exists in the Production-Control History file.  Adding it again would "
     "corrupt that history."},
    {13,
     "The original Piece Mark exists in the Production-Control History file.  Changing it would "
     "corrupt that history."},
    {14,
     "This item exists in the Production-Control History.  The new quantity is less than the quantity "
     "already shipped according to that history.  The quantity can only be changed to value greater "
     "than or equal to the number previously shipped."},
    {16, "Rod diameter exceeds maximum allowable value."},
    {51, "Length exceeds maximum allowable value."},
    {52, "Invalid Miscellaneous Item weight."},
    {55, "Invalid material grade."},
    {98,
     "The Piece Mark has been changed.  Since the new mark already exists in the Production-Control "
     "History file, changing the Piece Mark to this value would corrupt the history."},
    {99,
     "The Piece Mark does not start with a letter.  Main Members must always have a major shipping "
     "mark.  Under the Piece Mark scheme which is in effect for this job, major marks begin with "
     "letters (A1, D55, etc.)."},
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
    {306,
     "The text contains a character that a job cannot store.  Use only the letters, digits and signs of "
     "Western European languages."},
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
}};

}  // namespace

// Gives a text for any number and never fails. Code 3 becomes "Error: Quantity is 0."; code 6,
// which has no row, becomes "Error 6 occurred.  No description of this error is available." Code 0
// has no row either and would be worded as an unknown error, which is why callers test for it
// first.
std::string GetItemErrorText(int code) {
  // Finds the first row whose code is not below the one asked for, in at most seven comparisons
  // for 81 rows. The comparison takes a row on the left and a plain number on the right, the order
  // in which lower_bound passes them.
  const auto row = std::lower_bound(kItemErrors.begin(), kItemErrors.end(), code,
                                    [](const ItemErrorRow& r, int c) { return r.code < c; });
  // The row found may belong to a higher code: 6 stops at the row of 7, so the codes must be
  // compared. A code above 999 gives end(), which has to be ruled out before the row is read.
  if (row != kItemErrors.end() && row->code == code) return "Error: " + std::string(row->text);
  return "Error " + std::to_string(code) + " occurred.  No description of this error is available.";
}

void ShowItemErrorMessage(int code) { ShowErrorMessage(GetItemErrorText(code)); }

// The advice follows the message after a blank line, so the message should be a complete text of
// its own. Nothing is closed or restarted here; the user is only told to do it.
void ShowErrorWithRestartAdvice(const std::string& message, bool beep) {
  // Sounded before the dialog opens, so that it draws attention to the message rather than
  // following it.
  if (beep) BeepOnce();
  ShowErrorMessage(message +
                   "\r\n\r\n"
                   "Close the Kelvatro program as well as all other applications.  Once this "
                   "is done, shut down and re-start the PC.  You should then re-try the operation "
                   "that failed.");
}

}  // namespace kv
