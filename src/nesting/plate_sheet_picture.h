#pragma once
// The picture of a stock sheet in the plate-nesting report: the sheet drawn
// in characters on a grid of at most 128 columns by 1446 rows, each piece
// outlined with '-' and '|', numbered in the order of its layout (the piece
// mark in parentheses under the number where it fits), the waste shown as
// 'x', and a sheet whose pieces fill only its top cut off with
// "(REMAINDER OF PLATE IS UNUSED.)". A ruler of feet runs across the top
// and a foot mark down the left margin.
//
// The scale is c columns across the sheet's width; the rows follow from the
// sheet's proportions. A scale whose row count would pass 1445 (or is 0, for
// a sheet less than half as long as one column is wide) cannot be drawn.
// Pieces placed outside the sheet (a damaged layout) are clipped to it.
// The grid is one fixed block, reused for every scale tried.
#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace kv {

// A piece of a layout as the picture needs it, in sixteenths: its top-left
// corner and its extents across the sheet's width and along its length.
struct TSheetPiece {
  int X = 0;
  int Y = 0;
  int Across = 0;
  int Along = 0;
  std::string PieceMark;
};

class TPlateSheetPicture {
 public:
  static constexpr int kColumns = 128;
  static constexpr int kMaxRows = 1446;
  static constexpr int kMaxScale = 127;

  TPlateSheetPicture();

  // Sets the scale of c columns across the width; false when no grid of
  // that scale can be drawn.
  bool SetScale(int columns, int stockWidth, int stockLength);
  // Draws the sheet and its pieces (numbered 1, 2, ... in order) at the
  // scale set, then cuts off an unused bottom.
  void Lay(const std::vector<TSheetPiece>& pieces);

  int UsedColumns() const { return usedColumns_; }
  int UsedRows() const { return usedRows_; }
  int Unnumbered() const { return unnumbered_; }
  char At(int row, int column) const;
  // The row's 128 columns.
  std::string Row(int row) const;
  // The 132-character ruler of feet across the top (4 margin characters,
  // then the columns).
  std::string RulerLine() const;
  // The 4-character margin of each row (element r - 1 for row r): the foot
  // marks down the sheet, 0' on row 1 and foot g on row g / vertical unit
  // (rounded), each more than 2 rows below the one before (the sheet's own
  // length more than 0).
  std::vector<std::string> MarginMarks() const;

 private:
  void Build();
  void PlacePiece(int number, const TSheetPiece& piece);
  void ApplyRemainderRule();
  bool Free(int row, int column, bool bordersAllowed) const;
  bool HorizontalPlace(int row, int first, int last) const;
  bool VerticalPlace(int column, int first, int last) const;
  void Put(int row, int column, char c);
  int ColumnOf(int x) const;
  int RowOf(int y) const;

  std::vector<std::array<char, kColumns + 1>> grid_;  // rows 1..kMaxRows, columns 1..kColumns
  int stockWidth_ = 0;
  int stockLength_ = 0;
  int scaleColumns_ = 0;
  double horizontalUnit_ = 0;
  double verticalUnit_ = 0;
  int usedColumns_ = 0;
  int scaleRows_ = 0;
  int usedRows_ = 0;
  int lowestRow_ = 0;
  int unnumbered_ = 0;
};

}  // namespace kv
