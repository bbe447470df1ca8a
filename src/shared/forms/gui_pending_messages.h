#pragma once
namespace kv {

// Lets the core's long loops (ProcessPendingMessages) run the GUI's pending
// events; on any thread but the GUI thread the call does nothing, so the
// same routines can run on a pool task.
void InstallGuiPendingMessagesHandler();

}  // namespace kv
