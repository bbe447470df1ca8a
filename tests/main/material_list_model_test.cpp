// The material list's model: rows are the renderer's cells, numbered from 1,
// rendered only when shown, and every change of the lines reaches the view
// with the signals Qt's item views rely on, also when the model follows the
// open job's own account of its changes.
#include "main/material_list_model.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include "dimensions/material_list_rows.h"
#include "shared/forms/qt_text.h"
#include "store/open_job.h"

namespace kv {
namespace {

// Apart from the type, mark and quantity passed in, only Desc1 and Desc2 differ between lines: a W
// line gets 1400 and 220, any other type 8 and 768.
TMaterialItem Line(int type, const std::string& mark, int quantity) {
  TMaterialItem item;
  item.MaterialType = type;
  item.PieceMark = mark;
  item.Quantity = quantity;
  item.Desc1 = type == kTypeW ? 1400 : 8;
  item.Desc2 = type == kTypeW ? 220 : 768;
  item.ItemLength = 2408;
  item.GradePrefix = 'A';
  item.Grade = 36;
  item.Sequence = "1   ";
  item.Remarks = "ERECT FIRST";
  return item;
}

// Indexed by material type, which counts from 1, so the loop runs up to and including
// kMaterialTypeCount and slot 0 keeps its zero value.
TPriceUnitArray Units() {
  TPriceUnitArray units{};
  for (int type = 1; type <= kMaterialTypeCount; ++type) units[type] = puEach;
  return units;
}

// Calls the renderer directly and serves both as the models' render callback and as the expected
// value. The tests therefore check what the model does with the cells, not how the renderer words
// them. Only SubItems is returned; the row number in column 0 is the model's own.
std::vector<std::string> RenderedCells(const TMaterialItem& item) {
  ListViewRowTexts row;
  FillMaterialItemListViewRow(row, false, false, 1, Units(), item, false);
  return row.SubItems;
}

// The model works on the address of `lines`, so a test changes the vector first and then tells the
// model what happened. The members stand in the order they depend on each other: the tester goes
// before the model it watches, and the model before the lines it reads.
class MaterialListModelTest : public ::testing::Test {
 protected:
  MaterialListModelTest() {
    lines = {Line(kTypeW, "B1", 2), Line(kTypePlate, "p7", 4), Line(kTypeW, "B2", 1)};
    // Counting here shows how often the model asks for a row. The default initializer of `renders`
    // has run before this constructor body, so the count starts from 0.
    model.SetLines(&lines, [this](const TMaterialItem& item) {
      ++renders;
      return RenderedCells(item);
    });
  }
  std::vector<TMaterialItem> lines;
  MaterialListModel model;
  // In Fatal mode a signal that does not fit the rows aborts the test program, so each test also
  // checks the begin and end signals without a line of its own.
  QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::Fatal};
  int renders = 0;
};

TEST_F(MaterialListModelTest, RowsAreTheRenderersCellsAfterTheRowNumber) {
  ASSERT_EQ(model.rowCount(), 3);
  ASSERT_EQ(model.columnCount(), 17);
  for (int row = 0; row < 3; ++row) {
    const QStringList texts = model.RowTexts(row);
    const std::vector<std::string> cells = RenderedCells(lines[static_cast<std::size_t>(row)]);
    // 16 cells fill columns 1 to 16, so the cell for a column is found at column - 1; column 4,
    // for example, shows cells[3].
    ASSERT_EQ(cells.size(), 16u);
    EXPECT_EQ(texts[0], QString::number(row + 1));
    for (int column = 1; column < 17; ++column) {
      EXPECT_EQ(texts[column], AnsiToQString(cells[static_cast<std::size_t>(column - 1)]))
          << row << "," << column;
    }
  }
  // The loop compares the renderer with itself. This literal pins down that column 1 of the second
  // row really is the mark of the second line.
  EXPECT_EQ(model.RowTexts(1)[1].trimmed(), QStringLiteral("p7"));
}

// The captions are compared with their trailing blanks, so trimming or shortening one fails here
// even though it would read the same.
TEST_F(MaterialListModelTest, CaptionsCarryTheirWidthBlanksAndQuantityIsRightAligned) {
  const QStringList expected = {"Item",
                                "Piece Mark         ",
                                "Qty.  ",
                                "Type",
                                "Description                     ",
                                "Length       ",
                                "Mill Mark",
                                "Grade          ",
                                "Camber/M.O.",
                                "Remarks                       ",
                                "Price   ",
                                "Price Unit",
                                "Shop Hours",
                                "Field Hours",
                                "Equip. Hours",
                                "Crane Hours",
                                "Seq. "};
  for (int column = 0; column < 17; ++column) {
    EXPECT_EQ(model.headerData(column, Qt::Horizontal).toString(), expected[column]);
  }
  // The role's value may hold vertical flags as well; the mask leaves the horizontal part, which
  // is all that the two checks compare.
  const auto alignment = [this](int column) {
    return model.data(model.index(0, column), Qt::TextAlignmentRole).value<Qt::Alignment>() &
           Qt::AlignHorizontal_Mask;
  };
  EXPECT_EQ(alignment(2), Qt::AlignRight);
  EXPECT_EQ(alignment(1), Qt::AlignLeft);
}

// Setting the lines renders nothing. Two columns of row 1 then cost one rendering, because the
// whole row is kept, and LineChanged(1) drops it so that the next request renders again, making
// two.
TEST_F(MaterialListModelTest, RowsAreRenderedOnlyWhenAskedAndThenKept) {
  EXPECT_EQ(renders, 0);
  model.data(model.index(1, 4));
  model.data(model.index(1, 5));
  EXPECT_EQ(renders, 1);
  model.LineChanged(1);
  model.data(model.index(1, 4));
  EXPECT_EQ(renders, 2);
}

TEST_F(MaterialListModelTest, InsertedLinesShiftTheRowsBehindThemAndRenumberThem) {
  // Row 1 is p7 here. If the kept rows did not move with the insert, row 1 would go on showing p7
  // instead of b9.
  model.data(model.index(1, 1));  // cached before the insert
  lines.insert(lines.begin() + 1, Line(kTypeBar, "b9", 6));
  QSignalSpy renumbered(&model, &QAbstractItemModel::dataChanged);
  // Takes the first new row and the number of rows, and is called once the vector already holds
  // the new line.
  model.LinesInserted(1, 1);
  ASSERT_EQ(model.rowCount(), 4);
  EXPECT_EQ(model.RowTexts(1)[1].trimmed(), QStringLiteral("b9"));
  EXPECT_EQ(model.RowTexts(2)[1].trimmed(), QStringLiteral("p7"));
  EXPECT_EQ(model.RowTexts(3)[0], QStringLiteral("4"));
  // The rows behind the insert keep their cells but change their numbers: p7 goes from 2 to 3 and
  // B2 from 3 to 4. One dataChanged covers both, from row 2 to row 3.
  ASSERT_EQ(renumbered.count(), 1);
  EXPECT_EQ(renumbered[0][0].value<QModelIndex>().row(), 2);
  EXPECT_EQ(renumbered[0][1].value<QModelIndex>().row(), 3);

  // Takes out B1 and b9, the first two of four. p7 moves from row 2 to row 0 and must be numbered
  // 1 again.
  lines.erase(lines.begin(), lines.begin() + 2);
  model.LinesRemoved(0, 2);
  ASSERT_EQ(model.rowCount(), 2);
  EXPECT_EQ(model.RowTexts(0)[1].trimmed(), QStringLiteral("p7"));
  EXPECT_EQ(model.RowTexts(0)[0], QStringLiteral("1"));
}

// Covers both ways a removal in several runs is told: a few runs as rowsRemoved signals, very many
// as a single reset.
TEST_F(MaterialListModelTest, ScatteredRemovalsReachTheViewAsRunsAndRenumberOnce) {
  lines = {Line(kTypeW, "B1", 1), Line(kTypeW, "B2", 1), Line(kTypeW, "B3", 1),
           Line(kTypeW, "B4", 1), Line(kTypeW, "B5", 1), Line(kTypeW, "B6", 1)};
  model.ReloadAll();
  for (int row = 0; row < 6; ++row) model.data(model.index(row, 1));  // all cached
  QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
  QSignalSpy renumbered(&model, &QAbstractItemModel::dataChanged);
  // Rows 1, 2 and 4 go: the lines are taken out first, then the view is told.
  lines = {Line(kTypeW, "B1", 1), Line(kTypeW, "B4", 1), Line(kTypeW, "B6", 1)};
  // Each pair is a first row and a count, ordered from the back. Taking out row 4 (B5) leaves rows
  // 1 and 2 (B2 and B3) where they were, so the second pair still fits; from the front, the later
  // index would have shifted by two.
  model.LinesRemoved(std::vector<std::pair<int, int>>{{4, 1}, {1, 2}});
  ASSERT_EQ(removed.count(), 2);
  EXPECT_EQ(removed[0][1].toInt(), 4);
  EXPECT_EQ(removed[1][1].toInt(), 1);
  EXPECT_EQ(removed[1][2].toInt(), 2);
  ASSERT_EQ(model.rowCount(), 3);
  for (int row = 0; row < 3; ++row) {
    EXPECT_EQ(model.RowTexts(row)[0], QString::number(row + 1));
    EXPECT_EQ(model.RowTexts(row)[1].trimmed().toStdString(), lines[static_cast<std::size_t>(row)].PieceMark);
  }
  // Two runs, but one renumbering, starting at row 1, the lowest row that changed: B4 had number 4
  // and now has 2.
  ASSERT_EQ(renumbered.count(), 1);
  EXPECT_EQ(renumbered[0][0].value<QModelIndex>().row(), 1);

  // Hundreds of runs: the view is told once to show the list anew.
  lines.clear();
  for (int n = 0; n < 300; ++n) lines.push_back(Line(kTypeW, "B" + std::to_string(n), 1));
  model.ReloadAll();
  for (int row = 0; row < 300; ++row) model.data(model.index(row, 1));
  std::vector<int> odd;
  TMaterialList kept;
  for (int n = 0; n < 300; ++n) {
    if (n % 2) {
      odd.push_back(n);
    } else {
      kept.push_back(lines[static_cast<std::size_t>(n)]);
    }
  }
  lines = kept;
  std::vector<std::pair<int, int>> runs;
  // Walking the odd rows backwards gives 150 runs of one row each, {299, 1} down to {1, 1}, in the
  // back-to-front order LinesRemoved is given above.
  for (auto it = odd.rbegin(); it != odd.rend(); ++it) runs.emplace_back(*it, 1);
  // Made after ReloadAll, so that only a reset sent by LinesRemoved is counted.
  QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
  // The spy still holds the two signals of the first part; without clearing it the count of 0
  // below could not hold.
  removed.clear();
  model.LinesRemoved(runs);
  EXPECT_EQ(reset.count(), 1);
  EXPECT_EQ(removed.count(), 0);
  ASSERT_EQ(model.rowCount(), 150);
  EXPECT_EQ(model.RowTexts(149)[0], QStringLiteral("150"));
  EXPECT_EQ(model.RowTexts(149)[1].trimmed(), QStringLiteral("B298"));
}

// removeRows acts on the view alone: the three lines stay in the vector, and ReloadAll brings
// their rows back. A part of the list is refused, since rows and lines would then no longer match.
TEST_F(MaterialListModelTest, ClearingTheViewHidesTheLinesUntilTheyAreShownAgain) {
  EXPECT_FALSE(model.removeRows(0, 1));  // only the whole list
  EXPECT_TRUE(model.removeRows(0, 3));
  EXPECT_EQ(model.rowCount(), 0);
  EXPECT_EQ(lines.size(), 3u);
  model.ReloadAll();
  EXPECT_EQ(model.rowCount(), 3);
}

TEST(MaterialListModel, AnEmptyOrMissingListHasNoRows) {
  MaterialListModel model;
  QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
  EXPECT_EQ(model.rowCount(), 0);
  std::vector<TMaterialItem> none;
  model.SetLines(&none, RenderedCells);
  EXPECT_EQ(model.rowCount(), 0);
  // With no rows, index(0, 0) is itself invalid, and data must answer it with an empty QVariant
  // rather than reach for a line.
  EXPECT_FALSE(model.data(model.index(0, 0)).isValid());
}

// A model that follows an open job: whatever the job does to its lines, the
// rows are the lines, numbered 1..n, and the view was told the way Qt's item
// views expect (the tester checks every signal against the rows).
class FollowingModelTest : public ::testing::Test {
 protected:
  // The job has its four lines before the model is attached, so SetLines must pick up what is
  // already there; FollowLinesOf covers what changes afterwards.
  FollowingModelTest() {
    job.InsertLines(
        0, {Line(kTypeW, "B1", 2), Line(kTypePlate, "p7", 4), Line(kTypeW, "B2", 1), Line(kTypeW, "B3", 3)});
    model.SetLines(&job.MaterialList(), RenderedCells);
    FollowLinesOf(job, model);
  }

