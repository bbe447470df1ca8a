#pragma once
// Drives and the folder write test. The program folder, the data folder and
// the local folder for program copies may lie on a network share where the
// user's rights are incomplete, so the system proves that it can create,
// delete and open files there, and says which of those failed.
// A "drive" here is a path: the file system it lies on.
#include <string>

namespace kv {

// True when the path lies on a network file system.
bool DriveIsRemote(const std::string& path);

// Creates and deletes a subfolder and a file in it, opens an existing file
// there, and with testTopLevel does the same in the folder itself. True when
// no step failed. With showMessage, a failure beeps and shows the summary.
// Nothing is left behind unless a delete failed. Executable files, shared
// libraries and anything but plain files are never opened.
bool TestFolderWriteAccess(const std::string& folder, bool testTopLevel, bool showMessage);

// True when the path is absolute, lies on a local file system and passes
// the write test (no message).
bool PathIsLocalAndWritable(const std::string& path);

// Eight upper-case hexadecimal digits (asHex) or the decimal number naming
// the volume: for the system's root "/" the machine (a 32-bit FNV-1a digest
// of an application prefix and the machine identity, so the identity itself
// is never revealed; the file system's identifier when there is none), for
// any other path its file system's identifier folded to 32 bits.
// "00000000" (or "0") when the path cannot be examined.
std::string VolumeSerialOfDrive(const std::string& path, bool asHex = true);

}  // namespace kv
