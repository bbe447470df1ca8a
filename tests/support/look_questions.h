#pragma once
// The questions the looks answer, each asked of a name that is there, so
// that an answer after a passing error can be told from "absent".
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "files/file_folder_ops.h"
#include "files/file_polling.h"
#include "support/temp_folder.h"

namespace kv::test {

struct LookQuestion {
  const char* what;
  std::function<bool(const std::string&)> ask;
  std::string presentName;
};

// The names the questions ask of: a file and a folder in folder.
inline void MakeLookedAtNames(const TempFolder& folder) {
  WriteFileBytes(folder / "Ww_0001", "x");
  std::filesystem::create_directory(folder / "Data_0001");
}

inline std::vector<LookQuestion> LookQuestions(const TempFolder& folder) {
  return {
      {"file", [](const std::string& name) { return FileNamePresent(name).Present(); }, folder / "Ww_0001"},
      {"folder", [](const std::string& name) { return FolderNamePresent(name).Present(); },
       folder / "Data_0001"},
      {"entry", [](const std::string& name) { return EntryNamePresent(name).Present(); }, folder / "Ww_0001"},
      {"size", [](const std::string& name) { return FileSizeByName(name) >= 0; }, folder / "Ww_0001"},
  };
}

}  // namespace kv::test
