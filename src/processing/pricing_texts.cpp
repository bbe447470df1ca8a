/*
 * Turns the columns of a rendered job line or price list entry into prompt wording, and reads a
 * typed price back into whole and hundredths. PricingItemDescription cuts its fields out of the
 * rendered line, and PricingPromptText sets finished descriptions, unit and price into one of four
 * bodies, with small helpers supplying the sentences that several bodies share. Nothing is kept
 * between calls, so the functions may be called in any order. Failure to read a price is told by
 * the returned code alone; no dialog is raised here.
 */
#include "processing/pricing_texts.h"

#include "shared/number_text.h"
#include "shared/string_routines.h"
#include "store/material_types.h"

namespace kv {
namespace {

// Both bounds are inclusive: the description below reads 31 to kDescriptionStart - 1 and then goes
// on at kDescriptionStart.
std::string ColumnText(const RenderedLine& line, int first, int last) {
  return TrimSpaces(line.Columns(first, last));
}

// Completes the sentence "items of this same ...", so it starts in lower case and brings its own
// full stop. The first test is a range, so it depends on how the material type constants are
// numbered.
std::string RuleText(int materialType) {
  if (materialType >= kTypePlate && materialType <= kTypeBarGrating)
    return "description and grade (regardless of width and length).";
  if (materialType == kTypeBolt || materialType == kTypeMiscItem) return "description, length and grade.";
  return "description and grade (regardless of length).";
}

// Used by the two prompts that offer an existing price to accept; the two that demand a price end
// with their own wording.
const std::string kEnterAvoidsButton =
    "Whether you decide to keep the existing price or type a new one, you can "
    "then simply hit Enter to avoid having to click the \"Accept Price / Move "
    "to Next Item\" button.";

// Begins with two blanks because it is appended straight after a finished sentence.
std::string UpdateSentence(bool updateExisting) {
  return updateExisting ? "  If you specify a new price, it will replace the "
                          "old one in the Master Price List and also be applied to "
                          "this job item."
                        : "  If you specify a new price, it will be applied to "
                          "this job item, but it will not replace the old one in "
                          "the Master Price List (since you did not select that option).";
}

// EntryFound does without this, since it shows the unit right after the entry's price.
std::string UnitInEffect(const std::string& unitText) {
  return DoubleLineBreak + "Price unit in effect for this item:" + LineBreak + "per " + unitText;
}

}  // namespace

// The columns must belong to this very line: each field is cut by position, so columns of another
// layout would cut through the wrong text.
std::string PricingItemDescription(int materialType, const TRenderedItemLine& rendered, bool withLength) {
  const RenderedLine& line = rendered.Line;
  const TItemLineColumns& c = rendered.Columns;
  const std::string length = ColumnText(line, c.LengthStart, c.LengthEnd);
  // The grade field holds the prefix ("A", "AR" or nothing) run together
  // with the number and suffix: the prefix is the letters before the first digit.
  std::string grade = ColumnText(line, c.GradeStart, c.GradeEnd);
  std::string prefix;
  const std::size_t digit = grade.find_first_of("0123456789");
  // Splits only when capitals alone stand before the first digit: "A36" gives "A" and "36". "50"
  // has no prefix, and "A-36" or "a36" stays whole in grade because its first character that is
  // not a capital is not the digit.
  if (digit != std::string::npos && digit > 0 &&
      grade.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ") == digit) {
    prefix = grade.substr(0, digit);
    grade.erase(0, digit);
  }
  std::string text;
  // Misc items have no separate type and size columns, so everything before the length is taken as
  // description. The branch returns early, and so shows no camber.
  if (materialType == kTypeMiscItem) {
    text = ColumnText(line, kUntypedDescriptionStart, c.LengthStart - 1);
    // A blank length drops the " X " here, whereas the other types write it whenever a length is
    // asked for.
    if (withLength && !length.empty()) text += " X " + length;
    if (!prefix.empty() || !grade.empty()) text += "  " + prefix + " " + grade;
    text += "   " + ColumnText(line, c.RemarksStart, c.RemarksEnd);
    return text;
  }
  text = ColumnText(line, 31, kDescriptionStart - 1) + " " +
         ColumnText(line, kDescriptionStart, c.DescriptionEnd);
  // A bolt's price depends on its length, as RuleText says, so the length is shown even when the
  // caller asks for none.
  if (withLength || materialType == kTypeBolt) text += " X " + length;
  text += "  " + prefix;
  // The blank parts prefix from number: "A" and "36" give "  A 36", while a bare "50" gives "
  // 50".
  if (!prefix.empty()) text += " ";
  text += grade;
  const std::string camber = ColumnText(line, c.CamberStart, c.CamberEnd);
  if (!camber.empty()) text += " Camber: " + camber;
  return text;
}

std::string PricingPriceText(int whole, int hundredths) {
  std::string text = "$";
  text += std::to_string(whole);
  text += '.';
  // Expects hundredths from 0 to 99. Without the padding, 12 and 5 would read "$12.5" instead of
  // "$12.05".
  if (hundredths < 10) text += '0';
  text += std::to_string(hundredths);
  return text;
}

std::string PricingPromptText(TPricingPromptKind kind, const TPricingPromptTexts& t) {
  std::string text = "Job item to be priced:" + LineBreak + t.LineDescription;
  const bool plateLike = t.MaterialType >= kTypePlate && t.MaterialType <= kTypeBarGrating;
  // There is no default case: a kind added to the enum without a case here would show only the
  // item heading.
  switch (kind) {
    case TPricingPromptKind::EntryFound:
      text += DoubleLineBreak + "Corresponding Master Price List Item: " + LineBreak + t.EntryDescription +
              DoubleLineBreak + "Current price on this Master Price List item: " + LineBreak +
              PricingPriceText(t.EntryWholePrice, t.EntryDecimalPrice) + " per " + t.UnitText +
              DoubleLineBreak +
              "You may accept the current Master Price List item price, or you may type a new price." +
              UpdateSentence(t.UpdateExistingMasterPriceListPrices) + DoubleLineBreak + kEnterAvoidsButton;
      break;
    case TPricingPromptKind::AlreadyPriced:
      text +=
          UnitInEffect(t.UnitText) + DoubleLineBreak +
          "NOTE: You have already priced this item during this session." + DoubleLineBreak +
          "You may accept the current item price, or you may type a new price.  "
          "Any new price you enter will be automatically used if any other occurrences of this same item are "
          "found during this pricing session.  Please note that this new price will only be applied to items "
          "of "
          "this same " +
          RuleText(t.MaterialType) + DoubleLineBreak +
          "You may accept the current Master Price List item price, or you may type a new price." +
          UpdateSentence(t.UpdateExistingMasterPriceListPrices) + DoubleLineBreak + kEnterAvoidsButton;
      break;
    case TPricingPromptKind::NoEntry:
      // The rule here is narrower than RuleText: length is named for each type, and width as well
      // for the plate range.
      text +=
          UnitInEffect(t.UnitText) + DoubleLineBreak +
          "NOTE: The Master Price List does not contain a price for this item." + DoubleLineBreak +
          "You must now enter a price to apply to the item.  It will be automatically used if any other "
          "occurrences of this same item are found during this pricing session.  Please note that this new "
          "price will only be applied to items that have the exact same description, " +
          (plateLike ? std::string(" width, ") : std::string()) + "length and grade." + DoubleLineBreak +
          "Please type a price below.  You can then simply hit Enter to avoid having to click the \"Accept "
          "Price / Move to Next Item\" button.";
      break;
    case TPricingPromptKind::NotYetPriced:
      text +=
          UnitInEffect(t.UnitText) + DoubleLineBreak +
          "NOTE: No price has been specified for this item during this pricing session." + DoubleLineBreak +
          "You must now enter a price to apply to the item.  The price you enter will be automatically used "
          "if "
          "any other occurrences of this same item are found during this pricing session.  Please note that "
          "this new price will only be applied to items of this same " +
          RuleText(t.MaterialType) + DoubleLineBreak +
          "Please type a price below.  You can then simply hit Enter to avoid having to click the \"Accept "
          "Price / Move to Next Item\" button.";
      break;
  }
  return text;
}

std::string PricingWaitText(int materialType) {
  return LineBreak + LineBreak + LineBreak + LineBreak + "Please wait while material prices are applied to " +
         MaterialTypeName(materialType, true, true, false) + "...";
}

// Both results are zeroed first and set only on success, so after an error code the caller finds 0
// and 0, never a partly read price.
int ParsePricingPriceText(std::string_view text, int& whole, int& hundredths) {
  whole = 0;
  hundredths = 0;
  std::string typed = TrimSpaces(text);
  if (!typed.empty() && typed.front() == '$') typed.erase(0, 1);
  // An empty box or a lone "$" arrives here as empty text and is turned down below as 150.
  const TWholeAndFractionParse parsed = ParseWholeAndHundredths(typed, 9999);
  // The parser reads no sign, but a whole part is never below 0 in a record.
  if (parsed.invalid || typed.empty() || parsed.whole < 0 || parsed.fraction < 0) return 150;
  // Size is tested before decimals, so a text flagged for both is reported as 151.
  if (parsed.tooBig) return 151;
  if (parsed.tooManyDecimals) return 152;
  whole = parsed.whole;
  hundredths = parsed.fraction;
  return 0;
}

std::string PricingCompletionMessage(bool canceled, bool jobWasChanged, bool priceListWasChanged) {
  if (!canceled) return "The pricing operation is complete.";
  const std::string start = "You have canceled the pricing operation.  ";
  // The case with both changes must come first, or the single tests below would catch it and
  // mention only one of the two.
  if (jobWasChanged && priceListWasChanged)
    return start +
           "Job items and Master Price List items that you updated before canceling will keep their new "
           "prices.";
  if (jobWasChanged)
    return start + "Job items for which you changed prices before canceling will keep their new prices.";
  if (priceListWasChanged)
    return start + "Master Price List items that you updated before canceling will keep their new prices.";
  return start + "No item prices were changed.";
}

}  // namespace kv
