#pragma once
// The entry form's side of an import: its hook PopulateGUIControlsFromImportLine
// bound to the running import's state. The parser (exchange/import_line_parser.h)
// decides every box text and list choice; this only reads the boxes as the
// form prepared them, hands them to the parser and shows the result, adding
// a list's "...; invalid" placeholder where the parser made one (the form
// removes it again at OK or Cancel). The detailing-list options are asked
// with their form, owned by the entry form.
#include <functional>

#include "exchange/import_line_parser.h"
#include "main/material_entry_form.h"
#include "store/open_job.h"

namespace kv {

// Fills the form's boxes from the import's current line for the form's line
// type, and gives the form the import's mode for repeated Main Member marks.
void PopulateEntryFormFromImportLine(TfrmEnterEditMaterialItem& form, const OpenJob& openJob,
                                     TImportLineState& state);

// The hook for TfrmEnterEditMaterialItem::PopulateGUIControlsFromImportLine;
// the job and the state must outlive the form's import runs.
std::function<void(TfrmEnterEditMaterialItem&)> ImportLinePopulation(const OpenJob& openJob,
                                                                     TImportLineState& state);

}  // namespace kv
