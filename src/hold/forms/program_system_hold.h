#pragma once
// The hold a running program keeps on its system (system_in_use.h), as the
// launcher and the main program take it when they start: waited for while a
// setup's test or a removal holds the system, and looked at now and then
// while the program runs, so that a hold deleted under it is made again.
#include <memory>
#include <string>

class QObject;

namespace kv {

class SystemInUseLock;

// Takes the program's hold into hold and starts the timer (a child of owner,
// named "tmrSystemHold") that renews it. False, after the message, when a
// setup's test or a removal held the system through every wait: the program
// must not run; a removal, or setup's installation over the system, is told
// as such. A hold that cannot be had for another reason (something at the
// hold's name that is no file it may open) is told, naming what stands there
// and its owner, and the program runs; the timer tries again.
bool HoldSystemWhileRunning(std::unique_ptr<SystemInUseLock>& hold, const std::string& systemFolder,
                            QObject* owner);

}  // namespace kv
