/*
 * Builds the texts that tell a user why a lock name, above all the system's in-use mark, cannot be
 * had. One look at the name gives a status, whose type and size choose the wording and whose owner
 * id gives the person to ask. The longer form first checks whether the setup claim was in the way,
 * and otherwise hands over to the form that looks at the mark itself.
 */
#include "hold/lock_name_junk.h"

#include "files/file_polling.h"
#include "hold/system_in_use.h"
#include "platform/posix_environment.h"
#include "platform/posix_io.h"
#include "shared/kv_error.h"

namespace kv {
namespace {

std::string OwnerName(unsigned id) {
  const std::string name = posix::UserNameOfId(id);
  return name.empty() ? "user " + std::to_string(id) : name;
}

std::string KindOf(const posix::FileStatus& status) {
  switch (status.type) {
    case posix::FileType::Link:
      return "a link";
    case posix::FileType::Directory:
      return "a folder";
    case posix::FileType::Other:
      return "a FIFO or another special file";
    case posix::FileType::Regular:
      // An earlier version's lock file is empty: one with bytes is
      // somebody's file, whatever this user may do with it.
      if (status.size > 0) return "a file that is no lock of Kelvatro's";
      // An empty file leaves the switch and gets the wording after it.
      break;
    case posix::FileType::Missing:
      break;
  }
  return "a file this user may not open";
}

}  // namespace

std::string WhatStandsAtLockName(const std::string& path) {
  const NameLook there = LookUpName(path, false);
  if (there.Absent()) return "nothing";
  return KindOf(there.Status()) + ", owned by " + OwnerName(there.Status().owner);
}

namespace {

constexpr char kWithoutTheMark[] =
    "  While it runs without that mark, the setup program and the uninstaller cannot see that it runs, and "
    "may change or remove the system under it.";

}  // namespace

std::string SystemHoldNotHadText(const std::string& systemFolder, const std::string& inTheWay) {
  const std::string inUse = SystemInUseFilePath(systemFolder);
  // The claim is named beside the mark: /s/InUse.Lck gives /s/InUseTest.Lck. The met text must
  // spell this path the same way to match.
  const std::string testClaim = inUse.substr(0, inUse.rfind('/') + 1) + kSystemInUseTestFileName;
  if (inTheWay.find(testClaim) == std::string::npos) return SystemHoldNotHadText(systemFolder);
  // The + 2 skips the constant's two leading spaces, which part sentences, because here it opens a
  // paragraph.
  return "Kelvatro cannot mark its system in use: " + inTheWay + "\r\n\r\n" +
         std::string(kWithoutTheMark + 2);
}

std::string SystemHoldNotHadText(const std::string& systemFolder) {
  const std::string path = SystemInUseFilePath(systemFolder);
  std::string what;
  try {
    what = WhatStandsAtLockName(path);
  } catch (const KvError& error) {
    // A look that raises KvError becomes wording, and not being "nothing", takes the second cause
    // below.
    what = "not known: " + error.Message();
  }
  const std::string cause = what == "nothing"
                                ? "Kelvatro cannot make the file " + path + " that marks its system in use."
                                : "Kelvatro cannot mark its system in use: where its file " + path +
                                      " belongs stands " + what + ".";
  return cause + kWithoutTheMark +
         "  Ask its owner or the system's administrator to remove what stands there; Kelvatro then makes "
         "the file itself.";
}

}  // namespace kv
