#include "shared/pending_messages.h"

#include <mutex>
#include <thread>

namespace kv {
namespace {

std::mutex handlerMutex;

struct InstalledHandler {
  std::function<void()> handler;
  std::thread::id thread;  // the GUI thread that installed it
};

InstalledHandler& Installed() {
  static InstalledHandler installed;
  return installed;
}

}  // namespace

void ProcessPendingMessages() {
  std::function<void()> handler;
  {
    std::lock_guard lock(handlerMutex);
    // A pool thread (the background copy) must never run the GUI's events.
    if (Installed().thread != std::this_thread::get_id()) return;
    handler = Installed().handler;
  }
  if (handler) handler();
}

void SetPendingMessagesHandler(std::function<void()> handler) {
  std::lock_guard lock(handlerMutex);
  Installed().handler = std::move(handler);
  Installed().thread = std::this_thread::get_id();
}

}  // namespace kv
