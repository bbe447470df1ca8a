/*
 * Answers three questions about a job's list: where a new line goes, whether another line still
 * fits, and which rows are held by the shipping history. The history questions build on one
 * another: rows are looked up by index, their piece marks are tested against the shipped marks,
 * and the hits feed the refusal texts. Everything here takes the job as const or works on plain
 * values, so the caller makes the change itself and must ask before it does so.
 */
#include "processing/material_list_editing.h"

#include <algorithm>

#include "shared/string_routines.h"
#include "store/material_types.h"
#include "store/piece_mark_scheme.h"
#include "store/shipping_marks.h"

namespace kv {
namespace {

// Types count from 1, so 0 and negative numbers fail here as well as numbers past the last type.
// This is the guard for using a type as an index into the per-type line counts.
bool ValidMaterialType(int type) { return type >= 1 && type <= kMaterialTypeCount; }

}  // namespace

int DetermineInsertionPoint(int rowCount, const std::vector<int>& selectedRows, int focusedRow,
                            TInsertPosition position) {
  // A selection takes precedence over the focused row, which counts only when nothing is selected.
  // With rows 2 and 5 selected, above gives 2 and below gives 5 + 1 = 6; front and back are the
  // outermost rows only because the selection is ascending.
  if (rowCount <= 0 || (selectedRows.empty() && focusedRow < 0)) return 0;
  switch (position) {
    case TInsertPosition::AboveSelection:
      return selectedRows.empty() ? focusedRow : selectedRows.front();
    case TInsertPosition::BelowSelection:
      return (selectedRows.empty() ? focusedRow : selectedRows.back()) + 1;
    case TInsertPosition::EndOfList:
      return rowCount;
  }
  return rowCount;
}

TLimitsError CheckLimitsBeforeAddingNewItem(const OpenJob& job, int materialType) {
  // The count is taken before the new line goes in, so a list already holding exactly the maximum
  // is refused.
  if (static_cast<int>(job.MaterialList().size()) >= kMaxMaterialListLines)
    return TLimitsError::TooManyItemsInJob;
  // The type is tested first because it indexes MaterialLines. A type outside the range skips the
  // per-type limit and is held to the job limit alone.
  if (ValidMaterialType(materialType) &&
      job.MaterialLines()[static_cast<std::size_t>(materialType)] >= kMaxMaterialLinesOfOneType) {
    return TLimitsError::TooManyItemsInType;
  }
  return TLimitsError::NoLimitsError;
}

std::string LimitsErrorMessage(TLimitsError error, int materialType) {
  switch (error) {
    case TLimitsError::NoLimitsError:
      return {};
    case TLimitsError::TooManyItemsInType:
      return "No further " + MaterialTypeName(materialType, true, true, false) +
             " can be added.  Adding another one would exceed the maximum of " +
             std::to_string(kMaxMaterialLinesOfOneType) + " lines per material type.";
    case TLimitsError::TooManyItemsInJob:
      return "No new items can be added.  Adding another item would cause the job to exceed the maximum of " +
             std::to_string(kMaxMaterialListLines) + " material lines per job.";
  }
  return {};
}

bool MarkTextIsInShippedHistory(const OpenJob& job, std::string_view markText) {
  const ShippingWorkspace& shipping = job.Shipping;
  // The stored count and the array's real size can differ; taking the smaller keeps the search
  // within the array.
  const int count = std::min(shipping.ShippedMarkCount, static_cast<int>(shipping.ShippedMarks.size()));
  if (count <= 0) return false;
  // A mark that is not major under the job's scheme is answered here without a search, even if the
  // same text stands in the history.
  if (!IsMajorPieceMark(markText, shipping.JobUsesNormalPieceMarkScheme)) return false;
  int position = 0;
  bool found = false;
  FindMarkTextInMarkArray(count, shipping.ShippedMarks, markText, position, found);
  return found;
}

bool ItemMarkIsInShippedHistory(const OpenJob& job, int index) {
  // A row outside the list counts as not shipped, so a stale index gives false instead of reading
  // past the end.
  if (index < 0 || index >= static_cast<int>(job.MaterialList().size())) return false;
  return MarkTextIsInShippedHistory(job, job.MaterialList()[static_cast<std::size_t>(index)].PieceMark);
}

std::vector<std::string> ShippedMarksOfRows(const OpenJob& job, const std::vector<int>& rows) {
  std::vector<std::string> marks;
  if (job.Shipping.ShippedMarkCount <= 0) return marks;
  for (int row : rows) {
    if (ItemMarkIsInShippedHistory(job, row))
      marks.push_back(job.MaterialList()[static_cast<std::size_t>(row)].PieceMark);
  }
  return marks;
}

std::string JoinMarks(const std::vector<std::string>& marks) {
  std::string joined;
  for (const std::string& mark : marks) {
    // The separator depends on text already gathered, so "A1" and "B2" give "A1, B2" and an empty
    // list gives an empty string.
    if (!joined.empty()) joined += ", ";
    joined += mark;
  }
  return joined;
}

std::string DeletionRefusedMessage(const std::vector<std::string>& shippedMarks) {
  if (shippedMarks.size() == 1) {
    return "The item cannot be deleted." + DoubleLineBreak + "Piece Mark " + shippedMarks.front() +
           " appears in this job's Production-Control History.  Since one " +
           "or more items with that mark have been shipped, deleting the " +
           "item would corrupt the shipping history.";
  }
  return "Items with the following Piece Marks cannot be deleted:" + LineBreak + JoinMarks(shippedMarks) +
         DoubleLineBreak + "The marks above appear in this job's Production-Control History which " +
         "means that they have each had one or more items shipped.  Deleting the " +
         "items would corrupt the shipping history.";
}

std::string MainMemberDeletionRefusedMessage(const std::vector<std::string>& shippedMarks) {
  if (shippedMarks.size() == 1) {
    return "A problem occurred while trying to delete a Main Member that has the same piece mark as its "
           "corresponding actual item." +
           DoubleLineBreak + "Piece Mark " + shippedMarks.front() +
           " appears in this job's Production-Control History.  Since one " +
           "or more items with that mark have been shipped, deleting the " +
           "item would corrupt the shipping history.";
  }
  // The plural case wraps the general refusal, whose own plural wording then lists the marks. The
  // single case above has its own full text, so a change to the shared wording must be made in
  // both functions.
  return "A problem occurred while trying to delete Main Members that have the same piece marks as their "
         "corresponding actual items." +
         DoubleLineBreak + DeletionRefusedMessage(shippedMarks);
}

std::string DeleteConfirmationQuestion(int selectedRows) {
  return selectedRows == 1 ? "Are you sure you want to delete the selected item from the material list?"
                           : "All selected items will be deleted.  Are you sure you want to delete them?";
}

}  // namespace kv
