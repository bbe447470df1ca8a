#pragma once
#include "store/price_units.h"
#include "store/store_types.h"

namespace kv {

// Fills every field of a new line but MaterialType, which the caller has
// set: the job's default sequence and grade of that type, and for Misc
// Items and Main Members the type's price unit (kept in Camber) and sizes
// of 100.
void InitializeNewMaterialItem(TMaterialItem& item, const sequence_type& defaultSequence,
                               const TDefaultGradePrefixList& prefixes, const TDefaultGradeList& grades,
                               const TDefaultGradeSuffixList& suffixes, const TPriceUnitArray& priceUnits);

}  // namespace kv
