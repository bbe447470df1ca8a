/*
 * Draws a stock sheet and its pieces as characters in a grid whose rows and columns count from 1.
 * SetScale must succeed first, as it fixes the units that turn sixteenths into cells. Lay then
 * builds the empty sheet, places the pieces in list order and may cut off an unused end. Row,
 * RulerLine and MarginMarks read the result, and all go by the rows in use, which that cut
 * reduces, or by the units of the scale.
 */
#include "nesting/plate_sheet_picture.h"

#include <algorithm>

#include "dimensions/lengths.h"
#include "shared/number_text.h"
#include "shared/string_routines.h"

namespace kv {
namespace {

constexpr std::string_view kRemainderText = "  (REMAINDER OF PLATE IS UNUSED.)  ";
constexpr int kRulerWidth = 132;

int Rounded(double x) { return static_cast<int>(RoundToDecimals(x, 0, false)); }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Border characters, also the box-drawing ones of the old code page, which
// a number may stand on.
bool IsBorder(char c) {
  // Compared as unsigned, since codes from 128 up are negative where char is signed.
  const auto u = static_cast<unsigned char>(c);
  return c == '-' || c == '_' || c == '|' || u == 28 || u == 169 || u == 170 || (u >= 179 && u <= 218);
}

}  // namespace

// One row more than the limit, because row 0 is never used.
TPlateSheetPicture::TPlateSheetPicture() : grid_(kMaxRows + 1) {}

// On false the former scale stays as it was, since nothing is stored until every test has passed.
bool TPlateSheetPicture::SetScale(int columns, int stockWidth, int stockLength) {
  if (columns < 1 || columns > kMaxScale || stockWidth < 1 || stockLength < 1) return false;
  const double horizontal = static_cast<double>(stockWidth) / columns;
  // A row stands for about as many sixteenths as a column. A sheet 960 by 1925 at 48 columns has a
  // horizontal unit of 20 and 96.25, so 96, rows; the vertical unit is then 1925 / 96, about
  // 20.05, so that whole rows span the exact length.
  const int rows = Rounded(stockLength / horizontal);
  // No rows: a sheet much wider than long has no vertical unit at this scale.
  if (rows < 1 || rows > kMaxRows - 1) return false;
  stockWidth_ = stockWidth;
  stockLength_ = stockLength;
  scaleColumns_ = columns;
  horizontalUnit_ = horizontal;
  verticalUnit_ = static_cast<double>(stockLength) / rows;
  // 48 units lie between 49 lines, both borders counted; hence also the limit of one row less
  // above.
  usedColumns_ = columns + 1;
  scaleRows_ = rows + 1;
  usedRows_ = scaleRows_;
  return true;
}

char TPlateSheetPicture::At(int row, int column) const {
  // Cells outside the used rows read as blank, which hides whatever the grid still holds below a
  // cut.
  if (row < 1 || row > usedRows_ || column < 1 || column > kColumns) return ' ';
  return grid_[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
}

void TPlateSheetPicture::Put(int row, int column, char c) {
  // Writes outside are dropped, so drawing code need not test its bounds.
  if (row < 1 || row > usedRows_ || column < 1 || column > kColumns) return;
  grid_[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)] = c;
}

std::string TPlateSheetPicture::Row(int row) const {
  std::string text(kColumns, ' ');
  for (int c = 1; c <= kColumns; ++c) text[static_cast<std::size_t>(c - 1)] = At(row, c);
  return text;
}

void TPlateSheetPicture::Build() {
  usedRows_ = scaleRows_;  // a remainder cut off by the last layout comes back
  lowestRow_ = 0;
  unnumbered_ = 0;
  for (int r = 1; r <= usedRows_; ++r) {
    auto& row = grid_[static_cast<std::size_t>(r)];
    row.fill(' ');
    // The sheet starts as 'x' for unused stock. Pieces blank out their inside, and as 'x' is not
    // free, no number can land on stock that no piece covers.
    for (int c = 1; c <= usedColumns_; ++c) {
      if (r == 1 || r == usedRows_)
        row[static_cast<std::size_t>(c)] = '-';
      else
        row[static_cast<std::size_t>(c)] = (c == 1 || c == usedColumns_) ? '|' : 'x';
    }
  }
}

// Digits and letters are not free either, so a number never overwrites another.
bool TPlateSheetPicture::Free(int row, int column, bool bordersAllowed) const {
  if (row < 1 || row > usedRows_ || column < 1 || column > usedColumns_) return false;
  const char c = At(row, column);
  return c == ' ' || (bordersAllowed && IsBorder(c));
}

// With a unit of 20, x = 1 gives column 1 and x = 960 column 49. A piece ending at 480 and one
// starting at 481 both give column 25, so close neighbours share a border line. The clamp keeps
// rounding inside the sheet.
int TPlateSheetPicture::ColumnOf(int x) const {
  return std::clamp(Rounded(x / horizontalUnit_) + 1, 1, usedColumns_);
}

int TPlateSheetPicture::RowOf(int y) const {
  return std::clamp(Rounded(y / verticalUnit_) + 1, 1, usedRows_);
}

bool TPlateSheetPicture::HorizontalPlace(int row, int first, int last) const {
  for (int c = first; c <= last; ++c)
    if (!Free(row, c, true)) return false;
  // The cells on both sides must be free too, or the numbers 1 and 2 side by side would read as
  // 12.
  if (first > 1 && !Free(row, first - 1, true)) return false;
  if (last < usedColumns_ && !Free(row, last + 1, true)) return false;
  return true;
}

bool TPlateSheetPicture::VerticalPlace(int column, int first, int last) const {
  for (int r = first; r <= last; ++r)
    if (!Free(r, column, true)) return false;
  if (first > 1 && !Free(first - 1, column, true)) return false;
  if (last < usedRows_ && !Free(last + 1, column, true)) return false;
  return true;
}

void TPlateSheetPicture::PlacePiece(int number, const TSheetPiece& piece) {
  const int firstColumn = ColumnOf(piece.X);
  const int lastColumn = ColumnOf(piece.X + piece.Across - 1);
  const int firstRow = RowOf(piece.Y);
  const int lastRow = RowOf(piece.Y + piece.Along - 1);
  // Tells ApplyRemainderRule where the used part of the sheet ends.
  lowestRow_ = std::max(lowestRow_, lastRow);

  // Digits already placed survive, as an earlier number may stand on a border this piece shares.
  auto draw = [&](int r, int c, char ch) {
    if (!IsDigit(At(r, c))) Put(r, c, ch);
  };
  for (int c = firstColumn; c <= lastColumn; ++c) {
    draw(firstRow, c, '-');
    draw(lastRow, c, '-');
  }
  for (int r = firstRow + 1; r < lastRow; ++r) {
    draw(r, firstColumn, '|');
    draw(r, lastColumn, '|');
    for (int c = firstColumn + 1; c < lastColumn; ++c) draw(r, c, ' ');
  }

  const std::string digits = std::to_string(number);
  const int d = static_cast<int>(digits.size());
  const int centreColumn = (firstColumn + lastColumn) / 2;
  const int centreRow = (firstRow + lastRow) / 2;

  // Across: the centre row, the row above, the row below.
  int hFirst = centreColumn;
  // Two digits start at the centre and three are centred on it: around column 10, "12" takes 10
  // and 11, "123" takes 9 to 11. At the sheet's edge they shift to stay on it.
  if (d == 2) hFirst = centreColumn == usedColumns_ ? centreColumn - 1 : centreColumn;
  if (d >= 3) hFirst = centreColumn == 1 ? centreColumn : centreColumn - 1;
  const int hLast = hFirst + d - 1;
  int hRow = 0;
  for (int r : {centreRow, centreRow - 1, centreRow + 1}) {
    if ((r == centreRow - 1 && centreRow == 1) || (r == centreRow + 1 && centreRow == usedRows_)) continue;
    if (HorizontalPlace(r, hFirst, hLast)) {
      hRow = r;
      break;
    }
  }
  // Inside means clear of the piece's own border. A place on the border is remembered all the
  // same, as a fallback.
  const bool hInside =
      hRow != 0 && hFirst > firstColumn && hLast < lastColumn && hRow > firstRow && hRow < lastRow;

  // Down, one digit a row, when across does not fit inside.
  int vColumn = 0;
  int vFirst = centreRow;
  bool vInside = false;
  if (!hInside && d >= 2) {
    if (d == 2) vFirst = centreRow == usedRows_ ? centreRow - 1 : centreRow;
    if (d >= 3) vFirst = centreRow == 1 ? centreRow : centreRow - 1;
    const int vLast = vFirst + d - 1;
    for (int c : {centreColumn, centreColumn - 1, centreColumn + 1}) {
      if ((c == centreColumn - 1 && centreColumn < 2) ||
          (c == centreColumn + 1 && centreColumn >= usedColumns_))
        continue;
      if (VerticalPlace(c, vFirst, vLast)) {
        vColumn = c;
        break;
      }
    }
    vInside =
        vColumn != 0 && vFirst > firstRow && vLast < lastRow && vColumn > firstColumn && vColumn < lastColumn;
  }

  // Counts a piece whose number found no place inside, even when it is drawn on a border below.
  if (!hInside && !vInside) ++unnumbered_;
  // The order of preference is across inside, down inside, across on a border, down on a border.
  // Only a number written across can have its mark beneath it.
  if (hRow != 0 && (hInside || !vInside)) {
    for (int i = 0; i < d; ++i) Put(hRow, hFirst + i, digits[static_cast<std::size_t>(i)]);
    const std::string mark = TrimTrailingSpaces(piece.PieceMark);
    if (mark.empty()) return;
    const std::string text = "(" + mark + ")";
    const int n = static_cast<int>(text.size());
    // Leaves one row between the number and the mark.
    const int row = hRow + 2;
    const int start = centreColumn - (n - 1) / 2;
    // An even count puts the extra cell on the right: four characters around column 10 take 9 to
    // 12, five take 8 to 12.
    const int end = centreColumn + (n - 1) / 2 + ((n - 1) % 2 != 0 ? 1 : 0);
    // The mark is written whole or not at all; it must clear the border, find only blanks and
    // touch no other text.
    if (row <= firstRow || row >= lastRow || start <= firstColumn || end >= lastColumn) return;
    for (int c = start; c <= end; ++c)
      if (At(row, c) != ' ') return;
    if (!Free(row, start - 1, true) || !Free(row, end + 1, true)) return;
    for (int i = 0; i < n; ++i) Put(row, start + i, text[static_cast<std::size_t>(i)]);
  } else if (vColumn != 0) {
    for (int i = 0; i < d; ++i) Put(vFirst + i, vColumn, digits[static_cast<std::size_t>(i)]);
  }
}

void TPlateSheetPicture::ApplyRemainderRule() {
  // With 97 rows and the lowest piece ending on row 40, the picture shrinks to 42 rows: row 41
  // still shows unused stock and row 42 carries the text.
  if (usedRows_ - lowestRow_ <= 10) return;
  usedRows_ = lowestRow_ + 2;
  for (int i = 0; i < static_cast<int>(kRemainderText.size()); ++i)
    Put(usedRows_, 4 + i, kRemainderText[static_cast<std::size_t>(i)]);
}

// Starts from a fresh sheet each time, so one picture can be laid out repeatedly at different
// scales.
void TPlateSheetPicture::Lay(const std::vector<TSheetPiece>& pieces) {
  Build();
  for (std::size_t i = 0; i < pieces.size(); ++i) PlacePiece(static_cast<int>(i + 1), pieces[i]);
  ApplyRemainderRule();
}

std::string TPlateSheetPicture::RulerLine() const {
  std::string ruler(kRulerWidth, ' ');
  auto cell = [&](int column) -> char& { return ruler[static_cast<std::size_t>(column - 1)]; };
  const int topFoot = stockWidth_ / kSixteenthsPerFoot;
  auto columnOf = [&](int foot) {
    if (foot == 0) return 5;
    int column = 4 + Rounded(static_cast<double>(foot) * kSixteenthsPerFoot / horizontalUnit_);
    // Pulled back so that a label of up to three characters still ends within the 132 columns.
    if (foot == topFoot && column >= 131) column = 130;
    return column;
  };
  int foot = topFoot;
  // Runs from right to left, so the highest foot gets its place first and lower ones give way
  // where labels would touch. Foot 5 at a unit of 20 stands in column 4 + 48 = 52.
  for (int column = usedColumns_ + 4; column >= 5 && foot >= 0; --column) {
    while (foot >= 0 && columnOf(foot) > column) --foot;
    if (foot < 0 || columnOf(foot) != column) continue;
    const std::string text = std::to_string(foot) + "'";
    const int last = column + static_cast<int>(text.size()) - 1;
    bool fits = last <= kRulerWidth && (column == 1 || cell(column - 1) == ' ') &&
                (last + 1 > kRulerWidth || cell(last + 1) == ' ');
    for (int c = column; fits && c <= last; ++c) fits = cell(c) == ' ';
    if (fits)
      for (int i = 0; i < static_cast<int>(text.size()); ++i)
        cell(column + i) = text[static_cast<std::size_t>(i)];
    while (foot >= 0 && columnOf(foot) >= column) --foot;
  }
  return ruler;
}

// Gives one text for each row in use, four blanks where no foot is marked.
std::vector<std::string> TPlateSheetPicture::MarginMarks() const {
  std::vector<std::string> marks(static_cast<std::size_t>(std::max(usedRows_, 0)), std::string(4, ' '));
  if (marks.empty()) return marks;
  auto markText = [](int feet) {
    std::string text = std::to_string(feet) + "'";
    if (text.size() < 4) text.resize(4, ' ');
    return text;
  };
  // Foot g goes on row g / vertical unit, as the ruler puts foot f in column
  // f / horizontal unit past its margin; 0' has row 1, as it has column 5.
  auto rowOf = [&](long long sixteenths) { return Rounded(static_cast<double>(sixteenths) / verticalUnit_); };
  marks[0] = markText(0);
  int markRow = 1;
  long long markFoot = 0;
  for (;;) {
    long long next = -1;
    for (long long g = markFoot + kSixteenthsPerFoot; g <= stockLength_; g += kSixteenthsPerFoot) {
      const int below = rowOf(g) - markRow;
      // A mark needs more than two rows from the last one, except at the sheet's exact end. At a
      // vertical unit of 100, feet 1 to 4 fall on rows 2, 4, 6 and 8, so only 2' and 4' follow 0'.
      if (below > 2 || (g == stockLength_ && below > 0)) {
        next = g;
        break;
      }
    }
    if (next < 0) break;
    const int row = rowOf(next);
    // Stops at the rows left after a remainder was cut off, although the stock itself is longer.
    if (row > usedRows_) break;
    marks[static_cast<std::size_t>(row - 1)] = markText(static_cast<int>(next / kSixteenthsPerFoot));
    markRow = row;
    markFoot = next;
  }
  return marks;
}

}  // namespace kv
