#pragma once
// The entry form's boxes as plain data: the built-in entries of its five
// drop-down lists and the place of each box in TMaterialEntryTexts. The form
// fills its lists from here and the import-line parser matches values
// against the same entries, so a value the parser selects is one the form
// shows and the checks read.
#include <string>
#include <string_view>
#include <vector>

#include "processing/material_entry_validation.h"

namespace kv {

// The built-in entries of a list, in their order; empty for an edit box.
const std::vector<std::string>& EntryListEntries(TEntryField field);

// The entry equal to value (exact match, letter case included) selected; a
// value no entry matches becomes the list's placeholder: the value followed
// by "; invalid" ("blank; invalid" for an empty value), placed after the
// built-in entries, which the checks refuse.
TEntryChoice ChooseEntryListValue(TEntryField field, std::string_view value);

// The text of an edit box, or null for a list or None.
std::string* EntryBoxText(TMaterialEntryTexts& texts, TEntryField field);
// The choice of a list, or null for an edit box or None.
TEntryChoice* EntryListChoice(TMaterialEntryTexts& texts, TEntryField field);

}  // namespace kv
