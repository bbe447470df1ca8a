#pragma once
// What a price unit means for a line: the unit as the dialogs read it back,
// the cost of a line at its unit, and the unit weight a miscellaneous item
// keeps at the end of its remarks. Also Estimate.Def, the data tree's file
// of the price unit of each material type.
#include <string>
#include <string_view>

#include "files/opened_folder.h"
#include "store/job_paths.h"  // PriceUnitsFilePath: where Estimate.Def lies
#include "store/price_units.h"

namespace kv {

// The inverse of PriceUnitText for the six units: the text upper-cased and
// its trailing blanks removed (leading blanks stay) must read "EACH", "100",
// "LB.", "CWT", "FOOT" or "SQ FT"; anything else is puError.
TPriceUnitInteger PriceUnitFromText(std::string_view text);

void CopyPriceUnits(const TPriceUnitArray& source, TPriceUnitArray& destination);

// The cost of one line at its price unit. Length and width are sixteenths,
// or millimetres when metric; width counts only per square foot (the
// caller passes Desc2 for plate, checkered plate and bar grating, Desc1 for
// bar, 0 otherwise); lineWeight is the weight of all pieces in pounds. An
// unknown unit leaves cost as the caller set it.
void ItemCostByPriceUnit(std::uint8_t priceUnit, bool metric, int quantity, int width, int length,
                         double lineWeight, double unitPrice, double& cost);

// Puts a miscellaneous item's unit weight (0..9999 pounds and 0..99
// hundredths) into remarks characters 25..30 as six digits; the remarks are
// blank-padded to 30 first, so a description keeps at most 24 characters.
void PackMiscItemWeightIntoRemarks(std::string& remarks, int wholePounds, int hundredths);

// Reads Estimate.Def: byte k is the unit of material type k, taken as it
// stands. A file that cannot be opened or read is reported in an error
// dialog and leaves every unit puError, so that nothing is costed and the
// units show "Error".
void ReadPriceUnitsFile(const std::string& dataRoot, TPriceUnitArray& priceUnits);
// Writes the 24 units as Estimate.Def, replacing the old file only once the
// new one is whole, through the data root opened with no link followed at
// its name. Failures are reported in an error dialog, a root that no longer
// stands at its name as that, with nothing written.
void WritePriceUnitsFile(const std::string& dataRoot, const TPriceUnitArray& priceUnits);
// The same into a data root opened once (setup's, while other members may
// write the folder that holds it), through its descriptor. A root no longer
// at its name raises KvFolderMovedError, nothing written; other failures are
// reported as above.
void WritePriceUnitsFileInto(const OpenedFolder& dataRoot, const TPriceUnitArray& priceUnits);
// Estimate.Def's bytes: byte k the unit of material type k.
std::string PriceUnitsFileBytes(const TPriceUnitArray& priceUnits);

}  // namespace kv
