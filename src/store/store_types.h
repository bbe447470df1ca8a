#pragma once
// Records, arrays and enumerations that the job store shares with every
// feature of the main program.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "store/material_item.h"

namespace kv {

constexpr int kPieceMarkWidth = 19;
constexpr int kMillMarkWidth = 8;
constexpr int kRemarksWidth = 30;
constexpr int kSequenceWidth = 4;
constexpr int kGradeSuffixWidth = 12;

// Fixed-width texts of other subsystems' records, blank-padded. Position p
// (1-based) is element p - 1.
using piece_mark_type = std::array<char, kPieceMarkWidth>;
using remarks_type = std::array<char, kRemarksWidth>;
using sequence_type = std::array<char, kSequenceWidth>;
using mill_mark_type = std::array<char, kMillMarkWidth>;

// The text cut or blank-padded to the array's width.
template <std::size_t N>
std::array<char, N> ToFixedChars(std::string_view text) {
  std::array<char, N> chars;
  chars.fill(' ');
  for (std::size_t i = 0; i < N && i < text.size(); ++i) chars[i] = text[i];
  return chars;
}

template <std::size_t N>
std::string FixedCharsToString(const std::array<char, N>& chars) {
  return std::string(chars.data(), N);
}

// The job's open lines, in list order: line i is element i - 1. At most
// kMaxMaterialListLines lines.
using TMaterialList = std::vector<TMaterialItem>;

struct TFolder {
  std::string Name;
  int Index = 0;
  std::string WorkingDirectory;
};

struct TJob {
  std::string Name;
  int Index = 0;
  std::string FilenameSuffix;
};

struct TFolderAndJobCombo {
  TFolder Folder;
  TJob Job;
};

// Default grades by material type 1..23 (Main Members have none); element 0
// is unused.
constexpr int kTypesWithDefaultGrade = 23;
template <typename T>
using ByDefaultGradeType = std::array<T, kTypesWithDefaultGrade + 1>;
using TDefaultGradePrefixList = ByDefaultGradeType<char>;
using TDefaultGradeList = ByDefaultGradeType<int>;
using TDefaultGradeSuffixList = ByDefaultGradeType<std::string>;

enum class TEnterEditImportMode { AddNewItem, EditExistingItem, ImportExternalItem };

enum class TPriceConfirmationMode { Never, OncePerSession, Always };

enum class TTypesToNest { LinealOnly, PlateOnly, LinealAndPlate };

enum class TInventorySource {
  StandardStocks,
  InHouseInventory,
  SupplierStock,
  InHouseInventoryThenSupplierStock,
  InHouseInventoryThenStandardStocks,
};

enum class TInventoryAddBackMode { NoDrops, InHouseDropsOnly, InHouseAndSupplierDrops };

enum class TExportDelimitingMethod {
  TabDelimitedNoEncapsulator,
  TildeDelimitedNoEncapsulator,
  CommaDelimitedQuoteEncapsulatorWithQuoteDoubling,
  CommaDelimitedQuoteEncapsulatorWithoutQuoteDoubling,
  CommaDelimitedQuoteEncapsulatorWithoutQuoteDoublingStripDelimiterAndEncapsulator,
  CommaDelimitedNoEncapsulatorStripDelimiter,
  SemicolonDelimitedNoEncapsulatorStripDelimiter,
};

enum class TSDS2MajorMarkCorrectionMode {
  NotYetDecided,
  DeleteMajorMarkIfQuantitiesMatch,
  ConvertMarkOfActualMarkToLowerCase,
  DoNothing,
};

// The shop that runs the system, for the title screen and report headings.
struct TOruSystemInfo {
  std::string CompanyName;
  std::string CompanyAddress;
  std::string CompanyCityStateZip;
  std::string CompanyPhone;
  std::string CompanyFax;
};

}  // namespace kv
