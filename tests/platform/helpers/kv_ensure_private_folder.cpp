// Makes the folder named by its first argument private to the user who runs
// it (platform/private_folder.h), with its missing parents when the second
// argument is "parents", and prints the errno it answers (0 when it holds).
#include <cstdio>
#include <cstring>

#include "platform/private_folder.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: kv_ensure_private_folder <folder> parents|no-parents\n");
    return 2;
  }
  std::printf("%d\n", kv::EnsurePrivateFolder(argv[1], std::strcmp(argv[2], "parents") == 0));
  return 0;
}
