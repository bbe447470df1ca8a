#pragma once
// The rules of working on the open job's list of lines, as plain values: at
// which row the next line goes, whether one more line of a type may be
// added, and which piece marks the job's production-control history forbids
// to remove or to add again. The main window asks these and shows the
// answers; nothing here reads a file or shows a message.
//
// Row indices are 0-based positions in OpenJob::MaterialList. Routines that
// take a list of rows expect it in ascending order without repeats.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "store/material_item.h"
#include "store/open_job.h"

namespace kv {

enum class TLimitsError { NoLimitsError, TooManyItemsInType, TooManyItemsInJob };

// Which of the three "Insert Position" buttons is checked.
enum class TInsertPosition { AboveSelection, BelowSelection, EndOfList };

// The row at which the next line goes. focusedRow is -1 when no row has the
// focus. An empty list, or one without selection and focus, takes the line
// at the top whatever the button.
int DetermineInsertionPoint(int rowCount, const std::vector<int>& selectedRows, int focusedRow,
                            TInsertPosition position);

// Whether one more line of the type fits, both counts taken before it; the
// job limit wins when both are reached.
TLimitsError CheckLimitsBeforeAddingNewItem(const OpenJob& job, int materialType);
// The message of a refusal; empty for NoLimitsError.
std::string LimitsErrorMessage(TLimitsError error, int materialType);

// True only when the job has shipped marks, the text is a major mark under
// the job's scheme and the history holds it.
bool MarkTextIsInShippedHistory(const OpenJob& job, std::string_view markText);
bool ItemMarkIsInShippedHistory(const OpenJob& job, int index);
// The piece marks of the given rows (in their order) that the history holds.
std::vector<std::string> ShippedMarksOfRows(const OpenJob& job, const std::vector<int>& rows);
std::string JoinMarks(const std::vector<std::string>& marks);

// The refusal to delete or cut rows whose marks were shipped.
std::string DeletionRefusedMessage(const std::vector<std::string>& shippedMarks);
// The refusal to remove the redundant Main Members an import marked.
std::string MainMemberDeletionRefusedMessage(const std::vector<std::string>& shippedMarks);

// The confirmation before a delete.
std::string DeleteConfirmationQuestion(int selectedRows);

}  // namespace kv
