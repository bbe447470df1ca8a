/*
 * Fills the program's clipboard from material lines and decides whether its contents may be pasted
 * into a job. The state lives in the OpenJob passed in: PutRowsOnClipboard writes the items, their
 * count and the cut flag together, and the paste test reads them back through ClipboardLineCount.
 * Nothing here inserts or removes material lines; the functions return row numbers, refusals and
 * message texts for the caller to act on.
 */
#include "processing/material_clipboard.h"

#include <algorithm>

#include "shared/string_routines.h"
#include "store/material_types.h"

namespace kv {

// Bounds the stored count by the items really present, so loops up to the result can index
// ClipboardItems. A count of 5 with 3 items gives 3, and a negative count gives 0.
int ClipboardLineCount(const OpenJob& job) {
  return std::clamp(job.ClipboardItemCount, 0, static_cast<int>(job.ClipboardItems.size()));
}

// Lines are taken in the order of rows, and a row given twice is copied twice. Rows outside the
// list are skipped. A cut only sets the flag here: the lines themselves stay in the material list.
void PutRowsOnClipboard(OpenJob& job, const std::vector<int>& rows, bool cut) {
  TMaterialList lines;
  lines.reserve(rows.size());
  for (int row : rows) {
    if (row >= 0 && row < static_cast<int>(job.MaterialList().size())) {
      lines.push_back(job.MaterialList()[static_cast<std::size_t>(row)]);
    }
  }
  job.ClipboardItems = std::move(lines);
  job.ClipboardItemCount = static_cast<int>(job.ClipboardItems.size());
  job.ClipboardHoldsCutItems = cut;
}

// Returns a zero-based row. The comparison covers the whole text, so a trailing space or a
// different letter case is enough to prevent a match.
std::optional<int> FindLineByPieceMark(const OpenJob& job, std::string_view mark) {
  for (std::size_t i = 0; i < job.MaterialList().size(); ++i) {
    if (job.MaterialList()[i].PieceMark == mark) return static_cast<int>(i);
  }
  return std::nullopt;
}

std::string ConfirmReplacingCutItemsQuestion(bool cutting) {
  std::string text =
      "The clipboard currently contains one or more items that were cut from the material list.  These items "
      "have not yet been pasted back into the list.  ";
  text += cutting ? std::string("Any new items that you cut to the clipbard will replace those ") +
                        "previously-cut items so that they cannot be retrieved."
                  : std::string("Any items that you copy to the clipbard will replace the items that ") +
                        "were previously cut so that they cannot be retrieved.";
  text += DoubleLineBreak;
  text += cutting ? "Do you want to continue with this cut-to-clipboard operation?"
                  : "Do you want to continue with this copy-to-clipboard operation?";
  return text;
}

std::optional<std::string> PasteAllAtOnceRefusal(const OpenJob& job) {
  const int count = ClipboardLineCount(job);
  const int lines = static_cast<int>(job.MaterialList().size());
  // Filling the job exactly to the limit is allowed. With a limit of 50,000, a job of 49,990 lines
  // takes 10 more but is refused 11.
  if (lines + count > kMaxMaterialListLines) {
    return "No new items can be added.  The job already has " + std::to_string(lines) +
           " material lines.  Adding the " + std::to_string(count) +
           " lines on the clipboard would cause the " + "job to exceed the maximum of " +
           std::to_string(kMaxMaterialListLines) + " material lines per job.";
  }
  // The tally starts from the job's own lines of each type, so clipboard lines are judged together
  // with what is already there.
  TMaterialLineCount counts = job.MaterialLines();
  for (int i = 0; i < count; ++i) {
    const int type = job.ClipboardItems[static_cast<std::size_t>(i)].MaterialType;
    // The type number is used directly as an index below, so a number outside the known range must
    // not reach it. Such a line still counted towards the job limit above.
    if (type < 1 || type > kMaterialTypeCount) continue;
    if (++counts[static_cast<std::size_t>(type)] > kMaxMaterialLinesOfOneType) {
      return "Pasting these clipboard items into the material list would cause the " +
             MaterialTypeName(type, true, true, false) + " to exceed the maximum of " +
             std::to_string(kMaxMaterialLinesOfOneType) + " lines per material type.";
    }
  }
  // All matching marks are collected before answering, so the user sees every one that blocks the
  // paste instead of meeting them one at a time.
  std::vector<std::string> shipped;
  if (job.Shipping.ShippedMarkCount > 0) {
    for (int i = 0; i < count; ++i) {
      const std::string& mark = job.ClipboardItems[static_cast<std::size_t>(i)].PieceMark;
      if (MarkTextIsInShippedHistory(job, mark)) shipped.push_back(mark);
    }
  }
  if (shipped.size() == 1) {
    const std::string& mark = shipped.front();
    return "The clipboard items cannot be pasted into the material list.  This is because the clipboard "
           "contains an "
           "item with Piece Mark " +
           mark + "." + DoubleLineBreak + "Piece Mark " + mark +
           " appears in this job's Production-Control History which " +
           "means that it has had one or more items shipped.  Adding the " +
           "item to the job again would corrupt the shipping history.";
  }
  if (shipped.size() > 1) {
    return "The clipboard items cannot be pasted into the material list.  This is because the clipboard "
           "contains "
           "items with the following Piece Marks:" +
           LineBreak + JoinMarks(shipped) + DoubleLineBreak +
           "The marks above appear in this job's Production-Control History which " +
           "means that they have each had one or more items shipped.  Adding the " +
           "items to the job again would corrupt the shipping history.";
  }
  return std::nullopt;
}

// Only the step after the first line needs the switch from above to below. If lines A, B and C
// each went above the one before, they would end up as C, B, A. Other positions pass through
// unchanged.
int RowOfNextPastedLine(int rowCount, int previousPastedRow, TInsertPosition position) {
  const TInsertPosition next =
      position == TInsertPosition::AboveSelection ? TInsertPosition::BelowSelection : position;
  return DetermineInsertionPoint(rowCount, {previousPastedRow}, previousPastedRow, next);
}

std::string CopyByPieceMarkCopiedMessage(const std::string& mark) {
  return "The item with Piece Mark " + mark + " has been " +
         "successfully copied to the clipboard.  It is now available for use with the Paste " + "function.";
}

std::string CopyByPieceMarkNotFoundMessage(const std::string& mark) {
  return "Piece Mark " + mark + " does not exist in the material list.";
}

}  // namespace kv
