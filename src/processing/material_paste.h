#pragma once
// A paste of the program's own clipboard into the open job's list. Pasted
// lines go in as lines the entry form accepted (each an unsaved change, the
// last the previous entry): the first at the insertion point, each later one
// where the one before sends it, so the block keeps the clipboard's order.
// An all-at-once paste checks each line as the hidden entry form would and
// puts the accepted ones in together; only a line that fails goes to the
// user, after the lines gathered before it went in, so the list shows what
// is pasted so far. The dialogs are the caller's.
#include <functional>
#include <optional>
#include <vector>

#include "processing/material_list_editing.h"
#include "store/open_job.h"

namespace kv {

// The paste's own copy of the clipboard's lines: the clipboard may be
// replaced while lines wait in the entry form.
std::vector<TMaterialItem> ClipboardLinesToPaste(const OpenJob& job);

// Puts the lines in, the first at insertionPoint; the row of the last line,
// or -1 when there were none.
int EnterPastedLines(OpenJob& job, int insertionPoint, TInsertPosition position,
                     const std::vector<TMaterialItem>& lines);

// The user's look at a line the checks refused: putInGathered puts the lines
// gathered so far in first (call it before showing anything); the answer is
// the line the user accepted, or nothing to leave the line out.
using PastedLineReview = std::function<std::optional<TMaterialItem>(
    const TMaterialItem& refused, const std::function<void()>& putInGathered)>;
// Puts a batch of gathered lines in, in clipboard order.
using PastedLinesPutIn = std::function<void(const std::vector<TMaterialItem>& batch)>;

// The all-at-once paste of lines: checked, gathered, reviewed and put in.
void PasteLinesAllAtOnce(const OpenJob& job, const std::vector<TMaterialItem>& lines,
                         const PastedLineReview& review, const PastedLinesPutIn& putIn);

}  // namespace kv
