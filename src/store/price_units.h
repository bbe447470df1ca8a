#pragma once
// Price units of material lines and types, and the unit weight that a
// miscellaneous item keeps at the end of its remarks.
#include <array>
#include <cstdint>
#include <string>

#include "store/store_types.h"

namespace kv {

enum TPriceUnitInteger : std::uint8_t {
  puError = 0,
  puEach = 1,
  pu100 = 2,
  puLb = 3,
  puCWT = 4,
  puFt = 5,
  puSqFt = 6,
};

// The price unit of each material type 1..24; element 0 is unused.
using TPriceUnitArray = ByMaterialType<TPriceUnitInteger>;

// "Each ", "100  ", "Lb.  ", "CWT  ", "Foot ", "Sq Ft", or "Error" for any
// other value; trailing blanks go unless keepPadding.
std::string PriceUnitText(std::uint8_t priceUnit, bool upperCase, bool keepPadding);

// Remarks characters 25..28 hold the whole pounds and 29..30 the hundredths
// as digits. They are not checked: other characters give a meaningless,
// often negative, weight, which callers treat as no weight.
void UnpackMiscItemWeightFromRemarks(const remarks_type& remarks, int& wholePounds, int& hundredths,
                                     double& weight);

// The unit weight as the weights, totals and list lines use it: 0 unless all
// six characters are digits. Letters there unpack to a number that may be
// positive and would pass for a weight.
double MiscItemUnitWeightFromRemarks(const remarks_type& remarks);

}  // namespace kv
