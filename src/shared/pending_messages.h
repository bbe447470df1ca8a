#pragma once
// Long loops of the core (deleting many files, say) keep the window alive by
// calling ProcessPendingMessages now and then. The core knows no GUI: the
// program installs a handler that runs the GUI's pending events; without one
// (tests, pool threads, the command line) the call does nothing.
#include <functional>

namespace kv {

void ProcessPendingMessages();
// Installed once by the GUI thread at start; it runs only when called on
// that thread. An empty function removes it.
void SetPendingMessagesHandler(std::function<void()> handler);

}  // namespace kv
