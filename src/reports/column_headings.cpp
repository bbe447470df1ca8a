/*
 * Builds the two caption lines of a report page from named text pieces, chosen by the report type
 * code. Codes 0, 11 and 12 have layouts of their own; the others share a common start, which is
 * built first and then extended in the switch. The two lines are laid out together, so a caption
 * on the first has to stand above its partner on the second. The result is plain text, with no
 * underline codes in it.
 */
#include "reports/column_headings.h"

#include <string_view>

namespace kv {
namespace {

// The captions are kept in the pieces they were laid out in; each piece's
// length is checked, since one blank too many moves every later column.
#define KV_PIECE(name, text, length)      \
  constexpr std::string_view name = text; \
  static_assert(name.size() == (length), #name)

// Plate nesting (code 0).
KV_PIECE(kPlate1a, "    PIECE                               ", 40);
KV_PIECE(kPlate1b, "                              ", 30);
KV_PIECE(kPlate1c, "             MILL    ", 21);
KV_PIECE(kPlate1d, "                                                                 ITEM", 69);
KV_PIECE(kPlate2a, "#   MARK                 QTY. TYPE DESCRIPTION", 46);
KV_PIECE(kPlate2b, "             LENGTH     ORIENTATION", 35);
KV_PIECE(kPlate2c, "  MARK     GRADE              REMARKS                        SEQ.          WEIGHT", 81);

// Shipping status and shortage (codes 11 and 12).
KV_PIECE(kStatus1a, "SHIPPING            TOTAL   SHIPMENT #1", 39);
KV_PIECE(kStatus1b, "     SHIPMENT #2     SHIPMENT #3     SHIPMENT #4     SHIPMENT #5", 64);
KV_PIECE(kStatus1c, "     SHIPMENT #6     SHIPMENT #7     SHIPMENT #8         TO", 59);
KV_PIECE(kStatus2a, "MARK                QTY.    #   DATE        #   DATE        #   DATE        #", 77);
KV_PIECE(kStatus2b, "   DATE        #   DATE        #   DATE        #   DATE        #   DATE", 71);
KV_PIECE(kStatus2c, "            SHIP", 16);

// Every other code.
KV_PIECE(kPiece, "    PIECE                                         ", 50);
// The 50 characters of kPiece and these 20 put MILL at offset 70, which is where MARK begins in
// the second line (46 + 24).
KV_PIECE(kBeforeMill, "                    ", 20);
KV_PIECE(kMill, "MILL             ", 17);
// With this gap 65 characters come before the weight captions, so WT. ONE starts at offset 72,
// above MEMBER, and WT. ALL at 83.
KV_PIECE(kShippedGap, "               ", 15);
KV_PIECE(kCamberWide, "           CAMBER                                  ", 51);
KV_PIECE(kWeights, "       WEIGHT     WEIGHT", 24);
KV_PIECE(kEstimating1, "                     LINE   SHOP   FIELD   EQUIP.  CRANE", 56);
KV_PIECE(kShippedWeights, "       WT. ONE    WT. ALL", 25);
KV_PIECE(kCamber, "           CAMBER", 17);
KV_PIECE(kMarkThroughDescription, "#   MARK                 QTY. TYPE DESCRIPTION", 46);
KV_PIECE(kLengthThroughRemarks, "             LENGTH     MARK     GRADE             or M.O.   REMARKS", 68);
KV_PIECE(kSequenceAndWeights, "                        SEQ.  ONE ITEM  LINE TOTAL", 50);
KV_PIECE(kEstimating2, "   PRICE  UNIT     PRICE  HOURS  HOURS   HOURS   HOURS", 54);
KV_PIECE(kLengthAndMember, "             LENGTH       MEMBER     ", 37);
KV_PIECE(kSequence, "                        SEQ.", 28);
KV_PIECE(kSequenceAndPrice, "                        SEQ.    PRICE  UNIT       ", 50);

#undef KV_PIECE

std::string Join(std::initializer_list<std::string_view> pieces) {
  std::string text;
  for (std::string_view p : pieces) text += p;
  return text;
}

}  // namespace

TColumnHeadingLines ColumnHeadingLinesOfCode(int code) {
  if (code == 0)
    return {Join({kPlate1a, kPlate1b, kPlate1c, kPlate1d}), Join({kPlate2a, kPlate2b, kPlate2c})};
  if (code == 11 || code == 12)
    return {Join({kStatus1a, kStatus1b, kStatus1c}), Join({kStatus2a, kStatus2b, kStatus2c})};

  // Codes 7 and 10 have no mill mark column, so their first line takes the short gap instead.
  const bool shipped = code == 7 || code == 10;
  std::string first = shipped ? Join({kPiece, kShippedGap}) : Join({kPiece, kBeforeMill, kMill});
  switch (code) {
    case 5:
    case 6:
      // Both lines reach 218 characters: 87 + 51 + 24 + 56 above and 46 + 68 + 50 + 54 below.
      return {first + Join({kCamberWide, kWeights, kEstimating1}),
              Join({kMarkThroughDescription, kLengthThroughRemarks, kSequenceAndWeights, kEstimating2})};
    case 7:
    case 10:
      // SHIPPED and MEMBERS both have seven letters, so either one ends the line at 46 + 37 + 7 =
      // 90, level with the first line's 65 + 25.
      return {first + std::string(kShippedWeights),
              Join({kMarkThroughDescription, kLengthAndMember, code == 7 ? "SHIPPED" : "MEMBERS"})};
    case 8:
      return {first + std::string(kCamber),
              Join({kMarkThroughDescription, kLengthThroughRemarks, kSequence})};
    case 9:
      return {first + std::string(kCamber),
              Join({kMarkThroughDescription, kLengthThroughRemarks, kSequenceAndPrice})};
    default:
      return {first + Join({kCamberWide, kWeights}),
              Join({kMarkThroughDescription, kLengthThroughRemarks, kSequenceAndWeights})};
  }
}

}  // namespace kv
