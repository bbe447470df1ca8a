#pragma once
// The checks of the material entry form: the texts and choices of its boxes
// in, a material line or the first item error code with the box at fault
// out. Plain values both ways, so the form only lays out, collects and
// shows, and the ~75 codes can be tried without a window.
//
// Nothing here reads a file or shows a message: the piece-mark scheme and
// the shipped-mark totals come from the open job, read when it was opened.
#include <cstdint>
#include <string>
#include <vector>

#include "store/material_item.h"
#include "store/price_units.h"
#include "store/store_types.h"

namespace kv {

// The boxes of the entry form, by the names the form gives them. Each code
// of a failed check names the box that gets the focus.
enum class TEntryField {
  None,
  edtPieceMark,
  edtQuantity,
  edtBeamChannelDepth,
  edtBeamChannelWeight,
  edtThickness,
  edtWidth,
  edtBearingBarDepthHeight,
  edtBearingBarWidthThickness,
  cbMeshType,
  edtGratingWidth,
  edtLeg1,
  edtLeg2,
  edtFaceA,
  edtFaceB,
  edtTubeDiameter,
  edtTubeWall,
  edtPipeDiameter,
  cbPipeStrength,
  edtRodDiameter,
  cbRebarSize,
  cbBoltDiameter,
  edtMiscItemDescription,
  edtMiscWeight,
  edtMainMemberDescription,
  edtLength,
  edtGrade,
  edtRemarks,
  edtMillMark,
  edtCamber,
  edtSequence,
  cbPriceUnit,
  edtPrice,
  edtShopHours,
  edtFieldHours,
  edtEquipmentHours,
  edtCraneHours,
};

// A drop-down list's choice: Index is the position of the selected entry
// from 0, -1 for none; an index past the list's built-in entries is a
// placeholder that an import added for a value it could not match.
struct TEntryChoice {
  int Index = -1;
  std::string Text;
  int BuiltInCount = 0;

  bool IsPlaceholder() const { return Index >= BuiltInCount; }
  bool HasSelection() const { return Index >= 0; }
};

// Everything the user typed or chose, Windows-1252, untrimmed.
struct TMaterialEntryTexts {
  int MaterialType = 0;
  std::string PieceMark, Quantity;
  std::string BeamChannelDepth, BeamChannelWeight;
  std::string Thickness, Width;
  std::string BearingBarDepthHeight, BearingBarWidthThickness, GratingWidth;
  std::string Leg1, Leg2, FaceA, FaceB;
  std::string TubeDiameter, TubeWall, PipeDiameter, RodDiameter;
  std::string MiscItemDescription, MiscWeight, MainMemberDescription;
  std::string Length, Grade, Remarks, MillMark, Camber, Sequence, Price;
  std::string ShopHours, FieldHours, EquipmentHours, CraneHours;
  TEntryChoice MeshType, PipeStrength, RebarSize, BoltDiameter, PriceUnit;
};

// What the checks need of the open job and of the run.
struct TMaterialEntryContext {
  TEnterEditImportMode UsageMode = TEnterEditImportMode::AddNewItem;
  bool InchesJob = false;
  bool MetricJob = false;
  sequence_type DefaultSequence = ToFixedChars<kSequenceWidth>("");
  TDefaultGradePrefixList DefaultGradePrefixes{};
  TDefaultGradeList DefaultGrades{};
  TDefaultGradeSuffixList DefaultGradeSuffixes{};
  TPriceUnitArray PriceUnits{};
  bool NormalPieceMarkScheme = true;
  // The open job's production-control history: marks and their shipped
  // totals (not owned; null or empty when the job has none).
  const std::vector<piece_mark_type>* ShippedMarks = nullptr;
  const std::vector<std::int32_t>* ShippedQuantities = nullptr;
  int ShippedMarkCount = 0;
  // The piece mark of the line when the form was prepared (editing).
  std::string InitialPieceMark;
  // Misc Items and Main Members: the price unit kept when the list has no
  // entry chosen (the line's own unit, which may be one the list does not
  // offer, such as per square foot).
  int PriceUnitWhenNoneChosen = 0;
  // Import only: the current import line named a square bar.
  bool ImportLineIsSquareBar = false;
  // Import only: the Main Member line accepted just before, and what the
  // import does with a Main Member repeated by the next line.
  std::string RedundantMajorPieceMarkToWatchFor;
  int RedundantMajorMarkQuantityToWatchFor = 0;
  TSDS2MajorMarkCorrectionMode SDS2CorrectionMode = TSDS2MajorMarkCorrectionMode::NotYetDecided;
};

struct TMaterialEntryResult {
  TMaterialItem Item;
  int ErrorCode = 0;
  TEntryField Field = TEntryField::None;
  bool MarkPreviousItemForDeletion = false;
};

// Code of a typed text that a job cannot store (a character outside
// Windows-1252); the form raises it, the checks never do.
constexpr int kItemErrorUnstorableCharacter = 306;

// Parses every box into a line of texts.MaterialType, in the fixed order
// whose first failure decides. May exchange the texts of the two leg or face
// boxes (the longer leg goes first) and changes nothing else.
void TransferGUIDataToMaterialItem(TMaterialEntryTexts& texts, const TMaterialEntryContext& context,
                                   TMaterialItem& item, int& error, TEntryField& field);

// All that OK does: the square-bar copy (which may fill the thickness or
// width box), the transfer, the known-weight check, the Main Member mark
// rules, the production-control history rules and the import's Main Member
// watch.
TMaterialEntryResult ValidateMaterialEntry(TMaterialEntryTexts& texts, const TMaterialEntryContext& context);

}  // namespace kv
