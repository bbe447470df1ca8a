#pragma once
// A folder of version 12.0 with three jobs in the old names: job 1 "Good"
// (sorted and nested, with default grades), job 2 "Damaged" (its W-shape
// file ends inside a record) and job 42 "Answer" (job character "_").
#include <filesystem>
#include <map>
#include <string>

#include "old_data_builders.h"
#include "store/job_paths.h"
#include "support/temp_folder.h"

namespace kv::test {

inline std::string OldJobListBytes(std::initializer_list<std::pair<int, std::string>> names,
                                   int slotCount = 52) {
  std::string bytes(static_cast<std::size_t>(slotCount) * 40, ' ');
  for (const auto& [slot, name] : names) bytes.replace((slot - 1) * 40, name.size(), name);
  return bytes;
}

inline void WriteVersion120Folder(const std::string& root, int folder) {
  const std::string dir = GetFolderDirectory(root, folder);
  std::filesystem::create_directories(dir);
  auto write = [&](const std::string& name, const std::string& bytes) {
    WriteFileBytes(dir + "/" + name, bytes);
  };
  const RecordWidths oldRolled{2, 2, 0, 0, 1, false};
  std::string types(21, '0');
  types[0] = 'E';
  types[1] = '1';
  write("Directry", OldJobListBytes({{1, "Good"}, {2, "Damaged"}, {42, "Answer"}}));
  write("TypesA", types);
  write("UnsortA", "\x01");
  write("WwA", ItemFileBytes({RecordBytes(OldLine{}, oldRolled)}));
  write("WwSA", "sorted");
  write("ItmQuanA", std::string(92, '\0'));
  write("LinnestA", "nested");
  ByteBuilder grades;
  for (int n = 1; n <= 21; ++n) grades.Byte('A').Word(36);
  write("GradesA.Def", grades);
  write("TypesB", types);
  write("UnsortB", "\x01");
  const std::string damaged = ItemFileBytes({RecordBytes(OldLine{}, oldRolled)});
  write("WwB", damaged.substr(0, damaged.size() - 3));
  write("Types_", types);
  write("Unsort_", "\x01");
  write("Ww_", ItemFileBytes({RecordBytes(OldLine{}, oldRolled)}));
}

// Every file below the folder, by its path relative to it, with its bytes.
inline std::map<std::string, std::string> FolderSnapshot(const std::string& folder) {
  std::map<std::string, std::string> files;
  if (!std::filesystem::exists(folder)) return files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file())
      files[std::filesystem::relative(entry.path(), folder).string()] = ReadFileBytes(entry.path().string());
  }
  return files;
}

}  // namespace kv::test
