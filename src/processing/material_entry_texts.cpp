/*
 * Builds the box texts for a material line by rendering it as a list row and taking the cells and
 * description parts apart again, so the boxes agree with the list. Marks, quantity, grade and
 * remarks come straight from the item, and drop-down choices are found by position or by exact
 * text. CheckLineAsEntered joins the steps: it decides whether values are shown, builds the texts,
 * gathers the job's settings into a context and passes both to ValidateMaterialEntry.
 */
#include "processing/material_entry_texts.h"

#include <algorithm>

#include "dimensions/bar_grating_designations.h"
#include "dimensions/material_list_rows.h"
#include "dimensions/thickness_codes.h"
#include "shared/string_routines.h"
#include "store/material_grades.h"
#include "store/store_types.h"

namespace kv {
namespace {

using F = TEntryField;

// Removes the first occurrence of what, letter case ignored.
std::string RemoveFirst(std::string text, std::string_view what) {
  // Lowering ASCII letters one for one keeps the length unchanged, so a position found in the
  // lowered copy is also valid in the original text.
  auto lower = [](std::string s) {
    for (char& c : s)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
  };
  const std::size_t at = lower(text).find(lower(std::string(what)));
  if (at != std::string::npos) text.erase(at, what.size());
  return text;
}

TEntryChoice ChoiceAt(TEntryField field, int index) {
  const std::vector<std::string>& entries = EntryListEntries(field);
  TEntryChoice choice;
  // The count is set even when the index is out of range; callers pass -1 on purpose to get a list
  // with no choice made.
  choice.BuiltInCount = static_cast<int>(entries.size());
  if (index >= 0 && index < choice.BuiltInCount) {
    choice.Index = index;
    choice.Text = entries[static_cast<std::size_t>(index)];
  }
  return choice;
}

TEntryChoice ChoiceOf(TEntryField field, const std::string& text) {
  const std::vector<std::string>& entries = EntryListEntries(field);
  // The match is exact, letter case and blanks included, so a text that differs slightly from its
  // entry ends as no choice.
  const auto found = std::find(entries.begin(), entries.end(), text);
  return ChoiceAt(field, found == entries.end() ? -1 : static_cast<int>(found - entries.begin()));
}

}  // namespace

bool EntryFormShowsValuesOf(const TMaterialItem& item, TEnterEditImportMode usageMode) {
  const int type = item.MaterialType;
  bool showValues = usageMode == TEnterEditImportMode::EditExistingItem;
  // A miscellaneous item keeps its description in the first 24 characters of Remarks and its
  // weight packed into the same string, so a weight alone does not count as having values.
  if (type == kTypeMiscItem) showValues |= !TrimSpaces(item.Remarks.substr(0, 24)).empty();
  if (type == kTypeMainMember) showValues |= !TrimSpaces(item.Remarks).empty();
  if (type != kTypeMiscItem && type != kTypeMainMember) showValues |= item.Desc1 > 0;
  return showValues;
}

TMaterialEntryTexts MaterialEntryTextsOfItem(const TMaterialItem& item, bool inchesOnly, bool metric,
                                             const TPriceUnitArray& priceUnits, bool showValues) {
  const int type = item.MaterialType;
  TMaterialEntryTexts t;
  t.MaterialType = type;
  t.MeshType = ChoiceAt(F::cbMeshType, -1);
  t.PipeStrength = ChoiceAt(F::cbPipeStrength, -1);
  t.RebarSize = ChoiceAt(F::cbRebarSize, -1);
  t.BoltDiameter = ChoiceAt(F::cbBoltDiameter, -1);
  t.PriceUnit = ChoiceAt(F::cbPriceUnit, -1);

  ListViewRowTexts rendered;
  std::string part1, part2, part3;
  // Gives an empty text when values are hidden or the row has fewer cells, so the boxes below need
  // no check of their own.
  auto cell = [&](int index) {
    return showValues && index < static_cast<int>(rendered.SubItems.size())
               ? TrimSpaces(rendered.SubItems[index])
               : std::string();
  };
  if (showValues) {
    FillMaterialItemListViewRow(rendered, inchesOnly, metric, 1, priceUnits, item, false);
    part1 = TrimSpaces(rendered.DescriptionParts.DescriptionPart1);
    part2 = TrimSpaces(rendered.DescriptionParts.DescriptionPart2);
    part3 = TrimSpaces(rendered.DescriptionParts.DescriptionPart3);
    // The boxes take bare numbers, so unit words and marks are cut from the parts. Free
    // descriptions of miscellaneous items and main members are left whole, because an inch mark
    // there belongs to the text.
    if (type != kTypeMiscItem && type != kTypeMainMember) {
      part1 = RemoveFirst(RemoveFirst(part1, " Dia."), " mm");
      part2 = RemoveFirst(RemoveFirst(part2, "\""), " mm");
      part3 = RemoveFirst(RemoveFirst(part3, "\""), " mm");
      // Rebar and bolt keep the inch mark in part1 because ChoiceOf later compares it character
      // for character with the list entries.
      if (type != kTypeRebar && type != kTypeBolt) part1 = RemoveFirst(part1, "\"");
    }
  }
  t.PieceMark = item.PieceMark;
  t.Quantity = std::to_string(item.Quantity);
  t.Sequence = item.Sequence;
  t.Price = cell(9);
  if (type != kTypeMainMember) {
    t.Length = RemoveFirst(RemoveFirst(cell(4), " mm"), "\"");
    t.MillMark = item.MillMark;
    // Built from the item and not from a row cell, so the grade appears even when showValues is
    // false.
    t.Grade = TrimLeadingSpaces(FormatGradeText(true, item.GradePrefix, item.Grade, item.GradeSuffix));
    t.ShopHours = cell(11);
    t.FieldHours = cell(12);
    t.EquipmentHours = cell(13);
    t.CraneHours = cell(14);
  }
  // For the two excluded types Remarks stores the description, which reaches its own box through
  // part1 below.
  if (type != kTypeMiscItem && type != kTypeMainMember) t.Remarks = item.Remarks;
  if (IsRolledShape(type) || type == kTypePlate || type == kTypeCheckeredPlate) t.Camber = cell(7);

  if (IsRolledShape(type)) {
    t.BeamChannelDepth = part1;
    t.BeamChannelWeight = part2;
  }
  switch (type) {
    case kTypePlate:
    case kTypeCheckeredPlate:
      t.Thickness = NormalizeGaugeText(part1);
      t.Width = part2;
      break;
    case kTypeBarGrating: {
      t.BearingBarDepthHeight = part1;
      t.BearingBarWidthThickness = part2;
      t.GratingWidth = part3;
      std::string designation;
      // With the flag false the lookup goes from the stored code to the designation; BarGrating
      // passes true to go the other way. An unknown code leaves the list without a choice.
      int code = item.Desc3;
      double bearing = 0, cross = 0;
      bool found = false;
      LookupBarGratingDesignation(designation, code, false, bearing, cross, found);
      if (found) t.MeshType = ChoiceOf(F::cbMeshType, designation);
      break;
    }
    case kTypeBar:
      t.Width = part1;
      t.Thickness = NormalizeGaugeText(part2);
      break;
    case kTypeAngle:
      t.Leg1 = part1;
      t.Leg2 = part2;
      t.Thickness = NormalizeGaugeText(part3);
      break;
    case kTypeTube:
    case kTypeRectHSS:
      t.FaceA = part1;
      t.FaceB = part2;
      // Both tube types share the boxes, but the thickness goes through gauge normalizing for
      // kTypeTube alone.
      t.Thickness = type == kTypeTube ? NormalizeGaugeText(part3) : part3;
      break;
    case kTypeRoundTube:
    case kTypeRoundHSS:
      t.TubeDiameter = part1;
      t.TubeWall = part2;
      break;
    case kTypePipe:
      t.PipeDiameter = part1;
      // Stored strengths 1 to 3 are the first three list entries, so 2 selects index 1 and 0 gives
      // index -1, no choice. Larger values are schedule numbers found by text: 40 looks for "Sch.
      // 40". Pipe in the transfer reverses this, so both must change together.
      t.PipeStrength = item.Desc2 > 3 ? ChoiceOf(F::cbPipeStrength, "Sch. " + std::to_string(item.Desc2))
                                      : ChoiceAt(F::cbPipeStrength, item.Desc2 - 1);
      break;
    case kTypeRod:
      t.RodDiameter = part1;
      break;
    case kTypeRebar:
      t.RebarSize = ChoiceOf(F::cbRebarSize, part1);
      break;
    case kTypeBolt:
      t.BoltDiameter = ChoiceOf(F::cbBoltDiameter, part1);
      break;
    case kTypeMiscItem:
    case kTypeMainMember:
      if (type == kTypeMiscItem) {
        t.MiscItemDescription = part1;
        t.MiscWeight = part2;
      } else {
        t.MainMemberDescription = part1;
      }
      // These two types have no camber, and the Camber field holds their price unit. It is read
      // from the item directly, so the unit is chosen even when the other boxes stay empty.
      t.PriceUnit =
          ChoiceOf(F::cbPriceUnit, PriceUnitText(static_cast<std::uint8_t>(item.Camber), false, false));
      break;
  }
  return t;
}

TMaterialEntryContext MaterialEntryContextOf(const OpenJob& job, TEnterEditImportMode usageMode,
                                             const TMaterialItem& preparedItem) {
  const OpenJobSettings& s = job.Settings;
  TMaterialEntryContext c;
  c.UsageMode = usageMode;
  c.InchesJob = s.inchesOnly;
  c.MetricJob = s.metric;
  c.DefaultSequence = s.defaultSequence;
  c.DefaultGradePrefixes = s.defaultGradePrefixes;
  c.DefaultGrades = s.defaultGrades;
  c.DefaultGradeSuffixes = s.defaultGradeSuffixes;
  c.PriceUnits = s.priceUnits;
  c.NormalPieceMarkScheme = job.Shipping.JobUsesNormalPieceMarkScheme;
  c.ShippedMarks = &job.Shipping.ShippedMarks;
  c.ShippedQuantities = &job.Shipping.ShippedQuantities;
  c.ShippedMarkCount = job.Shipping.ShippedMarkCount;
  c.InitialPieceMark = preparedItem.PieceMark;
  // Handed on unchecked, whatever the line's type; PriceUnitChoice tests the range before using
  // it, and for other types the number is a real camber.
  c.PriceUnitWhenNoneChosen = preparedItem.Camber;
  return c;
}

TMaterialEntryResult CheckLineAsEntered(const OpenJob& job, TEnterEditImportMode usageMode,
                                        const TMaterialItem& item) {
  const OpenJobSettings& s = job.Settings;
  // The texts are local to this call, so changes made to them during the checks do not reach the
  // line.
  TMaterialEntryTexts texts = MaterialEntryTextsOfItem(item, s.inchesOnly, s.metric, s.priceUnits,
                                                       EntryFormShowsValuesOf(item, usageMode));
  return ValidateMaterialEntry(texts, MaterialEntryContextOf(job, usageMode, item));
}

}  // namespace kv
