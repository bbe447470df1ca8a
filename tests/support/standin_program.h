#pragma once
// The stand-in for the main program and the second uninstaller stage
// (tests/launcher/helpers/kv_main_standin.cpp): where it is, how to tell it
// what to do, and what it recorded.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/event_loop_wait.h"
#include "support/scoped_environment.h"
#include "support/temp_folder.h"

namespace kv::test {

inline std::string StandInProgramPath() { return std::string(KV_TEST_HELPERS_DIR) + "/kv_main_standin"; }

// Puts a copy of the stand-in at path (a program file of the test's user,
// as an installation places it: a link there is never started), creating
// the folder above.
inline void PlaceStandIn(const std::string& path) {
  const std::string folder = path.substr(0, path.rfind('/'));
  mkdir(folder.c_str(), 0755);
  std::filesystem::copy_file(StandInProgramPath(), path, std::filesystem::copy_options::overwrite_existing);
  chmod(path.c_str(), 0755);
}

// The stand-in's instructions for one test, in the environment its
// children inherit; the release file is made when the object goes, so no
// stand-in outlives its test.
class StandInScript {
 public:
  StandInScript(const TempFolder& folder, const std::string& mode)
      : record_(folder / "standin.record"), release_(folder / "standin.release") {
    environment_.Set("KV_STANDIN_MODE", mode)
        .Set("KV_STANDIN_RECORD", record_)
        .Set("KV_STANDIN_RELEASE", release_);
  }
  ~StandInScript() { Release(); }
  StandInScript(const StandInScript&) = delete;
  StandInScript& operator=(const StandInScript&) = delete;

  void Release() { WriteFileBytes(release_, ""); }
  bool Recorded() const { return access(record_.c_str(), F_OK) == 0; }
  bool WaitForRecord() const {
    return WaitUntil([this] { return Recorded(); });
  }
  // The working folder, then each argument.
  std::vector<std::string> Record() const {
    std::vector<std::string> parts;
    const std::string bytes = ReadFileBytes(record_);
    std::size_t start = 0;
    for (std::size_t end; (end = bytes.find('\0', start)) != std::string::npos; start = end + 1)
      parts.push_back(bytes.substr(start, end - start));
    return parts;
  }

 private:
  std::string record_;
  std::string release_;
  ScopedEnvironment environment_;
};

}  // namespace kv::test
