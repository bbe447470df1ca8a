/*
 * Copies the clipboard's lines and puts them into the job, either directly at a row or through the
 * entry checks in batches. In the checked route, accepted lines gather until a refused line's
 * review asks for them or the list ends, which keeps clipboard order.
 */
#include "processing/material_paste.h"

#include "processing/material_clipboard.h"
#include "processing/material_entry_texts.h"

namespace kv {

std::vector<TMaterialItem> ClipboardLinesToPaste(const OpenJob& job) {
  const auto first = job.ClipboardItems.begin();
  return std::vector<TMaterialItem>(first, first + ClipboardLineCount(job));
}

int EnterPastedLines(OpenJob& job, int insertionPoint, TInsertPosition position,
                     const std::vector<TMaterialItem>& lines) {
  if (lines.empty()) return -1;
  job.EnterLines(insertionPoint, {lines.front()});
  if (lines.size() == 1) return insertionPoint;
  const int rest = RowOfNextPastedLine(static_cast<int>(job.MaterialList().size()), insertionPoint, position);
  job.EnterLines(rest, std::vector<TMaterialItem>(lines.begin() + 1, lines.end()));
  // The rest starts with the second line: three lines with rest at 5 fill rows 5 and 6, and 5 + 3
  // - 2 = 6.
  return rest + static_cast<int>(lines.size()) - 2;
}

void PasteLinesAllAtOnce(const OpenJob& job, const std::vector<TMaterialItem>& lines,
                         const PastedLineReview& review, const PastedLinesPutIn& putIn) {
  std::vector<TMaterialItem> gathered;
  gathered.reserve(lines.size());
  // Clearing after each batch keeps lines from going in twice when the review and the end both
  // call this.
  const auto putInGathered = [&] {
    if (gathered.empty()) return;
    putIn(gathered);
    gathered.clear();
  };
  for (const TMaterialItem& line : lines) {
    const TMaterialEntryResult checked = CheckLineAsEntered(job, TEnterEditImportMode::AddNewItem, line);
    if (checked.ErrorCode == 0) {
      gathered.push_back(checked.Item);
      continue;
    }
    if (std::optional<TMaterialItem> accepted = review(line, putInGathered)) gathered.push_back(*accepted);
  }
  putInGathered();
}

}  // namespace kv
