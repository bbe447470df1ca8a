#pragma once
// The program's own clipboard of material lines, held by the open-job object
// (OpenJob::ClipboardItems, ClipboardItemCount, ClipboardHoldsCutItems). It
// is never the desktop's clipboard, holds up to a whole job (50,000 lines)
// and outlives opening and closing jobs, so lines move or copy between jobs.
//
// Here are its rules as plain values: filling it from rows, finding a line
// by piece mark, the tests an all-at-once paste passes before any line goes
// in, the rows a paste fills, and the texts of its questions and refusals.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "processing/material_list_editing.h"
#include "store/open_job.h"

namespace kv {

// The lines on the clipboard, ClipboardItemCount of them at most.
int ClipboardLineCount(const OpenJob& job);

// Replaces the clipboard with the given rows, in list order. A cut sets
// ClipboardHoldsCutItems; a copy clears it.
void PutRowsOnClipboard(OpenJob& job, const std::vector<int>& rows, bool cut);
// The first line, in list order, whose piece mark is the text exactly (case
// counts); none when no line has it.
std::optional<int> FindLineByPieceMark(const OpenJob& job, std::string_view mark);

// The question asked before a cut or copy would replace lines that were cut
// and not yet pasted.
std::string ConfirmReplacingCutItemsQuestion(bool cutting);

// The tests of an all-at-once paste, in order: the job limit, the type
// limit, the production-control history. The message of the first that
// fails, or nothing when the paste may go ahead.
std::optional<std::string> PasteAllAtOnceRefusal(const OpenJob& job);

// The rows at which the pasted lines land, given the insertion point of the
// first line and the button. Each later line goes where the one before would
// send it once it is the selected row, "above" switched to "below" so the
// block keeps the clipboard's order.
int RowOfNextPastedLine(int rowCount, int previousPastedRow, TInsertPosition position);

// Copy by piece mark: the texts of its input box and its two answers.
std::string CopyByPieceMarkCopiedMessage(const std::string& mark);
std::string CopyByPieceMarkNotFoundMessage(const std::string& mark);

}  // namespace kv
