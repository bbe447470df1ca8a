#pragma once
// An independent check that a shear can cut a sheet's pieces apart: a
// recursive search over every cut position, both ways. A cut runs right
// across the part of the sheet it divides and takes the kerf's width, so
// it needs a gap of at least the kerf between the pieces on its two sides.
// Shared by the plate-nesting tests' checker and the benchmark.
#include <vector>

namespace kv::test {

struct CheckedRect {
  long long x0, y0, x1, y1;  // half-open: [x0, x1) x [y0, y1)
};

inline bool GuillotineSeparable(const std::vector<CheckedRect>& rects, long long kerf) {
  if (rects.size() <= 1) return true;
  for (bool vertical : {true, false}) {
    for (const CheckedRect& at : rects) {
      // The cut along the far edge of a piece, as wide as the kerf.
      const long long c = vertical ? at.x1 : at.y1;
      std::vector<CheckedRect> low, high;
      bool crosses = false;
      for (const CheckedRect& r : rects) {
        const long long a = vertical ? r.x0 : r.y0, b = vertical ? r.x1 : r.y1;
        if (b <= c)
          low.push_back(r);
        else if (a >= c + kerf)
          high.push_back(r);
        else
          crosses = true;
      }
      if (crosses || low.empty() || high.empty()) continue;
      // Each part of a separable layout is separable: the first cut found will do.
      return GuillotineSeparable(low, kerf) && GuillotineSeparable(high, kerf);
    }
  }
  return false;
}

}  // namespace kv::test
