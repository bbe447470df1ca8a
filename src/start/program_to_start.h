#pragma once
// A program that lies where other users may write (the system folder of a
// shop's group, whose members replace the shared files at its root by
// renaming) is started only when it is safe to: it and every folder on its
// way below that folder must be of a user it may run as (root, or whoever
// installed the system), and no other user may change them, so that a
// member who renames a program or its folder away and puts one of their own
// at the name gets nothing started as another user. Each folder on the way
// and the program are opened with no link followed, each through the
// descriptor of the folder before, and judged by what was opened: what is
// then started (or copied) is the very file judged, through its descriptor,
// whatever the names name by then.
//
// Where the file system does not show the owners and modes its files have
// (a share's client: smbnetfs, bindfs, a CIFS mount), they cannot be judged:
// there the programs stay as writable as the share's settings make them
// (setup says so at the end of the installation), and they are started all
// the same, still through what was opened.
#include <string>
#include <vector>

#include "files/opened_folder.h"

namespace kv {

// The users whose programs may be started from a folder.
struct TProgramOwners {
  std::vector<unsigned> Users;  // root among them
  // Who they are, for the user: "root or alice, who installed the system".
  std::string Named;
  // Whether other users may reach what lies below the folder at all: not in
  // the user's own private folder, which no other user may pass through,
  // where a folder or a program the group may write (a umask of 002) is out
  // of their reach all the same.
  bool OthersMayReach = true;
  bool Allows(unsigned user) const;
};

// Of the system folder as opened: root, and the system's installer as no
// member can forge it: this user where this user holds the key its
// installer record names (start/installer_record.h), else the owner of the
// system folder itself. The user a record names, and the owner of Ver.Txt,
// count for nothing: any member of the group may write a record naming
// themself, or replace either file by one of their own. A record, a key or
// the folder that cannot be looked at raises KvError naming the file.
TProgramOwners SystemProgramOwners(const OpenedFolder& system);

// Of the user's own private folder (the local copies of the main programs):
// root and the user; no other user reaches them there.
TProgramOwners OwnProgramOwners();

// A program opened and judged; closed when it goes.
class TProgramToStart {
 public:
  TProgramToStart() = default;
  ~TProgramToStart();
  TProgramToStart(TProgramToStart&& other) noexcept;
  TProgramToStart& operator=(TProgramToStart&& other) noexcept;
  TProgramToStart(const TProgramToStart&) = delete;
  TProgramToStart& operator=(const TProgramToStart&) = delete;

  // Judged safe to start: Descriptor() is the program.
  bool Safe() const { return fd_ >= 0; }
  int Descriptor() const { return fd_; }
  const std::string& Path() const { return path_; }
  // Why it is not started when it was judged unsafe, for the user (naming
  // the file or folder and its owner); empty when it is safe, and when it
  // could not be judged (nothing there, a look that failed: Error() says
  // why).
  const std::string& Refusal() const { return refusal_; }
  // 0 when it is safe; EPERM for an item of another user or that others may
  // change, ELOOP for a link or anything but a plain file (or a folder on the
  // way), ENOEXEC for a script (a file that begins with "#!"), which cannot
  // start as the very file judged; else the errno of the open or the look
  // that failed (ENOENT: no such program).
  int Error() const { return error_; }

 private:
  friend TProgramToStart OpenProgramToStart(const OpenedFolder&, const std::string&, const TProgramOwners&,
                                            bool);
  int fd_ = -1;
  std::string path_;
  std::string refusal_;
  int error_ = 0;
};

// Opens the program at relativePath ("Oru64/Oru64.Exe", "Dravik.Exe")
// beneath the folder base and judges it and each folder on the way against
// owners: a folder must be a folder of one of them that no other user may
// write (a sticky one aside, where nobody may rename or delete what is
// another's), the program a plain file of one of them that no other user may
// write, and, where it is opened to start rather than to read, no script. forReading opens the program to
// read (to copy it) rather than only as a place (which an exec needs, and which needs no right to read).
TProgramToStart OpenProgramToStart(const OpenedFolder& base, const std::string& relativePath,
                                   const TProgramOwners& owners, bool forReading);
// The same through the file layer's retry rule: an open or a look that
// failed and can pass is tried again; one that cannot (a program that is
// not there, say), or that lasts, raises KvInOutError with its errno,
// naming the program. A program judged safe or
// refused is returned.
TProgramToStart OpenProgramToStartWithRetries(const OpenedFolder& base, const std::string& relativePath,
                                              const TProgramOwners& owners, bool forReading);

}  // namespace kv
