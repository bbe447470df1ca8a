#pragma once
// An in-house inventory job (folder 9, job 12) and the Stocks file of a nest,
// for the tests of the inventory update and its window.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "files/file_folder_ops.h"
#include "nesting/length_nest_files.h"
#include "store/helpers/store_fixtures.h"
#include "store/job_files.h"
#include "store/job_paths.h"
#include "store/job_save.h"
#include "support/temp_folder.h"

namespace kv::test {

inline constexpr int kFolder = 9;
inline constexpr int kJob = 12;

// An inventory item; its grade suffix makes the suffix count in a match.
inline TMaterialItem InventoryLine(int type, int quantity, int length, const std::string& remarks = {}) {
  TMaterialItem line = StoreLine(type, "R1", quantity, length, remarks);
  line.GradeSuffix = "X";
  return line;
}

// A Stocks record of a stock of the same section, grade and camber.
inline TStocksRecord Stock(int type, int usedLength, int drop) {
  const TMaterialItem line = InventoryLine(type, 1, usedLength);
  TStocksRecord record;
  record.MaterialType = type;
  record.StockLengthUsed = usedLength;
  record.DropLength = drop;
  record.Desc1 = line.Desc1;
  record.Desc2 = line.Desc2;
  record.Desc3 = line.Desc3;
  record.GradePrefix = line.GradePrefix;
  record.Grade = line.Grade;
  record.GradeSuffix = "X           ";
  record.Camber = line.Camber;
  return record;
}

class InventoryJobFixture : public ::testing::Test {
 public:
  std::string FolderDirectory() const { return GetFolderDirectory(root_.Path(), kFolder); }
  std::string JobFile(const std::string& leaf) const { return FolderDirectory() + "/" + leaf; }
  // The nest's Stocks file, in the folder of the job nested (its work folder).
  std::string StocksFolder() const { return GetFolderDirectory(root_.Path(), kFolder + 1); }
  std::string StocksPath() const { return StocksFolder() + "/93512_Stocks._0012"; }

  void CreateInventory(TMaterialList lines) {
    ForceDirectoriesWithRetries(FolderDirectory());
    RestoreJobFolder({});
    WriteEmptyJobTypes(root_.Path(), kFolder, kJob, 'E');
    TTypesPresent before{};
    TTypesPresent all;
    all.fill(true);
    SaveJobMaterialFiles(root_.Path(), kFolder, kJob, 'E', lines, static_cast<int>(lines.size()), before,
                         all);
  }
  void WriteStocks(const std::vector<TStocksRecord>& records) {
    ForceDirectoriesWithRetries(StocksFolder());
    WriteStocksFile(StocksPath(), records);
  }
  TMaterialList LoadInventory() const {
    TMaterialList lines;
    int count = 0;
    TMaterialLineCount counts{};
    LoadJobMaterialFiles(root_.Path(), kFolder, kJob, lines, count, counts);
    return lines;
  }

  // The job's files by name; the lock file is the holder's, not the job's.
  std::map<std::string, std::string> JobFolderContent() const {
    std::map<std::string, std::string> content;
    for (const FolderEntry& entry : ListFolderEntries(FolderDirectory()))
      if (!entry.isFolder && entry.name != "Job_0012.Lck")
        content[entry.name] = ReadFileBytes(JobFile(entry.name));
    return content;
  }
  void RestoreJobFolder(const std::map<std::string, std::string>& content) {
    for (const FolderEntry& entry : ListFolderEntries(FolderDirectory()))
      if (!entry.isFolder && entry.name != "Job_0012.Lck") DeleteFileVerified(JobFile(entry.name), false);
    for (const auto& [name, bytes] : content) WriteFileBytes(JobFile(name), bytes);
  }

 protected:
  TempFolder root_;
};

}  // namespace kv::test
