// Hands the removal of the system folder named by its one argument to the
// second stage as the first stage does on Yes (uninstall/first_stage.h):
// copies the system's Dravik.Exe into the user's private temporary folder,
// starts the copy and waits for it. Prints the copy's path, then the second
// stage's exit code; messages go to standard error.
#include <cstdio>
#include <string>

#include "platform/posix_process.h"
#include "start/shared_startup.h"
#include "uninstall/first_stage.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: kv_hand_over_removal <system folder>\n");
    return 2;
  }
  kv::InitializeSharedUtilities();
  const std::string system = argv[1];
  const std::string copy = kv::CopySecondStageToTemporaryFolder(system);
  std::printf("%s\n", copy.c_str());
  if (copy.empty()) return 3;
  kv::posix::ChildProcess secondStage;
  if (const int error = kv::StartSecondStage(copy, system, secondStage); error != 0) {
    std::fprintf(stderr, "%s\n", kv::SecondStageNotStartedMessage(copy, error).c_str());
    return 4;
  }
  if (!secondStage.WaitForExit(60000)) return 5;
  std::printf("%d\n", secondStage.ExitCode());
  return 0;
}
