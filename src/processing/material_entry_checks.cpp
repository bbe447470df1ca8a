// The checks OK adds around the transfer: the square-bar copy before it,
// then the known weight, the Main Member's major mark and the
// production-control history, and the import's watch for a Main Member that
// the next line repeats.
#include "dimensions/known_weight.h"
#include "processing/material_entry_validation.h"
#include "shared/string_routines.h"
#include "store/shipping_marks.h"

namespace kv {
namespace {

using F = TEntryField;

// The box that holds the first size value of a type: where a line whose
// size is unknown sends the user.
TEntryField FirstSizeField(int type) {
  if (IsRolledShape(type)) return F::edtBeamChannelDepth;
  switch (type) {
    case kTypePlate:
    case kTypeCheckeredPlate:
      return F::edtThickness;
    case kTypeBarGrating:
      return F::edtBearingBarDepthHeight;
    case kTypeBar:
      return F::edtWidth;
    case kTypeAngle:
      return F::edtLeg1;
    case kTypeTube:
    case kTypeRectHSS:
      return F::edtFaceA;
    case kTypeRoundTube:
    case kTypeRoundHSS:
      return F::edtTubeDiameter;
    case kTypePipe:
      return F::edtPipeDiameter;
    case kTypeRod:
      return F::edtRodDiameter;
    case kTypeRebar:
      return F::cbRebarSize;
    case kTypeBolt:
      return F::cbBoltDiameter;
    case kTypeMiscItem:
      return F::edtMiscItemDescription;
    case kTypeMainMember:
      return F::edtMainMemberDescription;
    default:
      return F::None;
  }
}

bool HasLetter(std::string_view mark, char first, char last) {
  for (char c : mark)
    if (c >= first && c <= last) return true;
  return false;
}

// 0, or 8, 9, 10 or 99: a Main Member must carry a major shipping mark.
int MainMemberMarkCode(const std::string& mark, bool normalScheme) {
  if (mark.empty()) return 8;
  if (normalScheme) {
    if (!HasLetter(mark, 'A', 'Z')) return 9;
    if (HasLetter(mark, 'a', 'z')) return 10;
    return 0;
  }
  return (mark.front() >= 'A' && mark.front() <= 'Z') ? 0 : 99;
}

// 0, or 12, 13, 14 or 98: shipped marks must keep their history whole.
int HistoryCode(const TMaterialItem& item, const TMaterialEntryContext& c) {
  if (c.ShippedMarkCount <= 0 || !c.ShippedMarks || c.ShippedMarks->empty()) return 0;
  const int count = std::min<int>(c.ShippedMarkCount, static_cast<int>(c.ShippedMarks->size()));
  auto find = [&](const std::string& mark, int& position) {
    bool found = false;
    FindMarkTextInMarkArray(count, *c.ShippedMarks, mark, position, found);
    return found;
  };
  int position = 0;
  if (c.UsageMode != TEnterEditImportMode::EditExistingItem) return find(item.PieceMark, position) ? 12 : 0;
  if (TrimTrailingSpaces(item.PieceMark) == TrimTrailingSpaces(c.InitialPieceMark)) {
    if (!find(item.PieceMark, position)) return 0;
    const std::size_t index = static_cast<std::size_t>(position - 1);
    const bool hasTotal = c.ShippedQuantities && index < c.ShippedQuantities->size();
    return hasTotal && item.Quantity < (*c.ShippedQuantities)[index] ? 14 : 0;
  }
  if (find(c.InitialPieceMark, position)) return 13;
  return find(item.PieceMark, position) ? 98 : 0;
}

}  // namespace

TMaterialEntryResult ValidateMaterialEntry(TMaterialEntryTexts& texts, const TMaterialEntryContext& context) {
  TMaterialEntryResult result;
  // A square bar named by an import line fills only one of its two sides.
  if (texts.MaterialType == kTypeBar && context.ImportLineIsSquareBar) {
    const bool hasWidth = !TrimSpaces(texts.Width).empty();
    const bool hasThickness = !TrimSpaces(texts.Thickness).empty();
    if (hasWidth && !hasThickness) {
      texts.Thickness = texts.Width;
    } else if (hasThickness && !hasWidth) {
      texts.Width = texts.Thickness;
    }
  }

  TransferGUIDataToMaterialItem(texts, context, result.Item, result.ErrorCode, result.Field);
  const TMaterialItem& item = result.Item;
  if (result.ErrorCode == 0 && !MaterialItemHasKnownWeight(item, context.MetricJob)) {
    result.ErrorCode = 5;
    result.Field = FirstSizeField(item.MaterialType);
  }
  if (result.ErrorCode == 0 && item.MaterialType == kTypeMainMember) {
    result.ErrorCode = MainMemberMarkCode(item.PieceMark, context.NormalPieceMarkScheme);
    if (result.ErrorCode != 0) result.Field = F::edtPieceMark;
  }
  if (result.ErrorCode == 0) {
    result.ErrorCode = HistoryCode(item, context);
    if (result.ErrorCode == 14) {
      result.Field = F::edtQuantity;
    } else if (result.ErrorCode != 0) {
      result.Field = F::edtPieceMark;
    }
  }
  if (result.ErrorCode == 0 && !context.RedundantMajorPieceMarkToWatchFor.empty() &&
      context.RedundantMajorPieceMarkToWatchFor == item.PieceMark &&
      item.Quantity == context.RedundantMajorMarkQuantityToWatchFor &&
      context.SDS2CorrectionMode == TSDS2MajorMarkCorrectionMode::DeleteMajorMarkIfQuantitiesMatch) {
    result.MarkPreviousItemForDeletion = true;
  }
  return result;
}

}  // namespace kv
