#pragma once
// The texts of the pricing run: the one-line description of a job line or
// price list entry, the four prompts, the reading of a typed price and the
// closing message. Texts are Windows-1252 with CRLF line breaks.
#include <string>
#include <string_view>

#include "dimensions/material_line_rendering.h"

namespace kv {

// The description the prompts show, from the columns of the rendered line:
// type, size, " X " and the length (when withLength, and always for bolts),
// the grade and " Camber: " with the camber where there is one; a misc item
// shows its description, length, grade and the unit weight in its remarks
// column.
std::string PricingItemDescription(int materialType, const TRenderedItemLine& rendered, bool withLength);

enum class TPricingPromptKind {
  EntryFound,     // automatic run, the line has a price list entry
  AlreadyPriced,  // manual run, the line's item was priced in this run
  NoEntry,        // automatic run, no entry
  NotYetPriced,   // manual run, no price typed yet for the item
};

struct TPricingPromptTexts {
  std::string LineDescription;
  std::string EntryDescription;  // EntryFound only
  int EntryWholePrice = 0;       // EntryFound only
  int EntryDecimalPrice = 0;
  std::string UnitText;  // the price unit's text, trimmed
  bool UpdateExistingMasterPriceListPrices = false;
  int MaterialType = 0;
};

std::string PricingPromptText(TPricingPromptKind kind, const TPricingPromptTexts& texts);

// Four blank lines and "Please wait while material prices are applied to
// <long plural name>...".
std::string PricingWaitText(int materialType);

// "$" + whole + "." + the hundredths as two digits.
std::string PricingPriceText(int whole, int hundredths);

// ParsePrice without its dialogs: the price box's text with blanks trimmed
// and one leading "$" dropped, read with at most 9999 dollars and two
// decimals. Returns 0 and the price, or the item error code: 150 for text
// that is no price (a negative price included: the item record cannot hold
// one), 151 for more than 9999 dollars, 152 for more than two decimals.
int ParsePricingPriceText(std::string_view text, int& whole, int& hundredths);

constexpr char kZeroPriceQuestion[] =
    "A price of $0.00 has been entered.  Are you sure you want to use a $0.00 price?";

// The information message at the end of the command.
std::string PricingCompletionMessage(bool canceled, bool jobWasChanged, bool priceListWasChanged);

}  // namespace kv
