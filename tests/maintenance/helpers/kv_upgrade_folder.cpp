// Upgrades one folder in a process of its own, for the crash tests of the
// folder upgrade:
//   kv_upgrade_folder ROOT FOLDER VERSION KILLAT [two-step]
// ends the process at once (as a crash would) at its call number KILLAT,
// counted from 0: a number alone counts renames, "write:N", "open:N",
// "mkdir:N", "unlink:N" or "step:N" (a rename without flags between its
// claim of the new name and its move) count those calls. Prints "done" when the upgrade
// has fewer such calls. With two-step the file system refuses every rename
// flag, as the NFS client does, so the swap takes two renames.
//   kv_upgrade_folder ROOT FOLDER VERSION wait NAME COUNT DIR
// hands over to another user just before its open number COUNT of a path
// or name that ends in NAME (hand_over_at_open.h), and tells on its errors
// how many such opens it made ("opens N").
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <map>
#include <memory>
#include <string>

#include "maintenance/folder_upgrade_swap.h"
#include "maintenance/helpers/hand_over_at_open.h"
#include "platform/posix_io.h"

int main(int argc, char** argv) {
  using kv::posix::Call;
  kv::posix::FaultInjector injector;
  const bool handsOver = argc == 8 && std::string(argv[4]) == "wait";
  std::shared_ptr<const int> opens;
  if (handsOver) opens = kv::test::HandOverAtOpen(injector, argv[5], std::atoi(argv[6]), argv[7]);
  // Told however the upgrade ends.
  const auto tellOpens = [&opens] {
    if (opens) std::cerr << "opens " << *opens << std::endl;
  };
  if (argc != 5 && argc != 6 && !handsOver) return 2;
  const std::map<std::string, Call> calls = {{"rename", Call::Rename}, {"write", Call::Write},
                                             {"open", Call::Open},     {"mkdir", Call::MakeDirectory},
                                             {"unlink", Call::Unlink}, {"step", Call::RenameStep}};
  std::string killAt = handsOver ? "-1" : argv[4];
  Call call = Call::Rename;
  if (const auto colon = killAt.find(':'); colon != std::string::npos) {
    const auto named = calls.find(killAt.substr(0, colon));
    if (named == calls.end()) return 2;
    call = named->second;
    killAt = killAt.substr(colon + 1);
  }
  if (!handsOver)
    injector.Before(
        call, [] { ::kill(::getpid(), SIGKILL); }, std::atoi(killAt.c_str()));
  if (argc == 6 && std::string(argv[5]) == "two-step") injector.Fail(Call::RenameWithFlags, EINVAL, 1 << 30);
  try {
    kv::UpgradeFolder(std::atoi(argv[3]), argv[1], std::atoi(argv[2]), "Shop");
  } catch (const std::exception& e) {
    tellOpens();
    std::cout << "failed: " << e.what() << std::endl;
    return 1;
  }
  tellOpens();
  std::cout << "done" << std::endl;
  return 0;
}
