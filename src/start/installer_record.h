#pragma once
// Who installed a system, for the removal to tell the installer from the
// other members of the shop's group where the file system cannot: an SMB
// share reached through smbnetfs or a CIFS mount, or another FUSE client,
// shows the owner and the mode its client makes up (smbnetfs shows every
// file as its own user's), and the server may make every file writable by
// the group; so neither the owner of Ver.Txt nor whether it may be written
// names the installer there.
//
// A full installation keeps two halves of one random key: the record
// Installer.Txt at the system folder's root, CRLF lines "User=<login name>"
// and "Key=<32 lower-case hex digits>", which every member may read, and a
// file named by the key in the installer's own private folder
// <config>/Morvane/Installations (mode 0700), which holds the system folder
// the key was made for, as the installation named it once the system stood
// there (CRLF ended). The installer is whoever holds the key the record
// names. The system folder is the group's, so any member may change the
// record; that makes nobody the installer, since the key files lie in each
// user's own private folder, which only that user's full installations write
// (and each writes a new record too). A key counts only in a folder that the
// private folder's rule accepts (platform/private_folder.h) and as a file of
// the user's own: one in a folder another user may change, or reached
// through one, is no key. A member who edited the record only keeps the
// installer from being known: the installer then installs once more, which
// records the installer anew. A member who copies the installer's key into a
// private folder of its own by hand can do nothing there that the group's
// rights on the system folder do not let it do anyway.
//
// A copy of the system (cp -a, a whole-system backup restored elsewhere)
// carries the record and so the key's name, and so does a record a member
// filled with another system's key: every client of a share reads the
// record the same, and no file of the folder tells it from its copy. So the
// key goes with a removal only once the folder its file names holds no
// record of it any more: the removal of the system itself takes it, whatever
// path the share is mounted at by then; that of a copy, or of a system whose
// record names another system's key, leaves it to that system. The
// installer's removal takes with it every other key of the installer's whose
// file names the folder it removed (one a member's edit of the record left
// without a record naming it). Where the
// folder the key names is gone from this computer's view (renamed, or the
// share mounted elsewhere), the removal of a system whose record names the
// key takes it. An installation keeps the key of the record there only when
// its file names that very folder, or another key of this user's whose file
// names the folder, and makes a new one otherwise.
//
// The key lies in the private folder of the computer the installation ran
// on: a user whose home differs from computer to computer is known as the
// installer on that one only. Releases before this one kept no record.
#include <optional>
#include <string>
#include <vector>

#include "files/opened_folder.h"

namespace kv {

inline constexpr const char* kInstallerRecordFileName = "Installer.Txt";

struct TInstallerRecord {
  std::string User;
  // Empty when the record holds no well-formed key (damaged or edited):
  // nobody holds it then.
  std::string Key;
};

// The record of the system folder; none when there is no such file. Raises
// KvError naming the file when it cannot be looked at or read.
std::optional<TInstallerRecord> ReadInstallerRecord(const std::string& systemFolder);
// The same through the system folder as a run opened it: the record's name
// is looked up in that folder and a link there is never followed (a record
// with no user and no key, as anything but a plain file is).
std::optional<TInstallerRecord> ReadInstallerRecordIn(const OpenedFolder& system);

// The folder of this user's keys; empty when no home is known.
std::string InstallerKeyFolder();
// The file of this user's that holds key, when there is one: a plain file
// of the user's own in the folder of keys, which the private folder's rule
// accepts; empty when the user holds no such key (or the key is empty).
// Raises KvError naming the file when it cannot be looked at.
std::string HeldInstallerKeyFile(const std::string& key);

// Whether the system a held key file was made for still stands where the
// file names it: the folder there holds a record naming that key. Raises
// KvError naming the file when the key file, or the record of the folder it
// names, cannot be read.
bool SystemOfInstallerKeyStands(const std::string& keyFile);

// The name a key gives the system folder: absolute (a relative name is read
// from the current folder), without a trailing "/". Raises KvError when the
// current folder cannot be read.
std::string InstallerKeyName(const std::string& systemFolder);

// Every key file of this user's (HeldInstallerKeyFile) whose file names the
// system folder, by its name or as the same folder; none when the folder of
// keys is not a private one. Raises KvError naming the file when the folder
// of keys or a key file cannot be read.
std::vector<std::string> HeldInstallerKeyFilesNaming(const std::string& systemFolder);

struct TInstallerKey {
  std::string Key;
  bool Made = false;  // made now, not kept from before
};

// The key this user keeps for the system folder (which need not exist yet):
// the key of the record there when its file names that very folder, else
// another of this user's keys whose file names it (left by an installation
// broken off before it wrote its record, or by a record a member edited),
// else a new one, kept in the private folder with the folder's
// InstallerKeyName. Raises KvError when the key cannot be kept.
TInstallerKey KeepInstallerKeyFor(const std::string& systemFolder);

// Writes the record naming the effective user and key into the folder the
// system stands in now (which may be the folder it is built in before it
// takes its name), writable by its writer only: only a full installation
// writes it, and every installation writes it anew. Raises KvError when it
// cannot be written, or its mode set where the file system keeps modes.
void WriteInstallerRecord(const std::string& folderNow, const std::string& key);

// Removes this user's key file of that key, when there is one; nothing is
// raised.
void ForgetInstallerKey(const std::string& key);

// Records the effective user as the installer of the system folder, the
// name the system stands under for good: KeepInstallerKeyFor, then the
// record. Where the key cannot be kept (no private folder, a full disk), no
// record is left (an old one named someone else), so the removal knows the
// installer as it knows that of an earlier release, no new key is left
// either, and KvError says why. Raises KvError too when the record cannot
// be written or removed.
void RecordInstallerOfSystem(const std::string& systemFolder);
// The same into the system folder as an installation opened it: the record
// is written there under a new name of its own and renamed over its name,
// so a link a member puts at the name or in place of the folder turns no
// write outward; a folder no longer at its name raises KvFolderMovedError
// and nothing is written.
void RecordInstallerOfSystem(const OpenedFolder& system);

}  // namespace kv
