// Stands in for the setup program started as a probe: the probe of a folder,
// or, for the folder "hang", a child that never answers (a dead mount).
#include <unistd.h>

#include <cstring>
#include <iostream>

#include "setup/system_version_probe.h"

int main(int argc, char** argv) {
  if (argc != 3 || std::strcmp(argv[1], kv::kProbeSystemVersionArgument) != 0) return 2;
  if (std::strcmp(argv[2], "hang") == 0) {
    for (;;) pause();
  }
  return kv::RunSystemVersionProbe(argv[2], std::cout);
}
