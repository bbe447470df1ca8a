// The plate-nesting values editor's rules without its window: where the next
// plate goes, the 5000-plate limit, delete, cut and copy in list order, the
// write after 50 changes, and Load Defaults.
#include "nesting/plate_values_editing.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "store/job_paths.h"
#include "store/material_item.h"
#include "support/error_message_of.h"
#include "support/temp_folder.h"

namespace kv {
namespace {

// Edits lists in memory and checks Values.Plates, Clipboard, Changed and ChangeCounter after the
// calls; only the PlateDefaultsLoad tests at the end write files, under a temporary root. Plate
// makes records that differ in nothing but width and quantity, and ListOfWidths numbers the
// widths, so what Widths reads back shows which plates are left and in what order. Rows are passed
// and returned counting from 0, while the case names and remarks count from 1.
StockPlateRecord Plate(int width, int quantity = 1) {
  StockPlateRecord p;
  p.mattype = kTypePlate;
  p.quantity = quantity;
  p.descrip1 = 8;
  p.descrip2 = width;
  p.length = 3840;
  p.grade_prefix = 'A';
  p.grade = 36;
  return p;
}

// Row i gets width (i + 1) * 100: row 0 is 100, row 4 is 500. The plates go straight into
// Values.Plates and not through InsertStockPlate, so Changed is still false and ChangeCounter
// still 0 when a test begins.
TPlateValuesEditing ListOfWidths(int count) {
  TPlateValuesEditing e;
  for (int i = 1; i <= count; ++i) e.Values.Plates.push_back(Plate(i * 100));
  return e;
}

std::vector<int> Widths(const std::vector<StockPlateRecord>& plates) {
  std::vector<int> widths;
  for (const StockPlateRecord& p : plates) widths.push_back(p.descrip2);
  return widths;
}

TEST(PlateValuesEditing, TheInsertionPointFollowsTheChoiceAndTheSelection) {
  struct Case {
    const char* what;
    int rows;
    std::vector<int> selected;
    int focused;
    TPlateInsertPosition position;
    int expected;
  };
  // The selection need not be sorted: for {6, 2}, below goes past the highest row, 6 + 1 = 7, and
  // above takes the lowest, 2, though row 6 has the focus. The focused row decides only when
  // nothing is selected, and -1 means no focus.
  const Case cases[] = {
      {"empty list", 0, {}, -1, TPlateInsertPosition::BelowSelection, 0},
      {"below rows 3 and 7", 10, {6, 2}, 6, TPlateInsertPosition::BelowSelection, 7},
      {"above rows 3 and 7", 10, {2, 6}, 6, TPlateInsertPosition::AboveSelection, 2},
      {"end of list", 10, {2}, 2, TPlateInsertPosition::EndOfList, 10},
      {"below the focused row", 10, {}, 4, TPlateInsertPosition::BelowSelection, 5},
      {"above the focused row", 10, {}, 4, TPlateInsertPosition::AboveSelection, 4},
      {"nothing selected or focused", 10, {}, -1, TPlateInsertPosition::BelowSelection, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DeterminePlateInsertionPoint(c.rows, c.selected, c.focused, c.position), c.expected) << c.what;
  }
}

TEST(PlateValuesEditing, FiveThousandPlatesAreTheLimit) {
  // The check allows for one plate still to come, so it passes at 4999 and refuses at 5000; it has
  // to be asked before the insert.
  TPlateValuesEditing e = ListOfWidths(4999);
  EXPECT_EQ(e.CheckLimitsBeforeAddingNewStockPlate(), TPlateLimitsError::NoLimitsError);
  e.InsertStockPlate(0, Plate(1));
  EXPECT_EQ(e.CheckLimitsBeforeAddingNewStockPlate(), TPlateLimitsError::TooManyPlateNestingStocks);
  EXPECT_EQ(
      TooManyStockPlatesText(),
      "No new stock plates can be added.  Adding another stock would cause the list to exceed the maximum of "
      "5000 stock plates.");

  // A paste is judged as a whole: 4997 + 3 = 5000 fits, 4998 + 3 = 5001 does not, even though two
  // of the three plates would still have found room.
  TPlateValuesEditing paste = ListOfWidths(4997);
  paste.Clipboard = {Plate(1), Plate(2), Plate(3)};
  EXPECT_TRUE(paste.ClipboardFitsAllAtOnce());  // exactly 5000
  paste.Values.Plates.push_back(Plate(4));
  EXPECT_FALSE(paste.ClipboardFitsAllAtOnce());  // 5001
  EXPECT_EQ(
      PasteWouldExceedLimitText(4998, 3),
      "No new stock plates can be added.  The list already has 4998 stock plates.  Adding the 3 lines on the "
      "clipboard would cause the list to exceed the maximum of 5000 stock plates.");
}

TEST(PlateValuesEditing, CuttingKeepsTheListOrderOnTheClipboard) {
  TPlateValuesEditing e = ListOfWidths(6);
  // The result is the row to select next. The rows come in as {4, 1}, yet 200 stands before 500 on
  // the clipboard.
  const int select = e.RemoveStockPlates({4, 1}, true);  // rows 2 and 5
  EXPECT_EQ(Widths(e.Clipboard), (std::vector<int>{200, 500}));
  EXPECT_EQ(Widths(e.Values.Plates), (std::vector<int>{100, 300, 400, 600}));
  EXPECT_EQ(select, 1);  // the old row 3 took the first cut row's place
  EXPECT_TRUE(e.CutItems);
  EXPECT_TRUE(e.Changed);
  // Each plate removed counts as a change, not each call, so a large cut alone can make the
  // automatic write due.
  EXPECT_EQ(e.ChangeCounter, 2);

  // Pasting them back below the selection puts them there in clipboard order.
  int at = DeterminePlateInsertionPoint(e.Count(), {select}, select, TPlateInsertPosition::BelowSelection);
  // The row must move on with each insert: from 1 + 1 = 2, the plates land on rows 2 and 3. With a
  // fixed row, 500 would end up above 200.
  for (const StockPlateRecord& p : e.Clipboard) e.InsertStockPlate(at++, p);
  EXPECT_EQ(Widths(e.Values.Plates), (std::vector<int>{100, 300, 200, 500, 400, 600}));
}

TEST(PlateValuesEditing, DeletingKeepsTheClipboardAndSelectsWhatIsLeft) {
  TPlateValuesEditing e = ListOfWidths(4);
  e.Clipboard = {Plate(9)};
  // Passing false deletes without touching the clipboard. Rows 0 and 1 are left, so the row 2 that
  // would be selected no longer exists.
  EXPECT_EQ(e.RemoveStockPlates({2, 3}, false), 1);  // past the end: the last row
  EXPECT_EQ(Widths(e.Clipboard), std::vector<int>{9});
  EXPECT_FALSE(e.CutItems);
  // An emptied list has no row to select and gives -1, the value DeterminePlateInsertionPoint
  // takes for no focus.
  EXPECT_EQ(e.RemoveStockPlates({0, 1}, false), -1);
  EXPECT_EQ(e.Count(), 0);
}

TEST(PlateValuesEditing, CopyingReplacesCutPlatesAndLeavesTheList) {
  TPlateValuesEditing e = ListOfWidths(5);
  // The cut leaves 200, 300, 400, 500, so rows 1 and 3 copied next are 300 and 500. The cut plate
  // of width 100 is gone from the clipboard after that, and CutItems goes back to false.
  e.RemoveStockPlates({0}, true);
  e.CopyStockPlates({3, 1});
  EXPECT_EQ(Widths(e.Clipboard), (std::vector<int>{300, 500}));
  EXPECT_FALSE(e.CutItems);
  EXPECT_EQ(e.Count(), 4);
}

TEST(PlateValuesEditing, AnEditCountsOnlyWhenSomethingDiffers) {
  TPlateValuesEditing e = ListOfWidths(2);
  // Row 1 already holds an identical plate, so nothing is counted and the call returns false.
  EXPECT_FALSE(e.StoreEditedStockPlate(1, Plate(200)));
  EXPECT_FALSE(e.Changed);
  EXPECT_EQ(e.ChangeCounter, 0);
  EXPECT_TRUE(e.StoreEditedStockPlate(1, Plate(200, 5)));  // the quantity counts
  EXPECT_TRUE(e.Changed);
  EXPECT_EQ(e.ChangeCounter, 1);
}

TEST(PlateValuesEditing, TheListIsWrittenAfterFiftyChangesOrFifteenMinutes) {
  struct Case {
    int changes;
    int seconds;
    bool due;
  };
  // Fifty changes are due at once. Fewer wait until the seconds exceed 900, so 900 itself is not
  // yet due, and without a change no length of time makes a write due.
  for (const Case c : {Case{49, 0, false}, Case{50, 0, true}, Case{1, 900, false}, Case{1, 901, true},
                       Case{0, 100000, false}}) {
    TPlateValuesEditing e;
    e.ChangeCounter = c.changes;
    EXPECT_EQ(e.AutoSaveDue(c.seconds), c.due) << c.changes << " changes, " << c.seconds << " s";
  }
  TPlateValuesEditing e;
  e.ChangeCounter = 50;
  e.Changed = true;
  // Two notions are kept apart here: the count that makes a write due starts over, while Changed
  // stays set.
  e.MarkWritten();
  EXPECT_FALSE(e.AutoSaveDue(0));
  EXPECT_TRUE(e.Changed);  // still asked about on close
}

class PlateDefaultsLoad : public ::testing::Test {
 protected:
  // The member root is constructed before this body runs, so its path is ready although it is
  // declared below. GoogleTest builds a new fixture for each test, so no file carries over from
  // one to the next.
  PlateDefaultsLoad() { std::filesystem::create_directories(GetFolderDirectory(root.Path(), 1)); }
  test::TempFolder root;
};

TEST_F(PlateDefaultsLoad, TheDefaultsBecomeTheJobsValues) {
  TPlateNestingValues defaults;
  defaults.Plates = {Plate(960)};
  defaults.AbsoluteLongestStock = 40 * 192;
  defaults.PreferredLongestStock = 20 * 192;
  WritePlateNestingValues(root.Path(), 1, 2, defaults, true);
  TPlateNestingValues job = defaults;
  // One plate more than the defaults, so the checks below pass only if the load really replaced
  // the job's list.
  job.Plates.push_back(Plate(480));
  WritePlateNestingValues(root.Path(), 1, 2, job, false);

  EXPECT_EQ(LoadPlateNestingDefaultsIntoJob(root.Path(), 1, 2), defaults);
  // Reading again shows that the load wrote the job's file and did not just return the values.
  EXPECT_EQ(ReadPlateNestingValues(root.Path(), 1, 2), defaults);
}

TEST_F(PlateDefaultsLoad, AMissingOrDamagedDefaultFileLeavesTheJobsValues) {
  TPlateNestingValues job;
  job.Plates = {Plate(480)};
  WritePlateNestingValues(root.Path(), 1, 2, job, false);
  const std::string jobFile = PlateStockFileName(root.Path(), 1, 2);
  const std::string before = test::ReadFileBytes(jobFile);

  // The job was saved with false, so there is no default file yet and the load has nothing to
  // read.
  EXPECT_THROW(LoadPlateNestingDefaultsIntoJob(root.Path(), 1, 2), std::exception);
  // The length is given because the literal contains a zero byte; without it the string would end
  // before that byte.
  test::WriteFileBytes(DefaultPlateStockFileName(root.Path()), std::string("\x05\x00\x01", 3));  // ends early
  EXPECT_THROW(LoadPlateNestingDefaultsIntoJob(root.Path(), 1, 2), std::exception);
  // Compared byte for byte after both failures: the defaults must be read completely before the
  // job's file is touched.
  EXPECT_EQ(test::ReadFileBytes(jobFile), before);
}

}  // namespace
}  // namespace kv
