#include "store/new_material_item.h"

#include <string_view>

namespace kv {

void InitializeNewMaterialItem(TMaterialItem& item, const sequence_type& defaultSequence,
                               const TDefaultGradePrefixList& prefixes, const TDefaultGradeList& grades,
                               const TDefaultGradeSuffixList& suffixes, const TPriceUnitArray& priceUnits) {
  const int type = item.MaterialType;
  TMaterialItem fresh;
  fresh.MaterialType = type;

  std::string_view sequence(defaultSequence.data(), defaultSequence.size());
  auto isBlank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
  while (!sequence.empty() && isBlank(sequence.front())) sequence.remove_prefix(1);
  while (!sequence.empty() && isBlank(sequence.back())) sequence.remove_suffix(1);
  fresh.Sequence = std::string(sequence);
  fresh.Quantity = 1;

  if (type >= 1 && type <= kTypesWithDefaultGrade) {
    fresh.GradePrefix = prefixes[type];
    fresh.Grade = grades[type];
    fresh.GradeSuffix = suffixes[type];
  }
  if (type == kTypeMiscItem || type == kTypeMainMember) {
    fresh.Camber = priceUnits[type];
    fresh.Desc1 = 100;
    fresh.Desc2 = 100;
  }
  item = fresh;
}

}  // namespace kv
