/*
 * Holds the session's shared variables and the functions that test or reset them as a group.
 * Saving is tracked by a count and a time: MarkJobSaved clears one and stamps the other, and
 * AutoSaveIsDue weighs both.
 */
#include "main/open_job_session.h"


namespace kv {
namespace {

constexpr int kAutoSaveChangeCount = 50;
constexpr std::int32_t kAutoSaveSeconds = 900;

}  // namespace

int UnsavedChangeCount = 0;
TDateTime LastSaveTime;
bool CutInProgress = false;
bool CopyInProgress = false;
bool PasteInProgress = false;
bool InsertInProgress = false;
bool EditInProgress = false;
bool DeleteInProgress = false;
bool WriteInProgress = false;
bool PreviousEntryAvailable = false;
int ClipboardItemCount = 0;
bool ClipboardHoldsCutItems = false;
OpenJobSettings OpenJob;

bool TypeIsWritten(TTypesToWrite typesToWrite, int materialType) {
  switch (typesToWrite) {
    case TTypesToWrite::AllTypes: return true;
    case TTypesToWrite::OnlyPlates: return materialType == kTypePlate;
    case TTypesToWrite::OnlyBars: return materialType == kTypeBar;
    case TTypesToWrite::OnlyPlatesAndBars: return materialType == kTypePlate || materialType == kTypeBar;
    case TTypesToWrite::OnlyTSAndSquareRectHSS:
      return materialType == kTypeTube || materialType == kTypeRectHSS;
  }
  // Reached only by a value outside the enumerators, for which no type counts as written.
  return false;
}

void MarkJobSaved() {
  UnsavedChangeCount = 0;
  LastSaveTime = Now();
}

bool AnyItemOperationInProgress() {
  return CutInProgress || CopyInProgress || PasteInProgress || InsertInProgress || EditInProgress ||
         DeleteInProgress || WriteInProgress;
}

bool AutoSaveIsDue() {
  if (UnsavedChangeCount >= kAutoSaveChangeCount) return true;
  // Without changes the elapsed time is ignored, so an idle job does not become due.
  if (UnsavedChangeCount <= 0) return false;
  // With one change, 900 seconds is not yet due; 901 is.
  return ElapsedSecondsSince(LastSaveTime) > kAutoSaveSeconds;
}

void ResetOpenJobSession() {
  UnsavedChangeCount = 0;
  // Counting starts at the reset, so time before it does not hasten the next auto-save.
  LastSaveTime = Now();
  CutInProgress = CopyInProgress = PasteInProgress = InsertInProgress = EditInProgress = DeleteInProgress =
      WriteInProgress = false;
  PreviousEntryAvailable = false;
  ClipboardItemCount = 0;
  ClipboardHoldsCutItems = false;
  OpenJob = OpenJobSettings{};
}

}  // namespace kv
