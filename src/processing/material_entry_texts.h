#pragma once
// What the material entry form's boxes hold when it is prepared for a line:
// the texts and list choices built from the line, the job's dimension system
// and price units. The form fills its boxes from these; a paste of many
// lines checks each line by handing the same texts to ValidateMaterialEntry,
// so a line passes without the form exactly when it would pass with it, and
// only a line that fails needs the form on screen.
#include <string>
#include <vector>

#include "processing/material_entry_boxes.h"
#include "processing/material_entry_validation.h"
#include "store/material_item.h"
#include "store/open_job.h"
#include "store/price_units.h"

namespace kv {

// Whether the form shows the line's values, or empty boxes with only the
// mark, quantity, sequence and the defaults' grade (a new line of a type).
bool EntryFormShowsValuesOf(const TMaterialItem& item, TEnterEditImportMode usageMode);

// The texts and choices of every box for the line. Boxes the line's type
// does not show stay empty, lists without a choice have Index -1.
TMaterialEntryTexts MaterialEntryTextsOfItem(const TMaterialItem& item, bool inchesOnly, bool metric,
                                             const TPriceUnitArray& priceUnits, bool showValues);

// What the checks need of the open job for a line prepared in the form: the
// job's settings, scheme and shipped marks (the context points into the job,
// which must outlive it) and the line's own mark and price unit.
TMaterialEntryContext MaterialEntryContextOf(const OpenJob& job, TEnterEditImportMode usageMode,
                                             const TMaterialItem& preparedItem);

// The checks of OK on a line as the form would prepare it, without the form:
// what an automatic run of the form decides for that line.
TMaterialEntryResult CheckLineAsEntered(const OpenJob& job, TEnterEditImportMode usageMode,
                                        const TMaterialItem& item);

}  // namespace kv
