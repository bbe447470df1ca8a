#include "reports/item_surface_area.h"

#include "dimensions/weight_dispatch.h"

namespace kv {

void AccumulateItemSurfaceArea(const TMaterialItem& item, bool metric, double& total,
                               TAreaTotalsByMetal areas) {
  const int type = item.MaterialType;
  if (type < kTypeW || type > kTypeRebar) return;
  // Bar grating's routine gives the whole piece's area; the others an area
  // per foot, which the line's feet and pieces multiply.
  const double area = MaterialItemLineArea(item, metric);
  total += area;
  const auto t = static_cast<std::size_t>(type);
  switch (AreaGroupOfGrade(item.Grade)) {
    case TAreaGroup::CarbonSteel:
      areas.CarbonSteel[t] += area;
      break;
    case TAreaGroup::Aluminium:
      areas.Aluminum[t] += area;
      break;
    case TAreaGroup::Stainless:
      areas.Stainless[t] += area;
      break;
  }
}

}  // namespace kv
