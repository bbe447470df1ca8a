#pragma once
// Starts the background copy of program files (start/background_copy.h) on
// the application's thread pool.
namespace kv {

// Starts the copy and returns at once.
void BackgroundCopyProgramFilesFromNetworkToTempLocal();

// What the main window calls after a job has been opened: when the launcher
// asked for the copy and it has not been started yet in this run, clears the
// request and starts it. True when it started the copy.
bool StartBackgroundCopyIfRequested();

}  // namespace kv
