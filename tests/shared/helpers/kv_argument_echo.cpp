// Records how it was started, for the launcher tests:
//   kv_argument_echo [--exit N] [--wait-for FILE] OUTPUT ARGUMENT...
// writes its working folder and then each ARGUMENT to OUTPUT, every one
// followed by a NUL byte, and ends with exit code N (default 0). With
// --wait-for it first waits until FILE exists.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

int main(int argc, char** argv) {
  int exitCode = 0;
  int i = 1;
  const char* waitFor = nullptr;
  while (i + 1 < argc && std::strncmp(argv[i], "--", 2) == 0) {
    if (std::strcmp(argv[i], "--exit") == 0) exitCode = std::atoi(argv[i + 1]);
    if (std::strcmp(argv[i], "--wait-for") == 0) waitFor = argv[i + 1];
    i += 2;
  }
  if (i >= argc) return 2;
  if (waitFor) {
    // Bounded, so a broken test cannot leave this program behind for long.
    for (int tries = 0; access(waitFor, F_OK) != 0; ++tries) {
      if (tries > 20000) return 3;
      const timespec pause{0, 1'000'000};
      nanosleep(&pause, nullptr);
    }
  }
  std::FILE* out = std::fopen(argv[i], "wb");
  if (!out) return 4;
  char folder[4096];
  const std::string cwd = getcwd(folder, sizeof folder) ? folder : "";
  std::fwrite(cwd.c_str(), 1, cwd.size() + 1, out);
  for (int k = i + 1; k < argc; ++k) std::fwrite(argv[k], 1, std::strlen(argv[k]) + 1, out);
  std::fclose(out);
  return exitCode;
}
