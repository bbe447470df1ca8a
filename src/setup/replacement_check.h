#pragma once
// Whether setup may replace what it will install over an existing system,
// found out before anything is changed. A full installation replaces the
// programs, the version file and the files of its archives, deletes the
// programs of older releases at the system folder's root, and leaves the
// programs writable by the user who installs only. Over a system another
// user installed (another member of the shop's group) that cannot be done:
// the program folders and their programs are that user's, and a member's
// installation would stop half-way with programs of two owners. So every
// existing item of the programs must be the installing user's (root may
// replace anything), and every file the installation writes into or deletes
// must let it. Where a FUSE client shows owners that cannot be trusted, the
// kernel's answer on writing alone decides, and no owner is named.
#include <string>
#include <vector>

namespace kv {

struct TItemNotReplaceable {
  std::string Path;
  std::string Owner;   // the user name; empty where it cannot be known
  std::string Reason;  // "not yours", or the system's text for the refusal
  bool operator==(const TItemNotReplaceable&) const = default;
};

// The items of the system folder target that an installation from the media
// in source may not replace; empty when it may go on. Archives of the media
// that cannot be read are passed over (the extraction reports them). A look
// that fails names the item with its reason.
std::vector<TItemNotReplaceable> ItemsSetupMayNotReplace(const std::string& source,
                                                         const std::string& target);

// The refusal: the items, their owners, and what to do. recordedInstaller is
// the user the system's installer record names (empty without one): only
// that user is asked to run setup; the owner of anything else in the way is
// asked to remove it.
std::string NotReplaceableText(const std::string& target, const std::vector<TItemNotReplaceable>& items,
                               const std::string& recordedInstaller);

}  // namespace kv
