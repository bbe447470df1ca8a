#include "processing/price_unit_routines.h"

#include <cerrno>
#include <cfenv>
#include <cmath>

#include "files/copy_into_opened_folder.h"
#include "files/file_variable.h"
#include "files/read_in_system_folder.h"
#include "shared/ansi_codec.h"
#include "shared/file_name_of_path.h"
#include "shared/kv_error.h"
#include "shared/string_routines.h"
#include "shared/user_messages.h"

namespace kv {
namespace {

constexpr std::int64_t kPriceUnitFileSize = kMaterialTypeCount;

// Sixteenths to feet; a metric length goes through inches kept to four
// decimals, rounded half to even, as the reports have always done.
double LengthInFeet(int length, bool metric) {
  if (!metric) return length / 192.0;
  const int previous = std::fegetround();
  std::fesetround(FE_TONEAREST);
  const double inches = std::nearbyint(length / 25.4 * 10000.0) / 10000.0;
  std::fesetround(previous);
  return inches / 12.0;
}

std::string PriceUnitsNotOpenedText(const std::string& path) {
  return "Some problem occurred in opening the stream to write the following file: " + DoubleLineBreak + path;
}

std::string PriceUnitsNotWrittenText(const std::string& path) {
  return "A stream was successfully opened for the " + path +
         " file, but a problem was encounted while writing to it.";
}

}  // namespace

TPriceUnitInteger PriceUnitFromText(std::string_view text) {
  const std::string key = TrimTrailingSpaces(AnsiUpperCase(text));
  if (key == "EACH") return puEach;
  if (key == "100") return pu100;
  if (key == "LB.") return puLb;
  if (key == "CWT") return puCWT;
  if (key == "FOOT") return puFt;
  if (key == "SQ FT") return puSqFt;
  return puError;
}

void CopyPriceUnits(const TPriceUnitArray& source, TPriceUnitArray& destination) {
  for (int type = 1; type <= kMaterialTypeCount; ++type) destination[type] = source[type];
}

void ItemCostByPriceUnit(std::uint8_t priceUnit, bool metric, int quantity, int width, int length,
                         double lineWeight, double unitPrice, double& cost) {
  switch (priceUnit) {
    case puEach:
      cost = unitPrice * quantity;
      break;
    case pu100:
      cost = unitPrice * quantity / 100;
      break;
    case puLb:
      cost = unitPrice * lineWeight;
      break;
    case puCWT:
      cost = unitPrice * lineWeight / 100;
      break;
    case puFt:
      cost = unitPrice * quantity * LengthInFeet(length, metric);
      break;
    case puSqFt:
      cost = unitPrice * quantity * LengthInFeet(width, metric) * LengthInFeet(length, metric);
      break;
    default:
      break;
  }
}

void PackMiscItemWeightIntoRemarks(std::string& remarks, int wholePounds, int hundredths) {
  remarks.resize(kRemarksWidth, ' ');
  const int digits[6] = {wholePounds / 1000,       (wholePounds % 1000) / 100,
                         (wholePounds % 100) / 10, wholePounds % 10,
                         hundredths / 10,          hundredths % 10};
  for (int i = 0; i < 6; ++i) remarks[static_cast<std::size_t>(24 + i)] = static_cast<char>('0' + digits[i]);
}

void ReadPriceUnitsFile(const std::string& dataRoot, TPriceUnitArray& priceUnits) {
  const std::string path = PriceUnitsFilePath(dataRoot);
  priceUnits.fill(puError);
  FileVariable file(FileKind::Untyped);
  // Through the data root opened with no link followed at its name, nor at
  // the file's: a link there is told, with its owner, after the open's text.
  try {
    const SystemFolderForReading root(path);
    AssignFile(file, root.Through());
    try {
      OpenFileWithSharing(file, FileAccess::Read, FileSharing::DenyBoth, false, false, 1);
    } catch (KvError& e) {
      e.SetMessage(root.NamedByPath(e.Message()));
      throw;
    }
    ShowOpenFileAs(file, path);
  } catch (const KvError& e) {
    const std::string text =
        "Some problem occurred in opening the stream to read the following file: " + DoubleLineBreak + path;
    const bool linkOrMove = e.ErrorCode() == ELOOP || dynamic_cast<const KvFolderMovedError*>(&e) != nullptr;
    ShowErrorMessage(linkOrMove ? text + DoubleLineBreak + e.Message() : text);
    return;
  }
  unsigned char bytes[kPriceUnitFileSize];
  try {
    BlockReadExactly(file, bytes, kPriceUnitFileSize);
    CloseFile(file);
  } catch (const KvError&) {
    ShowErrorMessage("A stream was successfully opened for the " + path +
                     " file, but a problem was encounted while reading from it.");
    return;
  }
  for (int type = 1; type <= kMaterialTypeCount; ++type) {
    priceUnits[type] = static_cast<TPriceUnitInteger>(bytes[type - 1]);
  }
}

std::string PriceUnitsFileBytes(const TPriceUnitArray& priceUnits) {
  std::string bytes(static_cast<std::size_t>(kPriceUnitFileSize), '\0');
  for (int type = 1; type <= kMaterialTypeCount; ++type)
    bytes[static_cast<std::size_t>(type - 1)] = static_cast<char>(priceUnits[type]);
  return bytes;
}

void WritePriceUnitsFile(const std::string& dataRoot, const TPriceUnitArray& priceUnits) {
  // Through the data root opened with no link followed at its name, and only
  // while it stands there: nothing is written where another member's link
  // at the name leads.
  const OpenedFolder root(dataRoot);
  // A link or a file at the root's name is told as that (below); a root
  // that is not there, or cannot be opened, as the stream not opened.
  if (!root.Opened() && root.OpenError() != ELOOP && root.OpenError() != ENOTDIR) {
    ShowErrorMessage(PriceUnitsNotOpenedText(PriceUnitsFilePath(dataRoot)));
    return;
  }
  try {
    WritePriceUnitsFileInto(root, priceUnits);
  } catch (const KvFolderMovedError& e) {
    ShowErrorMessage(e.Message());
  }
}

void WritePriceUnitsFileInto(const OpenedFolder& dataRoot, const TPriceUnitArray& priceUnits) {
  const std::string name = FileNameOfPath(PriceUnitsFilePath(dataRoot.Path()));
  try {
    SaveFileIntoOpenedFolder(dataRoot, name, PriceUnitsFileBytes(priceUnits));
  } catch (const KvFolderMovedError&) {
    throw;
  } catch (const KvError&) {
    ShowErrorMessage(PriceUnitsNotWrittenText(PriceUnitsFilePath(dataRoot.Path())));
  }
}

}  // namespace kv
