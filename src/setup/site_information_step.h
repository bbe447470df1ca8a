#pragma once
// The installation's site-information step: the shop's name, address and
// numbers typed in the install dialog become the new system's SiteInfo.Txt.
// A system that has the file already keeps it as it is (a reinstallation
// or an upgrade must not overwrite what the shop entered); the main
// program's File > Site Information changes it later.
#include <string>

#include "store/store_types.h"

namespace kv {

// Writes target's site information when it has none and something was
// typed; true when the file was written. A failed write is reported and
// the installation goes on: the program starts without it.
bool WriteSiteInformationOfNewSystem(const std::string& target, const TOruSystemInfo& typed);

}  // namespace kv
