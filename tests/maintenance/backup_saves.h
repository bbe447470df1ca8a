#pragma once
// The saves a second process makes of a job while the folder is backed up:
// save n has marks, a line count and types of its own, so that a file of one
// save among those of another shows as a wrong mark, count or type.
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "maintenance/folder_archive.h"
#include "store/helpers/store_fixtures.h"
#include "store/job_paths.h"
#include "store/store_types.h"

namespace kv::test {

inline TMaterialList LinesOfSave(int save) {
  TMaterialList lines;
  const int count = 3 + save % 5;
  for (int i = 0; i < count; ++i)
    lines.push_back(StoreLine(1 + (save + i) % 6, "S" + std::to_string(save) + "-" + std::to_string(i), 1 + i,
                              1000 + save, "r"));
  return lines;
}

// Which save the lines are, or -1 when they are no save whole.
inline int SaveOfLines(const TMaterialList& lines) {
  if (lines.empty() || lines.front().PieceMark.size() < 4 || lines.front().PieceMark[0] != 'S') return -1;
  const int save = std::atoi(lines.front().PieceMark.c_str() + 1);
  const TMaterialList expected = LinesOfSave(save);
  if (lines.size() != expected.size()) return -1;
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (lines[i].MaterialType != expected[i].MaterialType || lines[i].PieceMark != expected[i].PieceMark ||
        lines[i].Quantity != expected[i].Quantity || lines[i].ItemLength != expected[i].ItemLength)
      return -1;
  return save;
}

// Extracts from the archive into folder only the files of the jobs that
// wanted picks, for a test to load them as the archive holds them.
inline void ExtractFilesOfJobs(FolderArchiveReader& reader, const std::string& folder,
                               const std::function<bool(int)>& wanted) {
  std::filesystem::create_directories(folder);
  ExtractOptions jobsOnly;
  jobsOnly.include = [&](const ArchiveEntry& entry) { return wanted(JobNumberOfFileName(entry.Path)); };
  reader.ExtractInto(folder, {}, jobsOnly);
}

}  // namespace kv::test
