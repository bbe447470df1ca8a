#pragma once
// Lines and jobs for the sorting tests and for kv_sortop, the helper that
// sorts a job in a process of its own and can end it mid-way as a crash would.
#include <string>
#include <vector>

#include "files/file_folder_ops.h"
#include "store/data_tree.h"
#include "store/job_paths.h"
#include "store/job_save.h"
#include "store/material_item.h"
#include "support/folder_directory.h"

namespace kv::test {

// A line that survives a save and a load unchanged: sizes within every
// type's record, a four-character sequence, no blanks at the ends of texts.
inline TMaterialItem SortLine(int type, const std::string& mark, int quantity, int length, int desc1 = 8,
                              int desc2 = 40) {
  TMaterialItem line;
  line.MaterialType = type;
  line.PieceMark = mark;
  line.Quantity = quantity;
  line.Desc1 = desc1;
  line.Desc2 = type >= kTypeRod ? 0 : desc2;
  line.ItemLength = length;
  line.GradePrefix = 'A';
  line.Grade = 36;
  line.Sequence = "S001";
  line.MillMark = "H7";
  return line;
}

// The job's files as a save writes them.
inline void WriteSortJob(const std::string& root, int folder, int job, std::vector<TMaterialItem> lines,
                         char dimensionSystem = 'E') {
  if (FileExists(GetFolderDirectory(root, folder)).Absent()) {
    ForceDirectoriesWithRetries(root + "/Data");
    test::CreateFolderDirectory(root, folder);
  }
  TTypesPresent before{};
  TTypesPresent all;
  all.fill(true);
  SaveJobMaterialFiles(root, folder, job, dimensionSystem, lines, static_cast<int>(lines.size()), before,
                       all);
}

// A job of W shapes, plates, a Main Member and its details, for the crash test.
inline std::vector<TMaterialItem> CrashJobLines() {
  std::vector<TMaterialItem> lines;
  lines.push_back(SortLine(kTypeMainMember, "B2", 1, 0));
  lines.back().Remarks = "BEAM";
  lines.push_back(SortLine(kTypeW, "w1", 3, 3840, 1200, 260));
  lines.push_back(SortLine(kTypePlate, "p1", 2, 240, 8, 96));
  lines.push_back(SortLine(kTypeMainMember, "B1", 1, 0));
  lines.back().Remarks = "BEAM";
  lines.push_back(SortLine(kTypePlate, "p2", 4, 240, 12, 96));
  lines.push_back(SortLine(kTypeW, "w2", 1, 4000, 1400, 300));
  return lines;
}

}  // namespace kv::test
