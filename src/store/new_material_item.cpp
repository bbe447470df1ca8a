/*
 * Resets a material line to the defaults of its type: only MaterialType is kept from the old line,
 * and the rest is built in a fresh item that then replaces it.
 */
#include "store/new_material_item.h"

#include <string_view>

#include "store/item_record_codec.h"

namespace kv {

void InitializeNewMaterialItem(TMaterialItem& item, const sequence_type& defaultSequence,
                               const TDefaultGradePrefixList& prefixes, const TDefaultGradeList& grades,
                               const TDefaultGradeSuffixList& suffixes, const TPriceUnitArray& priceUnits) {
  const int type = item.MaterialType;
  TMaterialItem fresh;
  fresh.MaterialType = type;

  // Trimmed as a sequence read from an item record is.
  fresh.Sequence =
      std::string(TrimItemRecordText(std::string_view(defaultSequence.data(), defaultSequence.size())));
  fresh.Quantity = 1;

  // The default lists are indexed by the type number itself. A type outside this range keeps the
  // blank grade of a fresh item.
  if (type >= 1 && type <= kTypesWithDefaultGrade) {
    fresh.GradePrefix = prefixes[type];
    fresh.Grade = grades[type];
    fresh.GradeSuffix = suffixes[type];
  }
  if (type == kTypeMiscItem || type == kTypeMainMember) {
    // For these two types Camber holds the price unit.
    fresh.Camber = priceUnits[type];
    fresh.Desc1 = 100;
    fresh.Desc2 = 100;
  }
  item = fresh;
}

}  // namespace kv
