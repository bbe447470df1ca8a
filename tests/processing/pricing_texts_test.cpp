// The texts of the pricing run: a line's one-line description and the four
// questions built around it.
#include "processing/pricing_texts.h"

#include <gtest/gtest.h>

#include "store/material_item.h"

namespace kv {
namespace {

// Checks the wording of the pricing run. Line fills in a plain item, and Describe renders it and
// hands the result to PricingItemDescription, so a change in how lines are rendered shows up here
// too. Lengths, plate sizes and cambers are in sixteenths of an inch: 3846 / 16 is 240.375 inches,
// shown as 20'- 0 3/8. The prompt test needs no item: it fills one set of texts and changes it
// step by step, so later checks see what earlier ones set.
TMaterialItem Line(int type, int desc1, int desc2, int desc3, int length) {
  TMaterialItem line;
  line.MaterialType = type;
  line.PieceMark = "P1";
  line.Quantity = 2;
  line.Desc1 = desc1;
  line.Desc2 = desc2;
  line.Desc3 = desc3;
  line.ItemLength = length;
  line.GradePrefix = 'A';
  line.Grade = 36;
  line.Sequence = "1";
  return line;
}

std::string Describe(const TMaterialItem& line, bool withLength = true) {
  TLineLayout layout;
  layout.PriceUnits.fill(puEach);
  return PricingItemDescription(line.MaterialType, RenderMaterialItemLine(line, layout), withLength);
}

TEST(PricingItemDescription, ShowsTypeSizeLengthGradeAndCamber) {
  TMaterialItem w = Line(kTypeW, 1200, 260, 0, 3846);
  TMaterialItem cambered = w;
  cambered.Camber = 24;
  cambered.GradeSuffix = "-50";
  TMaterialItem abrasionResistant = w;
  // The prefix '^' is printed as AR, while a blank prefix, as on the plate below, leaves just the
  // number.
  abrasionResistant.GradePrefix = '^';
  abrasionResistant.Grade = 400;
  TMaterialItem plate = Line(kTypePlate, 8, 768, 0, 1536);
  plate.GradePrefix = ' ';
  TMaterialItem bolt = Line(kTypeBolt, 12, 0, 0, 48);
  TMaterialItem misc = Line(kTypeMiscItem, 0, 0, 0, 0);
  // The digits at the end are the weight in hundredths of a pound: 001250 is shown as 12.50 LBS.
  // With a length of zero the item shows no length even when one is asked for; 192 gives 1'- 0.
  misc.Remarks = "HANGER                  001250";
  TMaterialItem longMisc = misc;
  longMisc.ItemLength = 192;
  // Rows refer to the items above rather than copy them, so those must not change before the loop
  // has run.
  struct Row {
    const TMaterialItem& line;
    bool withLength;
    const char* expected;
  } rows[] = {
      {w, true, "W 12  x 26 X 20'- 0 3/8  A 36"},
      {cambered, true, "W 12  x 26 X 20'- 0 3/8  A 36-50 Camber: 1 1/2"},
      {cambered, false, "W 12  x 26  A 36-50 Camber: 1 1/2"},
      {abrasionResistant, true, "W 12  x 26 X 20'- 0 3/8  AR 400"},
      {plate, true, "PL 1/2 x 48 X 8'- 0  36"},
      {bolt, false, "BOLT 3/4\" Dia. X 0'- 3  A 36"},  // a bolt always shows its length
      {misc, true, "HANGER  A 36   12.50 LBS. PER 1 ITEM"},
      {longMisc, true, "HANGER X 1'- 0  A 36   12.50 LBS. PER 1 ITEM"},
  };
  for (const Row& r : rows) EXPECT_EQ(Describe(r.line, r.withLength), r.expected);
}

TEST(PricingPromptText, EachQuestionSaysWhatTheAnswerWillDo) {
  TPricingPromptTexts texts;
  texts.LineDescription = "W 12  x 26 X 20'- 0  A 36";
  texts.EntryDescription = "W 12  x 26 X 40'- 0  A 36";
  texts.EntryWholePrice = 12;
  // The decimal part is in cents and padded to two digits: 12 and 5 read $12.05, not $12.5.
  texts.EntryDecimalPrice = 5;
  texts.UnitText = "Foot";
  texts.MaterialType = kTypeW;
  const std::string start = "Job item to be priced:\r\nW 12  x 26 X 20'- 0  A 36\r\n\r\n";
  const std::string entryFound = PricingPromptText(TPricingPromptKind::EntryFound, texts);
  const std::string entryStart = start +
                                 "Corresponding Master Price List Item: \r\nW 12  x 26 X 40'- 0  A 36\r\n\r\n"
                                 "Current price on this Master Price List item: \r\n$12.05 per Foot\r\n\r\n";
  EXPECT_EQ(entryFound.substr(0, entryStart.size()), entryStart);
  EXPECT_NE(entryFound.find("but it will not replace the old one"), std::string::npos);
  // The flag turns the promise about the old price around, and it stays set for the rows below.
  texts.UpdateExistingMasterPriceListPrices = true;
  EXPECT_NE(PricingPromptText(TPricingPromptKind::EntryFound, texts)
                .find("it will replace the old one in the Master "
                      "Price List and also be applied"),
            std::string::npos);

  // The kind picks the note and, together with the type, the rule. For prices given in this
  // session, a plate ignores width and length, an angle ignores length, and a bolt is matched on
  // length too. Without an entry the match is exact, and the plate's wording adds the width.
  struct Row {
    TPricingPromptKind kind;
    int type;
    const char* note;
    const char* rule;
  } rows[] = {
      {TPricingPromptKind::AlreadyPriced, kTypePlate,
       "NOTE: You have already priced this item during this session.",
       "items of this same description and grade (regardless of width and length)."},
      {TPricingPromptKind::NotYetPriced, kTypeBolt,
       "NOTE: No price has been specified for this item during this pricing session.",
       "items of this same description, length and grade."},
      {TPricingPromptKind::NotYetPriced, kTypeAngle,
       "NOTE: No price has been specified for this item during this pricing session.",
       "items of this same description and grade (regardless of length)."},
      {TPricingPromptKind::NoEntry, kTypePlate,
       "NOTE: The Master Price List does not contain a price for this item.",
       "exact same description,  width, length and grade."},
      {TPricingPromptKind::NoEntry, kTypeW,
       "NOTE: The Master Price List does not contain a price for this item.",
       "exact same description, length and grade."},
  };
  for (const Row& r : rows) {
    texts.MaterialType = r.type;
    const std::string text = PricingPromptText(r.kind, texts);
    const std::string unitStart = start + "Price unit in effect for this item:\r\nper Foot\r\n\r\n" + r.note;
    EXPECT_EQ(text.substr(0, unitStart.size()), unitStart);
    EXPECT_NE(text.find(r.rule), std::string::npos) << text;
    // The entry's price is still in the texts from above, but these questions are not about a
    // found entry and must not show it.
    EXPECT_EQ(text.find("$12.05"), std::string::npos) << text;
  }
}

}  // namespace
}  // namespace kv
