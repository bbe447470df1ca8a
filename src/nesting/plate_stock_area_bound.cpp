#include "nesting/plate_stock_area_bound.h"

#include <algorithm>
#include <climits>

namespace kv {

std::int64_t LeastStockAreaHolding(std::int64_t pieceArea, const std::vector<StockAreaOnHand>& stocks) {
  std::vector<StockAreaOnHand> sizes;  // one entry a size, largest first
  for (const StockAreaOnHand& s : stocks) {
    if (s.Area <= 0 || s.Quantity <= 0) continue;
    auto held =
        std::find_if(sizes.begin(), sizes.end(), [&](const StockAreaOnHand& z) { return z.Area == s.Area; });
    if (held == sizes.end())
      sizes.push_back(s);
    else
      held->Quantity =
          static_cast<int>(std::min<std::int64_t>(INT_MAX, std::int64_t{held->Quantity} + s.Quantity));
  }
  std::sort(sizes.begin(), sizes.end(), [](const auto& a, const auto& b) { return a.Area > b.Area; });
  // What the sizes from k on hold together, to cut off branches that cannot reach the piece area.
  std::vector<std::int64_t> after(sizes.size() + 1, 0);
  for (std::size_t k = sizes.size(); k-- > 0;)
    after[k] = after[k + 1] +
               std::min<std::int64_t>(sizes[k].Quantity, pieceArea / sizes[k].Area + 1) * sizes[k].Area;

  constexpr long long kMaxNodes = 200000;
  long long nodes = 0;
  std::int64_t least = LLONG_MAX;
  auto search = [&](auto&& self, std::size_t k, std::int64_t area) -> void {
    if (++nodes > kMaxNodes || area >= least) return;
    if (area >= pieceArea) {
      least = area;
      return;
    }
    if (k == sizes.size() || area + after[k] < pieceArea) return;
    const std::int64_t needed = (pieceArea - area + sizes[k].Area - 1) / sizes[k].Area;
    for (std::int64_t c = std::min<std::int64_t>(sizes[k].Quantity, needed); c >= 0 && nodes <= kMaxNodes;
         --c)
      self(self, k + 1, area + c * sizes[k].Area);
  };
  search(search, 0, 0);
  if (nodes > kMaxNodes || least == LLONG_MAX) return pieceArea;
  return least;
}

}  // namespace kv
