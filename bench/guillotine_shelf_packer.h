#pragma once
// The floor the plate nesting is measured against: a plain first-fit
// decreasing shelf packer. Pieces, tallest shelf first, go left to right on
// shelves across the sheet; a shelf is as tall as its first piece; a piece
// goes on the first shelf of any open sheet where it fits, else on a new
// shelf, else on a new sheet (the largest kind left that holds it). Shelves
// are cut off right across the sheet and pieces off each shelf, so every
// sheet it fills is guillotine-cuttable. The kerf is kept between
// neighbours; turning only where the sheet allows it.
#include <algorithm>
#include <cstdint>
#include <vector>

namespace kv::bench {

struct TShelfPiece {
  int Width = 0;
  int Length = 0;
  int Quantity = 0;
};

struct TShelfStock {
  int Width = 0;
  int Length = 0;
  int Quantity = 0;
  bool Flip = false;
  int Kerf = 0;
};

struct TShelfResult {
  std::int64_t Sheets = 0;
  std::int64_t SheetArea = 0;
  std::int64_t PlacedArea = 0;
  std::int64_t Placed = 0;
  std::int64_t Unplaced = 0;
};

inline TShelfResult PackOnShelves(const std::vector<TShelfPiece>& pieces, std::vector<TShelfStock> stocks) {
  struct Single {
    int Width, Length, Short, Long;
  };
  const bool anyFlip = std::any_of(stocks.begin(), stocks.end(), [](const TShelfStock& s) { return s.Flip; });
  std::vector<Single> singles;
  for (const TShelfPiece& p : pieces)
    for (int q = 0; q < p.Quantity; ++q)
      singles.push_back({p.Width, p.Length, std::min(p.Width, p.Length), std::max(p.Width, p.Length)});
  // Tallest shelf first: the short side when pieces may turn, else the length.
  auto height = [&](const Single& s) { return anyFlip ? s.Short : s.Length; };
  std::stable_sort(singles.begin(), singles.end(), [&](const Single& a, const Single& b) {
    return height(a) != height(b) ? height(a) > height(b) : a.Long > b.Long;
  });
  struct Shelf {
    int Height, UsedWidth;
  };
  struct OpenSheet {
    const TShelfStock* Stock;
    int UsedLength;
    std::vector<Shelf> Shelves;
  };
  std::vector<OpenSheet> open;
  TShelfResult result;
  // The extents (across, along) a piece may take on a sheet, lying flat first.
  auto orientations = [](const Single& s, const TShelfStock& st) {
    if (!st.Flip) return std::vector<std::pair<int, int>>{{s.Width, s.Length}};
    return std::vector<std::pair<int, int>>{{s.Long, s.Short}, {s.Short, s.Long}};
  };
  auto placeOn = [&](OpenSheet& sheet, const Single& s) {
    const TShelfStock& st = *sheet.Stock;
    for (auto [across, along] : orientations(s, st))
      for (Shelf& shelf : sheet.Shelves) {
        const int start = shelf.UsedWidth == 0 ? 0 : shelf.UsedWidth + st.Kerf;
        if (along <= shelf.Height && start + across <= st.Width) {
          shelf.UsedWidth = start + across;
          return true;
        }
      }
    for (auto [across, along] : orientations(s, st)) {
      const int start = sheet.Shelves.empty() ? 0 : sheet.UsedLength + st.Kerf;
      if (across <= st.Width && start + along <= st.Length) {
        sheet.Shelves.push_back({along, across});
        sheet.UsedLength = start + along;
        return true;
      }
    }
    return false;
  };
  for (const Single& s : singles) {
    bool placed = false;
    for (OpenSheet& sheet : open)
      if ((placed = placeOn(sheet, s))) break;
    if (!placed) {
      TShelfStock* chosen = nullptr;
      for (TShelfStock& st : stocks) {
        if (st.Quantity <= 0) continue;
        const bool holds = (s.Width <= st.Width && s.Length <= st.Length) ||
                           (st.Flip && s.Length <= st.Width && s.Width <= st.Length);
        if (holds && (chosen == nullptr || static_cast<std::int64_t>(st.Width) * st.Length >
                                               static_cast<std::int64_t>(chosen->Width) * chosen->Length))
          chosen = &st;
      }
      if (chosen != nullptr) {
        --chosen->Quantity;
        open.push_back({chosen, 0, {}});
        placed = placeOn(open.back(), s);
        result.Sheets += 1;
        result.SheetArea += static_cast<std::int64_t>(chosen->Width) * chosen->Length;
      }
    }
    if (placed) {
      ++result.Placed;
      result.PlacedArea += static_cast<std::int64_t>(s.Width) * s.Length;
    } else {
      ++result.Unplaced;
    }
  }
  return result;
}

}  // namespace kv::bench
