// Stands in for the setup program started as a probe: the probe of a folder
// or the listing of a mount's share folders, or, for the folder "hang", a
// child that never answers (a dead mount).
#include <unistd.h>

#include <cstring>
#include <iostream>
#include <string>

#include "setup/system_version_probe.h"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const bool probe = std::strcmp(argv[1], kv::kProbeSystemVersionArgument) == 0;
  if (!probe && std::strcmp(argv[1], kv::kListShareFoldersArgument) != 0) return 2;
  const std::string folder = argv[2];
  if (folder == "hang" || folder.ends_with("/hang") || folder.ends_with("/hang/Morvane")) {
    for (;;) pause();
  }
  return probe ? kv::RunSystemVersionProbe(folder, std::cout) : kv::RunShareFolderListing(folder, std::cout);
}