  // An ASSERT in a helper leaves only the helper, so the caller goes on to its signal counts even
  // when the row count is wrong.
  void ExpectRowsAreTheLines() {
    ASSERT_EQ(model.rowCount(), static_cast<int>(job.MaterialList().size()));
    for (int row = 0; row < model.rowCount(); ++row) {
      const QStringList texts = model.RowTexts(row);
      EXPECT_EQ(texts[0], QString::number(row + 1)) << row;
      EXPECT_EQ(texts[1].trimmed().toStdString(), job.MaterialList()[static_cast<std::size_t>(row)].PieceMark)
          << row;
      EXPECT_EQ(texts[2].trimmed(),
                QString::number(job.MaterialList()[static_cast<std::size_t>(row)].Quantity))
          << row;
    }
  }

  OpenJob job;
  MaterialListModel model;
  QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::Fatal};
};

TEST_F(FollowingModelTest, RowsFollowEachChangeTheJobTellsOf) {
  struct Case {
    const char* what;
    std::function<void(OpenJob&)> change;
    int inserted;  // rowsInserted signals
    int removed;   // rowsRemoved signals
    int resets;
  };
  // The numbers count signals, not lines: two lines inserted together make one rowsInserted, while
  // removing rows 0, 2 and 3 makes two rowsRemoved, one for 2 to 3 and one for 0. A replaced or
  // edited line adds none of the three; a job-wide change or a clearing resets the model.
  const Case cases[] = {
      {"a line at the top", [](OpenJob& j) { j.EnterLines(0, {Line(kTypeBar, "b0", 6)}); }, 1, 0, 0},
      {"lines in the middle",
       [](OpenJob& j) {
         j.InsertLines(2, {Line(kTypeW, "N1", 7), Line(kTypeW, "N2", 8)});
       },
       1, 0, 0},
      {"lines at the end", [](OpenJob& j) { j.InsertLines(99, {Line(kTypeW, "E1", 9)}); }, 1, 0, 0},
      {"one row out", [](OpenJob& j) { j.DeleteLines({1}); }, 0, 1, 0},
      {"scattered rows out",
       [](OpenJob& j) {
         j.RemoveLines({0, 2, 3});
       },
       0, 2, 0},
      {"the last row out", [](OpenJob& j) { j.RemoveLines({3}); }, 0, 1, 0},
      {"a line replaced", [](OpenJob& j) { j.ReplaceLine(2, Line(kTypePlate, "R2", 5)); }, 0, 0, 0},
      {"a line edited", [](OpenJob& j) { j.EditLine(0, j.MaterialList()[0], Line(kTypeW, "B1", 11)); }, 0, 0,
       0},
      {"a job-wide change",
       [](OpenJob& j) {
         j.ChangeAllLines([](TMaterialList& lines, TMaterialLineCount&) {
           lines[3].Quantity = 44;
           return 1;
         });
       },
       0, 0, 1},
      {"all lines cleared", [](OpenJob& j) { j.ClearLines(); }, 0, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every row rendered before the change: a stale cache would show.
    for (int row = 0; row < model.rowCount(); ++row) model.RowTexts(row);
    // New spies for each case start at zero, and they are read before ReplaceAllLines puts the
    // four lines back, so its signals do not enter the counts.
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    c.change(job);
    ExpectRowsAreTheLines();
    EXPECT_EQ(inserted.count(), c.inserted);
    EXPECT_EQ(removed.count(), c.removed);
    EXPECT_EQ(resets.count(), c.resets);
    // Back to the four lines for the next case.
    job.ReplaceAllLines(
        {Line(kTypeW, "B1", 2), Line(kTypePlate, "p7", 4), Line(kTypeW, "B2", 1), Line(kTypeW, "B3", 3)},
        TMaterialLineCount{});
    ExpectRowsAreTheLines();
  }
}

// The changed range must run from column 0 to the last column of row 1, because a new line can
// alter any cell of its row.
TEST_F(FollowingModelTest, AReplacedLineRedrawsItsWholeRowOnly) {
  QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
  job.ReplaceLine(1, Line(kTypePlate, "p8", 4));
  ASSERT_EQ(changed.count(), 1);
  EXPECT_EQ(changed[0][0].value<QModelIndex>(), model.index(1, 0));
  EXPECT_EQ(changed[0][1].value<QModelIndex>(), model.index(1, kMaterialListColumnCount - 1));
  EXPECT_EQ(model.RowTexts(1)[1].trimmed(), QStringLiteral("p8"));
}

// The job may outlive the model it told: it then tells nobody.
TEST(FollowingModel, AJobOutlivesItsModel) {
  OpenJob job;
  {
    MaterialListModel model;
    model.SetLines(&job.MaterialList(), RenderedCells);
    FollowLinesOf(job, model);
    // Shows that the model really follows the job before it goes; otherwise the silence afterwards
    // would prove nothing.
    job.InsertLines(0, {Line(kTypeW, "B1", 1)});
    EXPECT_EQ(model.rowCount(), 1);
  }
  // Inserts, deletes, replaces and clears in turn, since each kind of change could still call the
  // destroyed model. The job holds B2 and B1, then B1, then B3, then nothing.
  job.InsertLines(0, {Line(kTypeW, "B2", 1)});
  job.DeleteLines({0});
  job.ReplaceLine(0, Line(kTypeW, "B3", 1));
  job.ClearLines();
  EXPECT_TRUE(job.MaterialList().empty());
}

}  // namespace
}  // namespace kv
