#pragma once
// A job on disk to nest: W shapes and plates in folder 1, sorted, with
// length- and plate-nesting values of its own, and an in-house inventory
// job and a supplier stock job in folder 9. Shared by the tests of the run
// and of its dialog.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "files/file_folder_ops.h"
#include "nesting/length_nesting_values.h"
#include "nesting/plate_nesting_values.h"
#include "processing/sorting_engine.h"
#include "processing/sorting_fixtures.h"
#include "store/job_files.h"
#include "store/job_paths.h"
#include "support/temp_folder.h"

namespace kv::test {

constexpr int kNestFoot = 192;
constexpr int kNestInch = 16;
constexpr int kNestFolder = 1;
constexpr int kNestJob = 5;
constexpr int kStockFolder = 9;
constexpr int kInHouseJob = 1;
constexpr int kSupplierJob = 2;

// A W shape of the one section size the fixtures use.
inline TMaterialItem Beam(const std::string& mark, int quantity, int length) {
  return SortLine(kTypeW, mark, quantity, length, 1200, 260);
}

inline TMaterialItem Plate(const std::string& mark, int quantity, int width, int length) {
  TMaterialItem line = SortLine(kTypePlate, mark, quantity, length, 8, width);
  line.GradePrefix = ' ';
  return line;
}

class NestJobOnDisk {
 public:
  // beams and plates are the job's lines; sorted as a nest needs them.
  void Write(const std::vector<TMaterialItem>& lines) {
    WriteSortJob(root.Path(), kNestFolder, kNestJob, lines);
    TLengthNestingValues values;
    values.StockLengths[kTypeW] = {20 * kNestFoot, 40 * kNestFoot};
    values.PreferredStock[kTypeW] = 40 * kNestFoot;
    values.CutWidth[kTypeW] = 2;
    values.AbsoluteLongestStock = 60 * kNestFoot;
    values.PreferredLongestStock = 40 * kNestFoot;
    WriteLengthNestingValues(root.Path(), kNestFolder, kNestJob, values, false);
    TPlateNestingValues plates;
    StockPlateRecord sheet;
    sheet.mattype = kTypePlate;
    sheet.quantity = 100;
    sheet.descrip1 = 8;
    sheet.descrip2 = 48 * kNestInch;
    sheet.length = 96 * kNestInch;
    sheet.grade = 36;
    sheet.flip_indicator = true;
    plates.Plates = {sheet};
    plates.AbsoluteLongestStock = 40 * kNestFoot;
    plates.PreferredLongestStock = 20 * kNestFoot;
    WritePlateNestingValues(root.Path(), kNestFolder, kNestJob, plates, false);
  }
  void Sort() {
    ASSERT_EQ(
        SortJob(TJobToSort{root.Path(), kNestFolder, kNestJob, true, {}}, TSortingMethod::NonPhysicallyBySize)
            .Outcome,
        TSortingOutcome::Sorted);
  }
  // A stock-list job of beams of the fixture's section size.
  void WriteStockJob(int job, const std::vector<TMaterialItem>& stocks) {
    WriteSortJob(root.Path(), kStockFolder, job, stocks);
  }

  // Every file of the job's folder by name, with its bytes.
  std::map<std::string, std::string> FolderFiles(int folder = kNestFolder) const {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(GetFolderDirectory(root.Path(), folder)))
      if (entry.is_regular_file())
        files[entry.path().filename().string()] = ReadFileBytes(entry.path().string());
    return files;
  }
  std::string LengthResult() const { return LengthNestingResultFileName(root.Path(), kNestFolder, kNestJob); }
  std::string PlateResult() const { return PlateNestingResultFileName(root.Path(), kNestFolder, kNestJob); }

  TempFolder root;
};

}  // namespace kv::test
