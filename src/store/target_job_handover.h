#pragma once
// After a command wrote material into another job than the open one (a copy
// of the job, extracted sequences, a buy list), the user is told where it went
// and may make that target job the open job. The open job is in slot 1 of
// its FolderAndJobSlots and the target in slot 2, each holding its lock. The Qt
// side (the prompt itself, the main window's caption, the buy-list notice) is
// in store/forms/target_job_prompts.h.
#include <functional>
#include <string>

#include "store/open_job.h"
#include "store/store_types.h"

namespace kv {

// Modes of the prompt.
constexpr int kTargetJobCopied = 1;
constexpr int kTargetJobExtractedSequences = 2;
constexpr int kTargetJobBuyList = 3;

// The prompt's text for the two jobs; folders are named only when they differ.
std::string TargetJobPromptText(int mode, const TFolderAndJobCombo& openJob,
                                const TFolderAndJobCombo& targetJob);

// The main window's caption while a job is open.
std::string OpenJobCaption(const std::string& jobName);

// The user's No to the prompt for slots 1 and 2: the target's lock is
// released and the open job stays.
void DeclineTargetJob(OpenJob& openJob);

// The user's Yes: the old open job's lock is released, the target becomes
// slot 1 and keeps its lock throughout (it is handed from slot 2 to slot 1
// without being released, so no other user can take the job in between),
// its folder becomes the current directory, setCaption gets the new caption
// and pending window messages are processed. A target whose lock slot 2
// does not hold is locked first; when it cannot be (LockJob has told the
// user), the open job stays open and locked. Slot 2 is free afterwards
// either way. Returns true when the target became the open job.
bool OpenTargetJob(OpenJob& openJob, const std::function<void(const std::string& caption)>& setCaption);

}  // namespace kv
