#pragma once
// What stands at a lock file's name when it is not a file the hold can use:
// told naming it and its owner, so that the user knows whom to ask to take
// it away. A link, a FIFO, a file with bytes, a folder this user may not
// make a lease in, or another member's empty file this user may not open,
// keeps the hold from being had.
#include <string>

namespace kv {

// "a link", "a folder", "a FIFO or another special file", "a file that is
// no lock of Kelvatro's" (one with bytes), or "a file this user may not
// open" (an empty one, as an earlier version's lock file), followed by
// ", owned by " and the owner's name (its number where no name is known);
// "nothing" when the name is free. A look that fails raises, naming the
// path.
std::string WhatStandsAtLockName(const std::string& path);

// What a program tells when it cannot hold its system in use (InUse.Lck):
// what stands at the name and its owner, and what follows from running
// without the hold. A look that fails is told with the look's error.
std::string SystemHoldNotHadText(const std::string& systemFolder);
// The same, given what the take met in its way (the text of the error that
// names it and its owner, SystemInUseLock::InTheWay): where that is the
// claim of setup and the uninstaller (InUseTest.Lck), it is told as it was
// met, and nothing is said against the folder InUse.Lck, which holds every
// running program's mark.
std::string SystemHoldNotHadText(const std::string& systemFolder, const std::string& inTheWay);

}  // namespace kv
