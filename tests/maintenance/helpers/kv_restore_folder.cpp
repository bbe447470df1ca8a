// Restores one folder from an archive of the current version in a process of
// its own, for the crash test of the restore:
//   kv_restore_folder ARCHIVE ROOT FOLDER CALL KILLAT [no-flags]
// ends the process at once (as a crash would) just before its call number
// KILLAT (counted from 0) of the kind CALL (rename, mkdir, rmdir, unlink,
// open, or step: a rename without flags between its claim of the new name
// and its move); prints "done" followed by the number of calls of each kind when the
// restore makes fewer of that kind (KILLAT -1 only counts). With no-flags the
// file system refuses every rename flag, as the NFS client does.
//   kv_restore_folder ARCHIVE ROOT FOLDER wait NAME COUNT DIR
// hands over to another user just before its open number COUNT of a path
// or name that ends in NAME (hand_over_at_open.h); prints "failed: " and the
// restore's message when it did not end done, and on its errors how many
// such opens it made ("opens N").
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <map>
#include <string>

#include "hold/hold_timing.h"
#include "maintenance/folder_restore.h"
#include "maintenance/helpers/hand_over_at_open.h"
#include "platform/posix_io.h"
#include "support/short_hold_timing.h"

int main(int argc, char** argv) {
  using kv::posix::Call;
  // The test's short leases, so that the claims of a run it kills run out within it.
  const kv::ScopedHoldTiming timing(kv::test::HoldTimingOfTest());
  if (argc == 8 && std::string(argv[4]) == "wait") {
    kv::posix::FaultInjector injector;
    const std::string name = argv[5];
    const int at = std::atoi(argv[6]);
    const std::string dir = argv[7];
    const auto opens = kv::test::HandOverAtOpen(injector, name, at, dir);
    const kv::RestoreOutcome outcome =
        kv::RestoreFolderFromArchive(argv[1], kv::kCurrentDataVersion, argv[2], std::atoi(argv[3]), "Shop");
    std::cerr << "opens " << *opens << std::endl;
    std::cout << (outcome.Result == kv::RestoreResult::Done ? "done" : "failed: " + outcome.Details)
              << std::endl;
    return outcome.Result == kv::RestoreResult::Done ? 0 : 1;
  }
  if (argc != 6 && argc != 7) return 2;
  const std::map<std::string, Call> kinds = {
      {"rename", Call::Rename}, {"mkdir", Call::MakeDirectory}, {"rmdir", Call::RemoveDirectory},
      {"unlink", Call::Unlink}, {"open", Call::Open},           {"step", Call::RenameStep}};
  const auto kind = kinds.find(argv[4]);
  if (kind == kinds.end()) return 2;
  kv::posix::FaultInjector injector;
  if (argc == 7 && std::string(argv[6]) == "no-flags")
    injector.Fail(kv::posix::Call::RenameWithFlags, EINVAL, 1 << 30);
  const int killAt = std::atoi(argv[5]);
  if (killAt >= 0)
    injector.Before(
        kind->second, [] { ::kill(::getpid(), SIGKILL); }, killAt);
  const kv::RestoreOutcome outcome =
      kv::RestoreFolderFromArchive(argv[1], kv::kCurrentDataVersion, argv[2], std::atoi(argv[3]), "Shop");
  if (outcome.Result != kv::RestoreResult::Done) {
    std::cout << "failed: " << outcome.Details << std::endl;
    return 1;
  }
  std::cout << "done";
  for (const auto& [name, call] : kinds) std::cout << " " << name << " " << injector.Calls(call);
  std::cout << std::endl;
  return 0;
}
