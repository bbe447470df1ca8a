#pragma once
// The access rights the setup program gives an installed system: the
// system folder's group reads and writes the whole tree, and folders pass
// that on to whatever is created in them later (platform/group_access.h),
// so every user of the shop's group can work in the data. The installed
// programs are the exception: only whoever installs may change them, so
// nobody can slip another program in where users start theirs. Nothing is
// ever made writable by all users.
#include <string>

namespace kv {

// The names, directly in the system folder, of the programs and program
// folders that setup installs.
inline constexpr const char* kInstalledProgramNames[] = {"Oru.Exe", "Remove.Exe", "Dravik.Exe",
                                                         "Oru32",   "Oru64",      "Shadow"};

// Sets those rights on the system folder. Returns 0, or the errno of the
// first failure.
int SetSystemFolderPermissions(const std::string& systemFolder);

// The programs' part alone, which every installation ends with: the
// programs it has just placed inherited the group's writes from the system
// folder. Names that are not there are passed over. Returns 0, or the errno
// of the first failure.
int KeepInstalledProgramsOwnerWritable(const std::string& systemFolder);

// "The file permissions of <folder> could not be set: <reason>."
std::string SystemFolderPermissionsFailureText(const std::string& systemFolder, int error);

}  // namespace kv
