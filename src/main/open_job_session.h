#pragma once
// The state that lives beside the main window for the whole run: how much
// of the open job is unsaved and since when, which item operation is
// running, and the open job's settings that entry and display need.
#include <cstdint>
#include <string>

#include "store/price_units.h"
#include "shared/date_time.h"
#include "store/store_types.h"

namespace kv {

// Which item files WriteJob rewrites; the entry-order and type-presence
// files are rewritten whatever the choice.
enum class TTypesToWrite { AllTypes, OnlyPlates, OnlyBars, OnlyPlatesAndBars, OnlyTSAndSquareRectHSS };
bool TypeIsWritten(TTypesToWrite typesToWrite, int materialType);

// Changes to the lines in memory since they were last read or written.
extern int UnsavedChangeCount;
// When the lines were last read or written.
extern TDateTime LastSaveTime;
void MarkJobSaved();

extern bool CutInProgress;
extern bool CopyInProgress;
extern bool PasteInProgress;
extern bool InsertInProgress;
extern bool EditInProgress;
extern bool DeleteInProgress;
extern bool WriteInProgress;
bool AnyItemOperationInProgress();

extern bool PreviousEntryAvailable;
extern int ClipboardItemCount;
extern bool ClipboardHoldsCutItems;

// Auto-save after a line entered through the visible entry form: 50 or
// more unsaved changes, or any when more than 900 seconds have passed since
// the last save.
bool AutoSaveIsDue();

// The open job's settings, read when the job is opened.
struct OpenJobSettings {
  TTypesPresent typesPresentAtLastWrite{};
  char dimensionSystem = 'E';
  bool metric = false;
  bool inchesOnly = false;
  sequence_type defaultSequence = ToFixedChars<kSequenceWidth>("");
  TDefaultGradePrefixList defaultGradePrefixes{};
  TDefaultGradeList defaultGrades{};
  TDefaultGradeSuffixList defaultGradeSuffixes{};
  TPriceUnitArray priceUnits{};
};
extern OpenJobSettings OpenJob;

// Back to the state of a program that has just started.
void ResetOpenJobSession();

}  // namespace kv
