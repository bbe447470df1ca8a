// The picture of a stock sheet: the grid of a scale, piece outlines and
// numbers, where a number fits and where it does not, the piece mark under
// its number, the cut-off unused remainder, the ruler and the foot marks.
#include "nesting/plate_sheet_picture.h"

#include <gtest/gtest.h>

namespace kv {
namespace {

std::string Picture(const TPlateSheetPicture& p) {
  std::string text;
  for (int r = 1; r <= p.UsedRows(); ++r)
    text += p.Row(r).substr(0, static_cast<std::size_t>(p.UsedColumns())) + "\n";
  return text;
}

TEST(PlateSheetPictureTest, RowsFollowTheSheetsProportions) {
  TPlateSheetPicture p;
  struct Case {
    int columns, width, length;
    bool drawn;
    int rows;
  };
  for (const Case& c :
       {Case{10, 192, 768, true, 41}, Case{1, 192, 768, true, 5}, Case{127, 192, 768, true, 509},
        Case{1, 16, 32000, false, 0}, Case{127, 16, 32000, false, 0},
        // Less than half a column long: no rows, no vertical unit.
        Case{1, 768, 300, false, 0}}) {
    SCOPED_TRACE(testing::Message() << c.columns << " " << c.width << "x" << c.length);
    ASSERT_EQ(p.SetScale(c.columns, c.width, c.length), c.drawn);
    if (!c.drawn) continue;
    EXPECT_EQ(p.UsedColumns(), c.columns + 1);
    EXPECT_EQ(p.UsedRows(), c.rows);
  }
}

TEST(PlateSheetPictureTest, PiecesAreOutlinedAndNumberedInsideWithTheirMarks) {
  // A 10' x 5' sheet at 20 columns: two pieces side by side, the rest waste.
  TPlateSheetPicture p;
  ASSERT_TRUE(p.SetScale(20, 960, 1920));
  p.Lay({TSheetPiece{0, 0, 480, 960, "P1"}, TSheetPiece{480, 0, 480, 960, "LONGMARK1234"}});
  const std::string picture = Picture(p);
  EXPECT_EQ(p.Unnumbered(), 0) << picture;
  EXPECT_EQ(p.Row(1).substr(0, 21), std::string(21, '-'));
  // Piece 1 numbered at its centre, its mark two rows below.
  EXPECT_EQ(p.At(11, 6), '1') << picture;
  EXPECT_EQ(p.Row(13).substr(4, 4), "(P1)") << picture;
  EXPECT_EQ(p.At(11, 16), '2') << picture;
  // A mark too long for its piece is left out.
  EXPECT_EQ(picture.find("LONGMARK"), std::string::npos);
  // Below the pieces the waste shows.
  EXPECT_EQ(p.At(22, 10), 'x');
}

TEST(PlateSheetPictureTest, NumbersThatDoNotFitInsideAreCountedAgainstTheScale) {
  struct Case {
    const char* what;
    int columns;
    TSheetPiece piece;
    int unnumbered;
  };
  for (const Case& c : {
           // One row high: never inside.
           Case{"thin strip", 10, TSheetPiece{0, 0, 960, 16, ""}, 1},
           // One column wide: never inside.
           Case{"narrow strip", 10, TSheetPiece{0, 0, 16, 1920, ""}, 1},
           Case{"roomy piece", 10, TSheetPiece{0, 0, 960, 960, ""}, 0},
       }) {
    SCOPED_TRACE(c.what);
    TPlateSheetPicture p;
    ASSERT_TRUE(p.SetScale(c.columns, 960, 1920));
    p.Lay({c.piece});
    EXPECT_EQ(p.Unnumbered(), c.unnumbered) << Picture(p);
  }
}

TEST(PlateSheetPictureTest, ATwoDigitNumberNeedsTwoFreeCellsOrGoesDownward) {
  // Ten pieces; the tenth is 3 columns wide and tall: "10" cannot stand
  // across inside it (one free column), so it is written downward.
  std::vector<TSheetPiece> pieces;
  for (int i = 0; i < 9; ++i) pieces.push_back(TSheetPiece{i * 96, 0, 96, 96, ""});
  pieces.push_back(TSheetPiece{0, 480, 192, 480, ""});
  TPlateSheetPicture p;
  ASSERT_TRUE(p.SetScale(20, 1920, 1920));
  p.Lay(pieces);
  const std::string picture = Picture(p);
  // Piece 10 spans columns 1..3 and rows 6..11: "1" above "0" in column 2.
  EXPECT_EQ(p.At(8, 2), '1') << picture;
  EXPECT_EQ(p.At(9, 2), '0') << picture;
}

TEST(PlateSheetPictureTest, AnUnusedBottomIsCutOffWithANote) {
  TPlateSheetPicture p;
  ASSERT_TRUE(p.SetScale(10, 960, 9600));  // 100 rows
  p.Lay({TSheetPiece{0, 0, 960, 960, "A"}});
  // The piece ends in row 11; the sheet ends two rows lower with the note.
  EXPECT_EQ(p.UsedRows(), 13);
  EXPECT_EQ(p.Row(13).substr(3, 35), "  (REMAINDER OF PLATE IS UNUSED.)  ");
  // A piece near the bottom keeps the whole sheet.
  p.Lay({TSheetPiece{0, 8000, 960, 960, "A"}});
  EXPECT_EQ(p.UsedRows(), 101);
}

TEST(PlateSheetPictureTest, TheRulerMarksFeetAcrossTheTop) {
  TPlateSheetPicture p;
  ASSERT_TRUE(p.SetScale(20, 960, 1920));  // 48 sixteenths a column and a row
  p.Lay({TSheetPiece{0, 0, 960, 1920, ""}});
  const std::string ruler = p.RulerLine();
  ASSERT_EQ(ruler.size(), 132u);
  // Feet at columns 5 (0'), then 4 + 192/48 = 8 (1'), ... 24 (5').
  EXPECT_EQ(ruler.substr(4, 2), "0'");
  EXPECT_EQ(ruler.substr(7, 2), "1'");
  EXPECT_EQ(ruler.substr(23, 2), "5'");
}

// Foot g is marked on row g / vertical unit (rounded), more than 2 rows below
// the mark before; the sheet's own length needs only to be below it.
TEST(PlateSheetPictureTest, TheMarginMarksFeetDownTheSheet) {
  struct Case {
    const char* what;
    int columns, length;
    std::vector<std::pair<int, std::string>> marked;  // row, mark
    std::vector<int> blank;
  };
  const Case cases[] = {
      // 48 sixteenths a row: a foot is 4 rows, every foot is marked.
      {"4 rows a foot", 20, 1920, {{1, "0'  "}, {4, "1'  "}, {8, "2'  "}, {40, "10' "}}, {2, 5, 41}},
      // 96 a row: 1' would be 1 row below 0'; 9' is the sheet's end, 2 rows
      // below 8'.
      {"2 rows a foot",
       10,
       1728,
       {{1, "0'  "}, {4, "2'  "}, {8, "4'  "}, {16, "8'  "}, {18, "9'  "}},
       {2, 6, 19}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TPlateSheetPicture p;
    ASSERT_TRUE(p.SetScale(c.columns, 960, c.length));
    p.Lay({TSheetPiece{0, 0, 960, c.length, ""}});
    const std::vector<std::string> marks = p.MarginMarks();
    ASSERT_EQ(static_cast<int>(marks.size()), p.UsedRows());
    for (const auto& [row, mark] : c.marked) EXPECT_EQ(marks[static_cast<std::size_t>(row - 1)], mark) << row;
    for (const int row : c.blank) EXPECT_EQ(marks[static_cast<std::size_t>(row - 1)], "    ") << row;
  }
}

}  // namespace
}  // namespace kv
