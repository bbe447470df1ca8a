#include "store/open_job.h"

#include "store/material_types.h"

namespace kv {
namespace {

constexpr int kAutoSaveChangeCount = 50;
constexpr std::int32_t kAutoSaveSeconds = 900;

}  // namespace

bool TypeIsWritten(TTypesToWrite typesToWrite, int materialType) {
  switch (typesToWrite) {
    case TTypesToWrite::AllTypes:
      return true;
    case TTypesToWrite::OnlyPlates:
      return materialType == kTypePlate;
    case TTypesToWrite::OnlyBars:
      return materialType == kTypeBar;
    case TTypesToWrite::OnlyPlatesAndBars:
      return materialType == kTypePlate || materialType == kTypeBar;
    case TTypesToWrite::OnlyTSAndSquareRectHSS:
      return materialType == kTypeTube || materialType == kTypeRectHSS;
  }
  return false;
}

void OpenJob::MarkJobSaved() {
  UnsavedChangeCount = 0;
  LastSaveTime = Now();
}

bool OpenJob::AnyItemOperationInProgress() const {
  return CutInProgress || CopyInProgress || PasteInProgress || InsertInProgress || EditInProgress ||
         DeleteInProgress || WriteInProgress;
}

bool OpenJob::AutoSaveIsDue() const {
  if (UnsavedChangeCount >= kAutoSaveChangeCount) return true;
  if (UnsavedChangeCount <= 0) return false;
  return ElapsedSecondsSince(LastSaveTime) > kAutoSaveSeconds;
}

void OpenJob::ResetSession() {
  UnsavedChangeCount = 0;
  LastSaveTime = Now();
  CutInProgress = CopyInProgress = PasteInProgress = InsertInProgress = EditInProgress = DeleteInProgress =
      WriteInProgress = false;
  PreviousEntryAvailable = false;
  PreviousEntryItem = TMaterialItem{};
  ClipboardItems.clear();
  ClipboardItemCount = 0;
  ClipboardHoldsCutItems = false;
  Settings = OpenJobSettings{};
}

}  // namespace kv
