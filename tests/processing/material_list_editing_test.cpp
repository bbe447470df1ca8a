// The rules of working on the open job's list, without a window: where the
// next line goes, the line limits, putting lines in and taking them out,
// the production-control history's refusals, the clipboard and the texts
// the user is shown.
#include "processing/material_list_editing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "processing/material_clipboard.h"
#include "store/item_record_codec.h"
#include "store/open_job.h"
#include "store/store_types.h"
#include "support/material_lines.h"

namespace kv {
namespace {

using test::CopiesOf;
using Line = test::MaterialLine;

// Clearing first makes row numbers in a test equal positions in the given lines, whatever the job
// held before. Neither call counts as an unsaved change, which is why tests can fill a job and
// still expect UnsavedChangeCount to be 0.
void Fill(OpenJob& job, const TMaterialList& lines) {
  job.ClearLines();
  job.InsertLines(0, lines);
}

std::vector<std::string> Marks(const TMaterialList& lines) {
  std::vector<std::string> marks;
  for (const TMaterialItem& line : lines) marks.push_back(line.PieceMark);
  return marks;
}

// Replaces the whole history on each call, so marks from an earlier call no longer count. The
// marks are stored in fixed-width form and their number is held separately, so ShippedMarkCount
// has to be set together with the vector.
void SetShippedMarks(OpenJob& job, const std::vector<std::string>& marks, bool normalScheme = true) {
  job.Shipping.ShippedMarks.clear();
  for (const std::string& mark : marks)
    job.Shipping.ShippedMarks.push_back(ToFixedChars<kPieceMarkWidth>(mark));
  job.Shipping.ShippedMarkCount = static_cast<int>(marks.size());
  job.Shipping.JobUsesNormalPieceMarkScheme = normalScheme;
}

// With several rows selected, "above" goes by the first of them and "below" by the last, wherever
// the focus is: rows 2 and 6 give 2 and 6 + 1 = 7. The focused row decides only when nothing is
// selected, so focus 4 gives 4 above and 5 below.
TEST(InsertionPoint, FollowsTheButtonTheSelectionAndTheFocus) {
  using P = TInsertPosition;
  struct Case {
    int rows;
    std::vector<int> selected;
    int focused;
    P position;
    int expected;
  };
  const Case cases[] = {
      {0, {}, -1, P::AboveSelection, 0},
      {0, {}, -1, P::BelowSelection, 0},
      {0, {}, -1, P::EndOfList, 0},
      // No selection and no focus: the top, even for "Add to end of list".
      {10, {}, -1, P::EndOfList, 0},
      {10, {}, -1, P::BelowSelection, 0},
      {10, {2, 6}, 6, P::AboveSelection, 2},
      {10, {2, 6}, 2, P::BelowSelection, 7},
      {10, {2, 6}, 6, P::EndOfList, 10},
      {10, {9}, 9, P::BelowSelection, 10},
      // Focus without selection.
      {10, {}, 4, P::AboveSelection, 4},
      {10, {}, 4, P::BelowSelection, 5},
      {10, {}, 4, P::EndOfList, 10},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DetermineInsertionPoint(c.rows, c.selected, c.focused, c.position), c.expected)
        << c.rows << " rows, " << c.selected.size() << " selected, focus " << c.focused << ", button "
        << static_cast<int>(c.position);
  }
}

TEST(InsertionPoint, PastedLinesFollowTheLineBefore) {
  using P = TInsertPosition;
  // "Above" is switched to "below" after the first line: the block stays in order.
  EXPECT_EQ(RowOfNextPastedLine(11, 3, P::AboveSelection), 4);
  // Above and below both go one past the line just pasted, 3 + 1 = 4.
  EXPECT_EQ(RowOfNextPastedLine(11, 3, P::BelowSelection), 4);
  // For the end of the list the previous row plays no part: the answer is the current row count,
  // 11, so each further line is appended.
  EXPECT_EQ(RowOfNextPastedLine(11, 3, P::EndOfList), 11);
  // A first line that went to the top of a list without selection: the rest
  // go to the end.
  EXPECT_EQ(RowOfNextPastedLine(11, 0, P::EndOfList), 11);
}

TEST(LineLimits, TypeAndJobLimitsWithTheirMessages) {
  OpenJob job;
  EXPECT_EQ(CheckLimitsBeforeAddingNewItem(job, kTypeW), TLimitsError::NoLimitsError);
  EXPECT_EQ(LimitsErrorMessage(TLimitsError::NoLimitsError, kTypeW), "");

  // 35,000 lines, one short of the W shapes' limit, then at it.
  job.InsertLines(0, CopiesOf(34999, Line(kTypeW, "B1")));
  // The job now has 35,000 lines but only 34,999 W shapes. The limit counts lines of the type
  // asked about, so the plate does not use up the last W place.
  job.InsertLines(34999, {Line(kTypePlate, "p1")});
  EXPECT_EQ(CheckLimitsBeforeAddingNewItem(job, kTypeW), TLimitsError::NoLimitsError);
  // This brings the W shapes to exactly 35,000. The check asks whether one more line would fit, so
  // it refuses at the limit and not only beyond it, while plates, with a single line, still have
  // room.
  job.InsertLines(35000, {Line(kTypeW, "B1")});
  EXPECT_EQ(CheckLimitsBeforeAddingNewItem(job, kTypeW), TLimitsError::TooManyItemsInType);
  EXPECT_EQ(CheckLimitsBeforeAddingNewItem(job, kTypePlate), TLimitsError::NoLimitsError);
  EXPECT_EQ(
      LimitsErrorMessage(TLimitsError::TooManyItemsInType, kTypeW),
      "No further W Shapes can be added.  Adding another one would exceed the maximum of 35000 lines per "
      "material type.");

  // A full job refuses with the job's message even when the type is full too.
  job.InsertLines(35001, CopiesOf(14999, Line(kTypePlate, "p1")));
  // 35,001 + 14,999 makes 50,000 lines. Both limits now apply to W shapes, and the job's limit has
  // to be tested first for this result; bars have no line at all and are refused just the same.
  EXPECT_EQ(CheckLimitsBeforeAddingNewItem(job, kTypeW), TLimitsError::TooManyItemsInJob);
  EXPECT_EQ(CheckLimitsBeforeAddingNewItem(job, kTypeBar), TLimitsError::TooManyItemsInJob);
  EXPECT_EQ(
      LimitsErrorMessage(TLimitsError::TooManyItemsInJob, kTypeW),
      "No new items can be added.  Adding another item would cause the job to exceed the maximum of 50000 "
      "material lines per job.");
}

TEST(ListLines, InsertAndRemoveKeepOrderAndTypeCounts) {
  OpenJob job;
  Fill(job, {Line(kTypeW, "a"), Line(kTypePlate, "b"), Line(kTypeW, "c")});
  // The new lines go in front of the row given, so "b" moves from row 1 to row 3. Each type's
  // count grows by its own lines: W goes from 2 to 3, bars from 0 to 1.
  job.InsertLines(1, {Line(kTypeBar, "x"), Line(kTypeW, "y")});
  EXPECT_EQ(Marks(job.MaterialList()), (std::vector<std::string>{"a", "x", "y", "b", "c"}));
  EXPECT_EQ(job.MaterialLines()[kTypeW], 3);
  EXPECT_EQ(job.MaterialLines()[kTypeBar], 1);

  job.RemoveLines({0});
  EXPECT_EQ(Marks(job.MaterialList()), (std::vector<std::string>{"x", "y", "b", "c"}));
  EXPECT_EQ(job.MaterialLines()[kTypeW], 2);
  job.RemoveLines({9});  // past the end: nothing
  EXPECT_EQ(job.MaterialList().size(), 4u);

  job.InsertLines(4, {Line(kTypeAngle, "d"), Line(kTypeAngle, "e")});
  // All row numbers refer to the list as it stood before the call: x, y, b, c, d, e loses x, b, c
  // and e. Taking rows out one by one from the top without adjusting the numbers would hit the
  // wrong lines, since each removal moves the later rows up.
  job.RemoveLines({0, 2, 3, 5});
  EXPECT_EQ(Marks(job.MaterialList()), (std::vector<std::string>{"y", "d"}));
  EXPECT_EQ(job.MaterialLines()[kTypeW], 1);
  EXPECT_EQ(job.MaterialLines()[kTypeBar], 0);
  EXPECT_EQ(job.MaterialLines()[kTypePlate], 0);
  EXPECT_EQ(job.MaterialLines()[kTypeAngle], 1);
  // The counters never change unsaved-change bookkeeping: that is the caller's.
  EXPECT_EQ(job.UnsavedChangeCount(), 0);
}

// Each pair is a first row and a length. Rows 0, 1, 2, 5, 7, 8 form the runs 7-8, 5 and 0-2, given
// last run first, so that a caller removing them in that order never shifts a row it has yet to
// handle.
TEST(ListLines, RunsOfRowsFromTheLast) {
  using Runs = std::vector<std::pair<int, int>>;
  EXPECT_EQ(RowRunsFromLast({}), Runs{});
  EXPECT_EQ(RowRunsFromLast({4}), (Runs{{4, 1}}));
  EXPECT_EQ(RowRunsFromLast({0, 1, 2, 5, 7, 8}), (Runs{{7, 2}, {5, 1}, {0, 3}}));
}

TEST(ShippedHistory, OnlyMajorMarksOfTheHistoryCount) {
  OpenJob job;
  Fill(job, {Line(kTypeW, "B12"), Line(kTypeW, "b12"), Line(kTypePlate, "C3"), Line(kTypeW, "B13")});
  // Without shipped marks nothing is in the history.
  EXPECT_FALSE(MarkTextIsInShippedHistory(job, "B12"));
  SetShippedMarks(job, {"B12", "C3"});
  EXPECT_TRUE(MarkTextIsInShippedHistory(job, "B12"));
  EXPECT_FALSE(MarkTextIsInShippedHistory(job, "B13"));
  // Lower case is no major mark under the normal scheme.
  EXPECT_FALSE(MarkTextIsInShippedHistory(job, "b12"));
  // Of the four rows, b12 drops out because it is no major mark and B13 because it was not
  // shipped. The marks come back in row order.
  EXPECT_EQ(ShippedMarksOfRows(job, {0, 1, 2, 3}), (std::vector<std::string>{"B12", "C3"}));
  EXPECT_TRUE(ItemMarkIsInShippedHistory(job, 2));
  // The job has four lines, so row 7 does not exist; such a row counts as not shipped.
  EXPECT_FALSE(ItemMarkIsInShippedHistory(job, 7));

  // Without the normal scheme a lower-case mark can be in the history too. The comparison still
  // minds case, so B12 does not match the shipped b12.
  SetShippedMarks(job, {"b12"}, false);
  EXPECT_TRUE(MarkTextIsInShippedHistory(job, "b12"));
  EXPECT_FALSE(MarkTextIsInShippedHistory(job, "B12"));
}

// The texts are compared whole, including the \r\n breaks and the double spaces between sentences.
// One mark gets the singular wording; several are joined with a comma and a space and get the
// plural one.
TEST(ShippedHistory, RefusalTexts) {
  EXPECT_EQ(
      DeletionRefusedMessage({"B12"}),
      "The item cannot be deleted.\r\n\r\nPiece Mark B12 appears in this job's Production-Control History.  "
      "Since one or more items with that mark have been shipped, deleting the item would corrupt the "
      "shipping history.");
  EXPECT_EQ(
      DeletionRefusedMessage({"B12", "C3"}),
      "Items with the following Piece Marks cannot be deleted:\r\nB12, C3\r\n\r\nThe marks above appear in "
      "this job's Production-Control History which means that they have each had one or more items shipped.  "
      "Deleting the items would corrupt the shipping history.");
  // For a single mark, the main member's own opening takes the place of "The item cannot be
  // deleted." The sentences after it are the same as in the ordinary refusal.
  EXPECT_EQ(
      MainMemberDeletionRefusedMessage({"M1"}),
      "A problem occurred while trying to delete a Main Member that has the same piece mark as its "
      "corresponding actual item.\r\n\r\nPiece Mark M1 appears in this job's Production-Control History.  "
      "Since one or more items with that mark have been shipped, deleting the item would corrupt the "
      "shipping history.");
  // For several marks the ordinary refusal follows in full, with its list of marks, after the main
  // members' opening.
  EXPECT_EQ(
      MainMemberDeletionRefusedMessage({"M1", "M2"}),
      "A problem occurred while trying to delete Main Members that have the same piece marks as their "
      "corresponding actual items.\r\n\r\nItems with the following Piece Marks cannot be deleted:\r\nM1, "
      "M2\r\n\r\nThe marks above appear in this job's Production-Control History which means that they have "
      "each had one or more items shipped.  Deleting the items would corrupt the shipping history.");
  EXPECT_EQ(DeleteConfirmationQuestion(1),
            "Are you sure you want to delete the selected item from the material list?");
  EXPECT_EQ(DeleteConfirmationQuestion(3),
            "All selected items will be deleted.  Are you sure you want to delete them?");
}

TEST(EditedLine, OnlyAChangedLineIsStoredAndCounted) {
  OpenJob job;
  Fill(job, {Line(kTypeW, "B1", 2), Line(kTypeW, "B2")});
  // A copy, not a reference: it has to remain the line the user was shown after the list's own
  // line is edited below.
  const TMaterialItem shown = job.MaterialList()[0];
  EXPECT_FALSE(job.EditLine(0, shown, shown));
  EXPECT_EQ(job.UnsavedChangeCount(), 0);

  TMaterialItem changed = shown;
  changed.Quantity = 3;  // quantities are compared
  // The edit is judged by comparing the line shown with the line accepted. They differ only in
  // quantity, 2 against 3, which is enough to store the line and count one change; the type counts
  // stay as they were.
  EXPECT_TRUE(job.EditLine(0, shown, changed));
  EXPECT_EQ(job.MaterialList()[0].Quantity, 3);
  EXPECT_EQ(job.UnsavedChangeCount(), 1);
  EXPECT_EQ(job.MaterialLines()[kTypeW], 2);
  // Row 5 is past the end of a two-line list, so nothing is stored, even though the two lines
  // passed in differ.
  EXPECT_FALSE(job.EditLine(5, shown, changed));
}

// The entry form fills Desc2 of a Misc Item or Main Member, which their
// record does not keep: a line read back from the job's files and accepted
// unchanged is no change.
TEST(EditedLine, FieldsTheRecordDoesNotKeepAreNoChange) {
  for (const int type : {kTypeMiscItem, kTypeMainMember}) {
    SCOPED_TRACE(type);
    TMaterialItem entered = Line(type, "M1", 2);
    // Desc2 must be something the record cannot give back; the value 100 makes its loss visible
    // after decoding.
    entered.Desc1 = entered.Desc2 = 100;
    entered.Sequence = "S1";
    TMaterialItem stored = entered;
    std::string bytes;
    // Encoding and decoding gives the line just as the entry form would get it from the job's
    // files, without writing any file.
    EncodeMaterialItemRecord(type, stored, bytes);
    TMaterialItem shown;
    std::size_t pos = 0;
    int length = 0;
    ASSERT_EQ(DecodeMaterialItemRecord(bytes, pos, type, shown, length), ItemRecordDecodeResult::Ok);
    // Guards the test itself: if the record kept Desc2, the two lines would be equal and the check
    // on EditLine would prove nothing.
    ASSERT_NE(shown.Desc2, entered.Desc2);

    OpenJob job;
    Fill(job, {shown});
    EXPECT_FALSE(job.EditLine(0, shown, entered));
    EXPECT_EQ(job.UnsavedChangeCount(), 0);
    // The list keeps the line as it was read. The entered Desc2 is not slipped in when the edit is
    // judged to be no change.
    EXPECT_EQ(job.MaterialList()[0], shown);
    TMaterialItem changed = entered;
    // Remarks survives the record, so this difference counts, even next to the Desc2 difference
    // that does not.
    changed.Remarks = "NEW";
    EXPECT_TRUE(job.EditLine(0, shown, changed));
    EXPECT_EQ(job.UnsavedChangeCount(), 1);
  }
}

TEST(Clipboard, HoldsRowsInListOrderAndFindsMarksExactly) {
  OpenJob job;
  Fill(job, {Line(kTypeW, "B12"), Line(kTypePlate, "p1"), Line(kTypeW, "B12"), Line(kTypeBar, "b12")});
  // The last argument marks the rows as cut, but the call only fills the clipboard and leaves the
  // list alone: row 3 is still found there further down.
  PutRowsOnClipboard(job, {1, 3}, true);
  EXPECT_EQ(Marks(job.ClipboardItems), (std::vector<std::string>{"p1", "b12"}));
  EXPECT_EQ(job.ClipboardItemCount, 2);
  EXPECT_TRUE(job.ClipboardHoldsCutItems);
  // A new call replaces the earlier content and the cut flag together; nothing is added to the two
  // lines held before.
  PutRowsOnClipboard(job, {0}, false);
  EXPECT_EQ(ClipboardLineCount(job), 1);
  EXPECT_FALSE(job.ClipboardHoldsCutItems);
  // A count beyond the lines held never reads past them.
  job.ClipboardItemCount = 7;
  EXPECT_EQ(ClipboardLineCount(job), 1);

  // B12 stands in rows 0 and 2, and the first one is returned.
  EXPECT_EQ(FindLineByPieceMark(job, "B12"), 0);
  EXPECT_EQ(FindLineByPieceMark(job, "b12"), 3);
  // B1 is only the beginning of B12, and a partial match does not count.
  EXPECT_EQ(FindLineByPieceMark(job, "B1"), std::nullopt);
}

TEST(Clipboard, AllAtOnceTestsInTheirOrder) {
  OpenJob job;
  Fill(job, {Line(kTypeW, "B1")});
  job.ClipboardItems = {Line(kTypeW, "B12"), Line(kTypePlate, "C3"), Line(kTypeW, "B13")};
  job.ClipboardItemCount = 3;
  EXPECT_EQ(PasteAllAtOnceRefusal(job), std::nullopt);

  // History: one mark, then two.
  SetShippedMarks(job, {"C3"});
  EXPECT_EQ(
      PasteAllAtOnceRefusal(job),
      "The clipboard items cannot be pasted into the material list.  This is because the clipboard contains "
      "an item with Piece Mark C3.\r\n\r\nPiece Mark C3 appears in this job's Production-Control History "
      "which means that it has had one or more items shipped.  Adding the item to the job again would "
      "corrupt "
      "the shipping history.");
  // The message lists the marks in clipboard order, C3 before B13, and not in the order of the
  // history.
  SetShippedMarks(job, {"B13", "C3"});
  EXPECT_EQ(
      PasteAllAtOnceRefusal(job),
      "The clipboard items cannot be pasted into the material list.  This is because the clipboard contains "
      "items with the following Piece Marks:\r\nC3, B13\r\n\r\nThe marks above appear in this job's "
      "Production-Control History which means that they have each had one or more items shipped.  Adding the "
      "items to the job again would corrupt the shipping history.");

  // The type limit comes before the history.
  job.InsertLines(1, CopiesOf(34998, Line(kTypeW, "F")));
  EXPECT_EQ(
      PasteAllAtOnceRefusal(job),
      "Pasting these clipboard items into the material list would cause the W Shapes to exceed the maximum "
      "of 35000 lines per material type.");

  // The job limit comes first: 49,990 lines take 10 more, not 11.
  Fill(job, {Line(kTypeW, "B1")});
  SetShippedMarks(job, {});
  // 1 + 49,989 makes 49,990 lines. That many bars are beyond the type limit, but InsertLines does
  // not enforce limits, and the paste check looks only at the types it is about to add, here
  // angles.
  job.InsertLines(1, CopiesOf(49989, Line(kTypeBar, "b")));
  job.ClipboardItems.assign(10, Line(kTypeAngle, "a"));
  job.ClipboardItemCount = 10;
  EXPECT_EQ(PasteAllAtOnceRefusal(job), std::nullopt);
  // The eleventh line would make 50,001, one too many. The clipboard is refused as a whole; no
  // part of it is offered for pasting.
  job.ClipboardItems.push_back(Line(kTypeAngle, "a"));
  job.ClipboardItemCount = 11;
  EXPECT_EQ(
      PasteAllAtOnceRefusal(job),
      "No new items can be added.  The job already has 49990 material lines.  Adding the 11 lines on the "
      "clipboard would cause the job to exceed the maximum of 50000 material lines per job.");
}

// The argument tells a cut (true) from a copy (false), and the two questions differ in more than
// the operation's name.
TEST(Clipboard, QuestionsAndDialogTexts) {
  EXPECT_EQ(
      ConfirmReplacingCutItemsQuestion(true),
      "The clipboard currently contains one or more items that were cut from the material list.  These items "
      "have not yet been pasted back into the list.  Any new items that you cut to the clipbard will replace "
      "those previously-cut items so that they cannot be retrieved.\r\n\r\nDo you want to continue with this "
      "cut-to-clipboard operation?");
  EXPECT_EQ(
      ConfirmReplacingCutItemsQuestion(false),
      "The clipboard currently contains one or more items that were cut from the material list.  These items "
      "have not yet been pasted back into the list.  Any items that you copy to the clipbard will replace "
      "the "
      "items that were previously cut so that they cannot be retrieved.\r\n\r\nDo you want to continue with "
      "this copy-to-clipboard operation?");
  EXPECT_EQ(
      CopyByPieceMarkCopiedMessage("B12"),
      "The item with Piece Mark B12 has been successfully copied to the clipboard.  It is now available for "
      "use with the Paste function.");
  EXPECT_EQ(CopyByPieceMarkNotFoundMessage("b12"), "Piece Mark b12 does not exist in the material list.");
}

}  // namespace
}  // namespace kv
