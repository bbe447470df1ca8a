#pragma once
// The checks of the stock-plate entry dialog of the plate-nesting values
// editor: the texts of its boxes in, a stock plate or the first item error
// code out. Plain values both ways, so the dialog only lays out and shows,
// and the editor's paste without review can check a plate without a window.
//
// Every size is sixteenths of an inch, typed in inches or in feet and
// inches. Nothing here reads a file or shows a message.
#include <string>
#include <vector>

#include "store/stock_plate_record.h"
#include "store/store_types.h"

namespace kv {

// The boxes of the dialog, Windows-1252, untrimmed. MeshType is the text of
// the chosen bar-grating designation, empty when none is chosen.
struct TStockPlateEntryTexts {
  std::string Quantity;
  std::string Thickness, Width;                                           // plate, checkered plate
  std::string BearingBarDepthHeight, BearingBarWidthThickness, MeshType;  // bar grating
  std::string GratingWidth;
  std::string Length, Grade, Camber, Kerf;
  bool AllowFlips = false;

  bool operator==(const TStockPlateEntryTexts&) const = default;
};

struct TStockPlateDefaultGrades {
  TDefaultGradePrefixList Prefixes{};
  TDefaultGradeList Grades{};
  TDefaultGradeSuffixList Suffixes{};
};

// Largest values the dialog accepts, in sixteenths.
constexpr int kMaxStockPlateQuantity = 9999;
constexpr int kMaxStockPlateLength = 32639;  // 169'-11 15/16
constexpr int kMaxStockPlateWidth = 9999;
constexpr int kMaxStockPlateKerf = 48;  // 3"

// Parses the boxes in the dialog's fixed order into a plate of
// materialType; error is 0 or the code of the first check that failed (a
// quantity error gives way to 104 when the length cannot be read either).
void TransferGUIDataToStockPlate(const TStockPlateEntryTexts& texts, int materialType,
                                 const TStockPlateDefaultGrades& defaults, StockPlateRecord& plate,
                                 int& error);

struct TStockPlateEntryResult {
  StockPlateRecord Plate;
  int ErrorCode = 0;
};
// All that OK checks: the transfer, then a known weight (code 5).
TStockPlateEntryResult ValidateStockPlateEntry(const TStockPlateEntryTexts& texts, int materialType,
                                               const TStockPlateDefaultGrades& defaults);

// What the dialog shows for a plate: all its values when it is being edited
// or already has a size (prefilled), else only the quantity, the default
// grade and the type's flip choice (plates may be turned).
bool StockPlateIsPrefilled(const StockPlateRecord& plate, bool editing);
TStockPlateEntryTexts StockPlateEntryTexts(const StockPlateRecord& plate, bool prefilled);

// Flips allowed on a stock with a camber other than 0 (with or without an
// inch mark): the dialog asks before it goes on.
bool StockPlateHasUnusualFlipsAndCamber(const TStockPlateEntryTexts& texts);
extern const char* const kUnusualFlipsAndCamberQuestion;

// The 88 designations of the mesh list, in the dialog's order: W, S, P, H,
// each with the spacings 7..38 and the cross bars 2, then 4.
const std::vector<std::string>& StockPlateMeshTypeList();

// "Enter New Stock Plate", "Edit Stock Checkered Plate", ...
std::string StockPlateEntryCaption(int materialType, bool editing);

}  // namespace kv
