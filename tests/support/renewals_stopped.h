#pragma once
// A hold whose renewals stop reaching its place, as for a computer that
// slept past its lease or lost its connection to the share: this process's
// keeper stops renewing every lease in the claim, so that the hold's last
// renewal is past its deadline at its next fenced step.
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "hold/lease_keeper.h"

namespace kv::test {

// How many leases of the claim the keeper renews no more.
inline int StopRenewingLeasesIn(const std::string& claim) {
  int stopped = 0;
  for (const auto& entry : std::filesystem::directory_iterator(claim)) {
    if (!entry.path().filename().string().starts_with("H.")) continue;
    struct stat lease {};
    if (::stat(entry.path().c_str(), &lease) != 0) continue;
    LeaseKeeper::OfThisProcess().Forget(
        {static_cast<std::uint64_t>(lease.st_dev), static_cast<std::uint64_t>(lease.st_ino)});
    ++stopped;
  }
  return stopped;
}

}  // namespace kv::test
