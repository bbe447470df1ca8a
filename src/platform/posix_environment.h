#pragma once
// Who and where the program runs: the user, the home folder, the kernel.
#include <string>
#include <vector>

namespace kv::posix {

// The effective user's name and home folder from the password database;
// false when the user has no entry.
bool ReadEffectiveUser(std::string& name, std::string& home);
bool EffectiveUserIsRoot();
unsigned EffectiveUserId();
// The name of the user with that id in the password database; empty when
// there is none.
std::string UserNameOfId(unsigned userId);
// The id of the user of that name in the password database (found false
// when there is none). Returns 0, or the errno of a lookup that failed.
int ReadUserIdOfName(const std::string& name, bool& found, unsigned& userId);
// The name and primary group of the user with that id; false when there is
// no entry.
bool ReadUserNameAndGroup(unsigned userId, std::string& name, unsigned& groupId);
// The name and the listed members of the group with that id in the group
// database; false when there is no entry.
bool ReadGroupOfId(unsigned groupId, std::string& name, std::vector<std::string>& members);
// The users whose primary group is the group with that id (the group
// database lists only the others); false when the password database could
// not be read through.
bool ReadUsersOfPrimaryGroup(unsigned groupId, std::vector<std::string>& names);

struct KernelRelease {
  std::string system;   // "Linux"
  std::string release;  // "6.1.0-18-amd64"
  std::string version;  // "#1 SMP PREEMPT_DYNAMIC Debian 6.1.76-1 (2024-02-01)"
  std::string machine;  // "x86_64"
};
bool ReadKernelRelease(KernelRelease& release);

// An environment variable; empty when unset.
std::string EnvironmentValue(const char* name);

// Makes the folder and its missing parents (mode 0700 for new levels); true
// when path is a folder afterwards.
bool EnsureFolder(const std::string& path);

// The process's current folder, absolute. Returns 0 or the errno of the
// failure.
int CurrentFolder(std::string& path);

}  // namespace kv::posix
