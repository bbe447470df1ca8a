/*
 * Ties each entry field to its data: a drop-down field to its fixed entries and its TEntryChoice,
 * an edit field to its string. ChooseEntryListValue looks a value up in the entries and returns a
 * choice that can be stored through the pointer from EntryListChoice. A choice records a position
 * as well as a text, so the order of the entries matters as much as their spelling.
 */
#include "processing/material_entry_boxes.h"

namespace kv {
namespace {

using F = TEntryField;

// Builds 4 letters x 11 spacings x 2 cross values = 88 entries, with the cross value changing
// fastest. The list starts 7W2, 7W4, 8W2; each letter fills a block of 22, so 19W4 is at index 15
// and 7S2 at index 22.
std::vector<std::string> MeshTypeEntries() {
  std::vector<std::string> entries;
  for (const char letter : {'W', 'S', 'P', 'H'})
    for (const int spacing : {7, 8, 10, 11, 12, 13, 15, 19, 22, 30, 38})
      for (const char cross : {'2', '4'}) entries.push_back(std::to_string(spacing) + letter + cross);
  return entries;
}

}  // namespace

// The lists are static, built on the first call, so the returned references stay valid afterwards
// and repeated calls cost no copying. Changing the spelling of an entry makes values that hold the
// old text fall through to the invalid placeholder in ChooseEntryListValue.
const std::vector<std::string>& EntryListEntries(TEntryField field) {
  static const std::vector<std::string> none;
  static const std::vector<std::string> mesh = MeshTypeEntries();
  static const std::vector<std::string> pipe = {"Standard", "Extra Strong (XS)", "Double Extra Strong (XXS)",
                                                "Sch. 5",   "Sch. 10",           "Sch. 20",
                                                "Sch. 30",  "Sch. 40",           "Sch. 60",
                                                "Sch. 80",  "Sch. 100",          "Sch. 120",
                                                "Sch. 140", "Sch. 160"};
  static const std::vector<std::string> rebar = {"1/4\" Plain", "#3", "#4",  "#5",  "#6",  "#7",
                                                 "#8",          "#9", "#10", "#11", "#14", "#18"};
  static const std::vector<std::string> bolt = {"1/4\"", "3/8\"",   "1/2\"",   "5/8\"",   "3/4\"",  "7/8\"",
                                                "1\"",   "1 1/8\"", "1 1/4\"", "1 3/8\"", "1 1/2\""};
  static const std::vector<std::string> priceUnit = {"Each", "100", "Lb.", "CWT", "Foot"};
  switch (field) {
    case F::cbMeshType:
      return mesh;
    case F::cbPipeStrength:
      return pipe;
    case F::cbRebarSize:
      return rebar;
    case F::cbBoltDiameter:
      return bolt;
    case F::cbPriceUnit:
      return priceUnit;
    default:
      return none;
  }
}

// For cbPriceUnit, with 5 entries, "Foot" gives Index 4, while "foot" gives Index 5 and the text
// "foot; invalid". Index equal to BuiltInCount therefore marks a value that is not built in. A
// field without a list has a count of 0, so whatever value it is given becomes the placeholder at
// index 0.
TEntryChoice ChooseEntryListValue(TEntryField field, std::string_view value) {
  const std::vector<std::string>& entries = EntryListEntries(field);
  TEntryChoice choice;
  choice.BuiltInCount = static_cast<int>(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (entries[i] == value) {
      choice.Index = static_cast<int>(i);
      choice.Text = entries[i];
      return choice;
    }
  }
  choice.Index = choice.BuiltInCount;
  choice.Text = (value.empty() ? std::string("blank") : std::string(value)) + "; invalid";
  return choice;
}

// The pointer leads into the caller's own texts, so writing through it changes that box, and it
// must not outlive them. No field is handled both here and in EntryListChoice, so at most one of
// the two returns a pointer.
std::string* EntryBoxText(TMaterialEntryTexts& t, TEntryField field) {
  switch (field) {
    case F::edtPieceMark:
      return &t.PieceMark;
    case F::edtQuantity:
      return &t.Quantity;
    case F::edtBeamChannelDepth:
      return &t.BeamChannelDepth;
    case F::edtBeamChannelWeight:
      return &t.BeamChannelWeight;
    case F::edtThickness:
      return &t.Thickness;
    case F::edtWidth:
      return &t.Width;
    case F::edtBearingBarDepthHeight:
      return &t.BearingBarDepthHeight;
    case F::edtBearingBarWidthThickness:
      return &t.BearingBarWidthThickness;
    case F::edtGratingWidth:
      return &t.GratingWidth;
    case F::edtLeg1:
      return &t.Leg1;
    case F::edtLeg2:
      return &t.Leg2;
    case F::edtFaceA:
      return &t.FaceA;
    case F::edtFaceB:
      return &t.FaceB;
    case F::edtTubeDiameter:
      return &t.TubeDiameter;
    case F::edtTubeWall:
      return &t.TubeWall;
    case F::edtPipeDiameter:
      return &t.PipeDiameter;
    case F::edtRodDiameter:
      return &t.RodDiameter;
    case F::edtMiscItemDescription:
      return &t.MiscItemDescription;
    case F::edtMiscWeight:
      return &t.MiscWeight;
    case F::edtMainMemberDescription:
      return &t.MainMemberDescription;
    case F::edtLength:
      return &t.Length;
    case F::edtGrade:
      return &t.Grade;
    case F::edtRemarks:
      return &t.Remarks;
    case F::edtMillMark:
      return &t.MillMark;
    case F::edtCamber:
      return &t.Camber;
    case F::edtSequence:
      return &t.Sequence;
    case F::edtPrice:
      return &t.Price;
    case F::edtShopHours:
      return &t.ShopHours;
    case F::edtFieldHours:
      return &t.FieldHours;
    case F::edtEquipmentHours:
      return &t.EquipmentHours;
    case F::edtCraneHours:
      return &t.CraneHours;
    // A field added to the enum without a case here ends up as null, just like a list, so callers
    // must test the result before using it.
    default:
      return nullptr;
  }
}

// Covers the same five fields as EntryListEntries; a new list needs a case in both, or it would
// have entries but no place to keep the choice.
TEntryChoice* EntryListChoice(TMaterialEntryTexts& t, TEntryField field) {
  switch (field) {
    case F::cbMeshType:
      return &t.MeshType;
    case F::cbPipeStrength:
      return &t.PipeStrength;
    case F::cbRebarSize:
      return &t.RebarSize;
    case F::cbBoltDiameter:
      return &t.BoltDiameter;
    case F::cbPriceUnit:
      return &t.PriceUnit;
    default:
      return nullptr;
  }
}

}  // namespace kv
