// Stands in for the main program (or the second uninstaller stage) in the
// launcher's and the uninstaller's tests. Told by the environment:
//   KV_STANDIN_RECORD   a file that gets the working folder and then each
//                       argument, every one followed by a NUL byte;
//   KV_STANDIN_MODE     "signal": first create the mutex named by the first
//                       argument, with the main program's retries (a test
//                       that polls the name holds it for a moment), but
//                       pausing a few milliseconds instead of seconds;
//                       "exit:N": end at once with exit code N;
//                       otherwise: record only;
//   KV_STANDIN_SELF     a file that gets the size of the program file that
//                       runs, which tells the stand-in from a copy of it
//                       with bytes added (another user's program);
//   KV_STANDIN_RELEASE  (signal and record-only modes) a file whose
//                       appearance ends the program; without it, it ends
//                       at once. The wait is bounded, so a broken test
//                       cannot leave it behind for long.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "files/retry_policy.h"
#include "hold/program_mutex.h"

namespace {

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

bool Record(const std::string& file, int argc, char** argv) {
  // Written whole under another name first: a test that sees the file sees
  // all of it.
  const std::string partial = file + ".partial";
  std::FILE* out = std::fopen(partial.c_str(), "wb");
  if (!out) return false;
  char folder[4096];
  const std::string cwd = getcwd(folder, sizeof folder) ? folder : "";
  std::fwrite(cwd.c_str(), 1, cwd.size() + 1, out);
  for (int k = 1; k < argc; ++k) std::fwrite(argv[k], 1, std::strlen(argv[k]) + 1, out);
  std::fclose(out);
  return std::rename(partial.c_str(), file.c_str()) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = Environment("KV_STANDIN_MODE");
  kv::RetryPolicy policy = kv::RetryPolicy::Defaults();
  policy.sleep = [](int) {
    const timespec pause{0, 5'000'000};
    nanosleep(&pause, nullptr);
  };
  kv::ScopedRetryPolicy shortPauses(policy);
  kv::NamedProgramMutex mutex;
  if (mode == "signal" && (argc < 2 || !mutex.CreateWithRetries(argv[1]))) return 5;
  const std::string record = Environment("KV_STANDIN_RECORD");
  if (!record.empty() && !Record(record, argc, argv)) return 4;
  if (const std::string self = Environment("KV_STANDIN_SELF"); !self.empty()) {
    struct stat running {};
    if (stat("/proc/self/exe", &running) != 0) return 4;
    // Whole under another name first, as the record.
    const std::string partial = self + ".partial";
    std::FILE* out = std::fopen(partial.c_str(), "wb");
    if (!out) return 4;
    std::fprintf(out, "%lld", static_cast<long long>(running.st_size));
    std::fclose(out);
    if (std::rename(partial.c_str(), self.c_str()) != 0) return 4;
  }
  if (mode.rfind("exit:", 0) == 0) return std::atoi(mode.c_str() + 5);
  const std::string release = Environment("KV_STANDIN_RELEASE");
  for (int tries = 0; !release.empty() && access(release.c_str(), F_OK) != 0; ++tries) {
    if (tries > 20000) return 3;
    const timespec pause{0, 1'000'000};
    nanosleep(&pause, nullptr);
  }
  return 0;
}
