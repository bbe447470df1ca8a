/*
 * Converts shop limits between sixteenths and the rows of a list of whole feet, and holds the
 * texts of the two limit dialogs. Row i stands for i + 10 feet in both directions, so the entry
 * list, ShopLimitEntryIndex and ShopLimitOfEntry have to share the same lower bound. What the user
 * chose goes through ChosenShopLimits first, and its result is what ShopLimitsAreRefused tests.
 * The lists and texts are built on first use and handed out by reference from then on.
 */
#include "nesting/nesting_shop_limits.h"

namespace kv {
namespace {
// Sixteenths of an inch in a foot: 12 x 16.
constexpr int kFoot = 192;
}

const std::vector<std::string>& ShopLimitEntries() {
  // Built by the first call and kept for the rest of the run, so references to it stay valid. It
  // has 96 rows, one for each foot from 10 to 105.
  static const std::vector<std::string> entries = [] {
    std::vector<std::string> list;
    for (int feet = kShortestShopLimitFeet; feet <= kLongestShopLimitFeet; ++feet) {
      list.push_back(std::to_string(feet) + "'-0");
    }
    return list;
  }();
  return entries;
}

// The division drops a part of a foot: 7700 / 192 gives 40 feet and so row 30, whose own value is
// 7680. The result is the row to show, not a lossless form of the limit.
int ShopLimitEntryIndex(int sixteenths) {
  if (sixteenths <= 0) return -1;
  // The lists show whole feet: a limit selects the entry of its feet.
  const int feet = sixteenths / kFoot;
  if (feet < kShortestShopLimitFeet || feet > kLongestShopLimitFeet) return -1;
  return feet - kShortestShopLimitFeet;
}

// The index is not checked: row 0 gives 1920 and row 95 gives 20160, but -1 would give 9 feet.
// Callers must sort out "no row" first, as ChosenShopLimits does.
int ShopLimitOfEntry(int index) { return (index + kShortestShopLimitFeet) * kFoot; }

TShopLimits ChosenShopLimits(const TShopLimitsChoice& c) {
  // Row 0 is a real choice (10 feet), hence >= 0. Each limit falls back on its own, so one may
  // come from its list while the other keeps its stored value.
  return {c.AbsoluteIndex >= 0 ? ShopLimitOfEntry(c.AbsoluteIndex) : c.OriginalAbsolute,
          c.PreferredIndex >= 0 ? ShopLimitOfEntry(c.PreferredIndex) : c.OriginalPreferred};
}

bool ShopLimitsAreRefused(const TShopLimits& limits) { return limits.Absolute < limits.Preferred; }

const TShopLimitsTexts& ShopLimitsTexts(TShopLimitsKind kind) {
  // The 105'-0 in these texts is written out and does not follow kLongestShopLimitFeet; a change
  // of that constant has to be made here and in the plate texts by hand.
  static const TShopLimitsTexts length{
      "Edit Length-Nesting Shop Limits",
      "Absolute longest stock length that shop can handle",
      "Longest stock length that shop prefers to handle",
      "This value sets the maximum stock length that your shop can handle.  No stocks longer than this will "
      "be "
      "selected unless longer items are present in the material list; the shortest stock that can accept the "
      "length "
      "will be chosen in this case.  By specifying a value lower than 105'-0, you are informing the system "
      "that "
      "manageable stock lengths are more important to you than the possible efficiency improvements that may "
      "be "
      "gained by nesting into longer stocks.",
      "This value indicates the longest length you would like items to be nested into, but does not exclude "
      "the use "
      "of other stocks.  The system will attempt to use stocks of this length or less whenever possible, but "
      "never "
      "at the expense of efficiency.\r\n\r\nNote that the preferred longest stock length is always less than "
      "or "
      "equal to the absolute longest stock that you specify above.",
      "The absolute longest stock length is currently set to a value less than the preferred stock length.  "
      "Before "
      "the Edit Length-Nesting Shop Limits dialog can be closed, this must be corrected."};
  static const TShopLimitsTexts plate{
      "Edit Plate-Nesting Shop Limits",
      "Absolute longest stock sheet that shop can handle",
      "Longest stock sheet that shop prefers to handle",
      "This value sets the maximum stock sheet length that your shop can handle.  No stock sheet longer than "
      "this "
      "will be selected unless longer items are present in the material list; the shortest stock sheet that "
      "can "
      "accept the length will be chosen in this case.  By specifying a value lower than 105'-0, you are "
      "informing "
      "the system that manageable stock sheet lengths are more important to you than the possible efficiency "
      "improvements that may be gained by nesting into longer stocks.",
      "This value indicates the longest stock sheet length you would like items to be nested into, but does "
      "not "
      "exclude the use of other stocks.  The system will attempt to use stock sheets of this length or less "
      "whenever possible, but never at the expense of efficiency.\r\n\r\nNote that the preferred longest "
      "stock "
      "sheet length is always less than or equal to the absolute longest stock sheet that you specify above.",
      "The absolute longest stock length is currently set to a value less than the preferred stock length.  "
      "Before "
      "the Edit Plate-Nesting Shop Limits dialog can be closed, this must be corrected."};
  return kind == TShopLimitsKind::LengthNesting ? length : plate;
}

}  // namespace kv
