/*
 * Calls ReadSystemVersion only to see whether it throws: the version is dropped, and a KvError's
 * message is set into the text for the user. Any other exception passes on to the caller.
 */
#include "setup/unreadable_system.h"

#include "files/system_folder.h"
#include "shared/blank_line.h"
#include "shared/kv_error.h"

namespace kv {

std::string UnreadableSystemText(const std::string& target) {
  try {
    ReadSystemVersion(target);
    return {};
  } catch (const KvError& error) {
    return "Setup cannot read the version of the system in " + target + ":" + kBlankLine + error.Message() +
           kBlankLine +
           "Nothing has been changed.  Setup installs over a system only once it knows the system's "
           "version, so that it never takes a system for an empty place.  Have that file made readable to "
           "you, or put right, and run setup again.";
  }
}

}  // namespace kv
