#pragma once
// The two shop limits of length and plate nesting as their dialogs offer
// them: whole feet from 10 to 105, written "40'-0", the absolute limit never
// below the preferred one. The texts of both dialogs are here too, since
// they differ only in "stock" and "stock sheet".
#include <string>
#include <vector>

namespace kv {

constexpr int kShortestShopLimitFeet = 10;
constexpr int kLongestShopLimitFeet = 105;

// "10'-0" .. "105'-0".
const std::vector<std::string>& ShopLimitEntries();
// The entry of a limit in sixteenths; -1 when it is no whole number of feet
// in 10..105.
int ShopLimitEntryIndex(int sixteenths);
int ShopLimitOfEntry(int index);

// What OK takes: the chosen entry, or the value handed in when a list has
// no entry chosen (a stored value outside the list stays as it was).
struct TShopLimitsChoice {
  int AbsoluteIndex = -1;
  int PreferredIndex = -1;
  int OriginalAbsolute = 0;
  int OriginalPreferred = 0;
};
struct TShopLimits {
  int Absolute = 0;
  int Preferred = 0;
};
TShopLimits ChosenShopLimits(const TShopLimitsChoice& choice);
// An absolute limit shorter than the preferred one is refused; equal is fine.
bool ShopLimitsAreRefused(const TShopLimits& limits);

enum class TShopLimitsKind { LengthNesting, PlateNesting };
struct TShopLimitsTexts {
  std::string Caption;
  std::string AbsoluteGroup;
  std::string PreferredGroup;
  std::string AbsoluteInstructions;
  std::string PreferredInstructions;
  std::string RefusedText;
};
const TShopLimitsTexts& ShopLimitsTexts(TShopLimitsKind kind);

}  // namespace kv
