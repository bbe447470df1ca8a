// A job's files copied, deleted, written and read while another member of
// the group renames the job's folder (or Data) away and puts a link to a
// tree of theirs at its name, just before any one call of the run: nothing
// behind the link is written, deleted or copied over, nothing of theirs is
// read as the job's, and a run that changes files says the folder is no
// longer the one opened unless the member acted once its last look began.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QString>
#include <QStringList>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "shared/file_name_of_path.h"
#include "shared/kv_error.h"
#include "shared/scope_exit.h"
#include "shared/string_routines.h"
#include "store/default_grades.h"
#include "store/function_key_texts.h"
#include "store/item_files.h"
#include "store/item_price_rewrite.h"
#include "store/job_files.h"
#include "store/job_merge.h"
#include "store/job_paths.h"
#include "store/job_save.h"
#include "store/material_item.h"
#include "store/open_job.h"
#include "store/opened_job_folder.h"
#include "store/piece_mark_scheme.h"
#include "store/shipping_history.h"
#include "store/shipping_history_fixture.h"
#include "store/sorted_item_file.h"
#include "support/job_folder_last_look_watch.h"
#include "support/material_lines.h"
#include "support/members_link_at_every_call.h"
#include "support/required_tools.h"
#include "support/run_held_at_hand_over.h"
#include "support/shop_users.h"
#include "support/temp_folder.h"

namespace kv {
namespace {

constexpr int kFolder = 12;
constexpr int kJob = 2;
constexpr int kTargetFolder = 13;
constexpr int kTargetJob = 5;
// A job of the folder merged into a job of the target folder.
constexpr int kMergedJob = 4;
constexpr int kMergeIntoJob = 7;

// The job's function key texts, the first naming whose tree they lie in.
std::string KeysBytes(bool ours) {
  std::string bytes = ours ? "ours keys" : "theirs keys";
  bytes.resize(static_cast<std::size_t>(kFunctionKeyFileSize), ' ');
  return bytes;
}

// The job's files, each holding whose tree it lies in (the item file, the
// entry order and the piece totals hold one line in ours, two in theirs; the
// job is in English units in ours, metric in theirs), and a target job's
// default sequence.
void LayJob(const std::string& at, bool ours) {
  namespace fs = std::filesystem;
  fs::create_directories(GetFolderDirectory(at, kFolder));
  fs::create_directories(GetFolderDirectory(at, kTargetFolder));
  const std::string mark = ours ? "ours" : "theirs";
  std::vector<TMaterialItem> lines{test::MaterialLine(kTypeW, mark, 1).Length(240)};
  if (!ours) lines.push_back(test::MaterialLine(kTypeW, mark + "2", 1).Length(240));
  test::WriteFileBytes(GetMaterialFilePath(kTypeW, at, kFolder, kJob), MaterialItemFileBytes(kTypeW, lines));
  TTypesPresent present{};
  present[kTypeW] = true;
  test::WriteFileBytes(GetJobTypesPath(at, kFolder, kJob), JobTypesFileBytes(ours ? 'E' : 'M', present));
  test::WriteFileBytes(GetUnsortPath(at, kFolder, kJob),
                       std::string(lines.size(), static_cast<char>(kTypeW)));
  // The sorted file names record 1 in ours, record 2 in theirs.
  test::WriteFileBytes(GetSortedMaterialFilePath(kTypeW, at, kFolder, kJob),
                       ours ? std::string("\x01\x00", 2) : std::string("\x02\x00", 2));
  TPieceTotals totals{};
  totals[kTypeW] = static_cast<std::int32_t>(lines.size());
  test::WriteFileBytes(GetItemQuantitiesPath(GetFolderDirectory(at, kFolder), GetJobFileSuffix(kJob)),
                       ItemQuantitiesFileBytes(totals));
  test::WriteFileBytes(LengthNestingResultFileName(at, kFolder, kJob), mark + " length nest");
  test::WriteFileBytes(PlateNestingResultFileName(at, kFolder, kJob), mark + " plate nest");
  test::WriteFileBytes(GetDefaultSequencePath(at, kFolder, kJob), ours ? "S1\r\n" : "T1\r\n");
  test::WriteFileBytes(GetFunctionKeyTextsPath(at, kFolder, kJob), KeysBytes(ours));
  // Only theirs holds plate stock values.
  if (!ours) test::WriteFileBytes(PlateStockFileName(at, kFolder, kJob), "theirs plate stock");
  test::WriteFileBytes(GetDefaultSequencePath(at, kTargetFolder, kTargetJob), mark + " target sequence");
  // The shipping history ships one OURS in ours, two THEIRS in theirs; the
  // piece mark scheme is the normal one in ours; the grade of type 1 is 36 in
  // ours, 99 in theirs.
  test::WriteFileBytes(GetShippedHistoryPath(at, kFolder, kJob),
                       ours ? test::BlankHeaderTicket({{"OURS", 1}}, 2026, 3, 7)
                            : test::BlankHeaderTicket({{"THEIRS", 2}}, 2026, 3, 8));
  test::WriteFileBytes(GetPieceMarkSchemePath(at, kFolder, kJob), ours ? "N\r\n" : "A\r\n");
  TDefaultGradePrefixList prefixes;
  TDefaultGradeList grades;
  TDefaultGradeSuffixList suffixes;
  SetBuiltInDefaultGrades(prefixes, grades, suffixes);
  grades[1] = ours ? 36 : 99;
  test::WriteFileBytes(GetJobGradesPath(at, kFolder, kJob), EncodeDefaultGrades(prefixes, grades, suffixes));
  // Whole jobs for a merge: the job merged holds one line in ours, two in
  // theirs; the job merged into one line in both.
  const auto writeJob = [&at](int folder, int job, TMaterialList lines) {
    WriteEmptyJobTypes(at, folder, job, 'E');
    TTypesPresent before{};
    TTypesPresent all;
    all.fill(true);
    SaveJobMaterialFiles(at, folder, job, 'E', lines, static_cast<int>(lines.size()), before, all);
  };
  writeJob(kFolder, kMergedJob, lines);
  writeJob(kTargetFolder, kMergeIntoJob, {test::MaterialLine(kTypeW, "into", 1).Length(240)});
}

// The job of LayJob open, its one major mark OURS.
std::unique_ptr<OpenJob> OpenJobAt(const std::string& root) {
  auto job = std::make_unique<OpenJob>();
  job->RootDir = root;
  TFolderAndJobCombo& open = job->FolderAndJobSlots[kOpenJobSlot];
  open.Folder.Index = kFolder;
  open.Folder.WorkingDirectory = GetFolderDirectory(root, kFolder);
  open.Job.Index = kJob;
  open.Job.FilenameSuffix = GetJobFileSuffix(kJob);
  job->Shipping.num_main_marks = 1;
  return job;
}

// The marks of the job's shipping history, each with its quantity shipped.
std::string ShippedTotals(const std::string& root) {
  int count = 0;
  std::vector<piece_mark_type> marks;
  TTicketLineIntegers quantities;
  TotalShippedQuantitiesByMark(*OpenJobAt(root), count, marks, quantities);
  std::string totals;
  for (int k = 0; k < count; ++k)
    totals += TrimSpaces(FixedCharsToString(marks[static_cast<std::size_t>(k)])) + " " +
              std::to_string(quantities[static_cast<std::size_t>(k)]) + ";";
  return totals;
}

std::string FileOr(const std::string& path, const std::string& absent) {
  return std::filesystem::exists(path) ? test::ReadFileBytes(path) : absent;
}

struct Case {
  const char* what;
  const char* linkAt;
  bool changes;  // a run that changes files, which must tell a folder that left its name
  std::function<std::string(const std::string& root)> run;  // what it read, for a read
  // What the run undisturbed did, and what a read must give.
  std::function<void(const std::string& root, const std::string& read)> did;
};

// The runs on a job's files, each with the folder a member links away.
std::vector<Case> JobFileRuns() {
  const auto deletes = [](void (*remove)(const std::string&, int, int),
                          std::string (*file)(const std::string&)) {
    return Case{"", "", true,
                [remove](const std::string& root) {
                  remove(root, kFolder, kJob);
                  return std::string();
                },
                [file](const std::string& root, const std::string&) {
                  EXPECT_FALSE(std::filesystem::exists(file(root))) << file(root);
                }};
  };
  const auto named = [](Case c, const char* what, const char* linkAt) {
    c.what = what;
    c.linkAt = linkAt;
    return c;
  };
  const auto material = deletes(DeleteJobMaterialFiles, [](const std::string& root) {
    return GetMaterialFilePath(kTypeW, root, kFolder, kJob);
  });
  const auto sorted = deletes(DeleteJobSortedFiles, [](const std::string& root) {
    return GetSortedMaterialFilePath(kTypeW, root, kFolder, kJob);
  });
  const auto nesting = deletes(DeleteJobNestingResults, [](const std::string& root) {
    return PlateNestingResultFileName(root, kFolder, kJob);
  });
  const auto settings = deletes(DeleteJobSettingsFiles, [](const std::string& root) {
    return GetFunctionKeyTextsPath(root, kFolder, kJob);
  });
  const Case copyJob{"", "", true,
                     [](const std::string& root) {
                       CopyJobFiles(root, kFolder, kJob, kTargetFolder, kTargetJob, true);
                       return std::string();
                     },
                     [](const std::string& root, const std::string&) {
                       EXPECT_EQ(FileOr(GetUnsortPath(root, kTargetFolder, kTargetJob), "none"),
                                 std::string(1, static_cast<char>(kTypeW)));
                       EXPECT_EQ(FileOr(GetDefaultSequencePath(root, kTargetFolder, kTargetJob), "none"),
                                 "S1\r\n");
                     }};
  const Case copySettings{
      "", "", true,
      [](const std::string& root) {
        CopyJobSettingsFiles(root, kFolder, kJob, kTargetFolder, kTargetJob);
        return std::string();
      },
      [](const std::string& root, const std::string&) {
        EXPECT_EQ(FileOr(GetFunctionKeyTextsPath(root, kTargetFolder, kTargetJob), "none"), KeysBytes(true));
      }};
  const Case writeSorted{
      "", "", true,
      [](const std::string& root) {
        WriteSortedItemFile(GetSortedMaterialFilePath(kTypeW, root, kFolder, kJob), {{3, 0}}, 3);
        return std::string();
      },
      [](const std::string& root, const std::string&) {
        EXPECT_EQ(FileOr(GetSortedMaterialFilePath(kTypeW, root, kFolder, kJob), "none"),
                  std::string("\x03\x00", 2));
      }};
  // Reads: what is read is the job's as opened, never theirs.
  const Case readSequence{"", "", false,
                          [](const std::string& root) {
                            sequence_type sequence;
                            ReadDefaultSequence(root, kFolder, kJob, sequence);
                            return FixedCharsToString(sequence);
                          },
                          [](const std::string&, const std::string& read) { EXPECT_EQ(read, "S1  "); }};
  const Case readCount{"", "", false,
                       [](const std::string& root) {
                         return std::to_string(ReadMaterialFileItemCount(kTypeW, root, kFolder, kJob));
                       },
                       [](const std::string&, const std::string& read) { EXPECT_EQ(read, "1"); }};
  const Case readItems{
      "", "", false,
      [](const std::string& root) {
        return std::to_string(
            ReadMaterialItemFile(GetMaterialFilePath(kTypeW, root, kFolder, kJob), kTypeW, true)
                .Items.size());
      },
      [](const std::string&, const std::string& read) { EXPECT_EQ(read, "1"); }};
  const Case readSorted{
      "", "", false,
      [](const std::string& root) {
        return std::to_string(
            ReadSortedItemFile(GetSortedMaterialFilePath(kTypeW, root, kFolder, kJob), 3).at(0).RecordNumber);
      },
      [](const std::string&, const std::string& read) { EXPECT_EQ(read, "1"); }};
  // The files a job's load reads: its units and types, entry order, piece
  // totals and lines.
  const Case readTypes{"", "", false,
                       [](const std::string& root) {
                         char units = ' ';
                         TTypesPresent present{};
                         ReadJobTypes(root, kFolder, kJob, units, present);
                         return std::string(1, units) + (present[kTypeW] ? " W" : "");
                       },
                       [](const std::string&, const std::string& read) { EXPECT_EQ(read, "E W"); }};
  const Case readUnits{
      "", "", false,
      [](const std::string& root) { return std::string(1, ReadJobDimensionSystem(root, kFolder, kJob)); },
      [](const std::string&, const std::string& read) { EXPECT_EQ(read, "E"); }};
  const Case readOrder{"", "", false,
                       [](const std::string& root) {
                         std::string order;
                         ReadUnsortFile(root, kFolder, kJob, order);
                         return std::to_string(order.size());
                       },
                       [](const std::string&, const std::string& read) { EXPECT_EQ(read, "1"); }};
  const Case readPieceTotals{"", "", false,
                             [](const std::string& root) {
                               TPieceTotals totals{};
                               ReadItemQuantities(GetFolderDirectory(root, kFolder), GetJobFileSuffix(kJob),
                                                  totals);
                               return std::to_string(totals[kTypeW]);
                             },
                             [](const std::string&, const std::string& read) { EXPECT_EQ(read, "1"); }};
  const Case load{"", "", false,
                  [](const std::string& root) {
                    TMaterialList lines;
                    int count = 0;
                    TMaterialLineCount counts{};
                    LoadJobMaterialFiles(root, kFolder, kJob, lines, count, counts);
                    std::string read = std::to_string(count);
                    for (const TMaterialItem& line : lines) read += " " + TrimSpaces(line.PieceMark);
                    return read;
                  },
                  [](const std::string&, const std::string& read) { EXPECT_EQ(read, "1 ours"); }};

  // The job's shipping history, piece mark scheme, grades and item prices.
  const Case writeTicket{
      "", "", true,
      [](const std::string& root) {
        WriteShippingTicket(*OpenJobAt(root), 1, test::RecordsOf({"OURS"}), {1}, {4}, true, false, 0,
                            "3/9/2026", {});
        return std::string();
      },
      [](const std::string& root, const std::string&) { EXPECT_EQ(ShippedTotals(root), "OURS 5;"); }};
  const Case replaceTicket{
      "", "", true,
      [](const std::string& root) {
        WriteShippingTicket(*OpenJobAt(root), 1, test::RecordsOf({"OURS"}), {1}, {4}, false, true, 1,
                            "3/9/2026", {});
        return std::string();
      },
      [](const std::string& root, const std::string&) { EXPECT_EQ(ShippedTotals(root), "OURS 4;"); }};
  const Case rewritePrices{
      "", "", true,
      [](const std::string& root) {
        RewriteItemFilePrices(GetMaterialFilePath(kTypeW, root, kFolder, kJob), kTypeW, {TItemPrice{12, 50}});
        return std::string();
      },
      [](const std::string& root, const std::string&) {
        const TMaterialItemFile read =
            ReadMaterialItemFile(GetMaterialFilePath(kTypeW, root, kFolder, kJob), kTypeW, true);
        ASSERT_EQ(read.Items.size(), 1u);
        EXPECT_EQ(read.Items[0].WholePrice, 12);
      }};
  const Case readTotals{"", "", false, ShippedTotals,
                        [](const std::string&, const std::string& read) { EXPECT_EQ(read, "OURS 1;"); }};
  const Case readShippedMarks{"", "", false,
                              [](const std::string& root) {
                                int count = 0;
                                TShippingMarkList marks;
                                TFolderAndJobCombo job;
                                job.Folder.Index = kFolder;
                                job.Job.Index = kJob;
                                CollectShippedMarks(root, job, count, marks);
                                std::string read;
                                for (int k = 0; k < count; ++k)
                                  read += marks[static_cast<std::size_t>(k)] + ";";
                                return read;
                              },
                              [](const std::string&, const std::string& read) { EXPECT_EQ(read, "OURS;"); }};
  const Case readTicket{"", "", false,
                        [](const std::string& root) {
                          TTicketLineIntegers positions;
                          TTicketLineIntegers quantities;
                          int lineCount = 0;
                          TTicketSpecificInformation info;
                          ReadShippingTicket(*OpenJobAt(root), test::RecordsOf({"OURS"}), positions,
                                             quantities, lineCount, 1, info);
                          return std::to_string(lineCount) + " " +
                                 (lineCount > 0 ? std::to_string(quantities[0]) : "");
                        },
                        [](const std::string&, const std::string& read) { EXPECT_EQ(read, "1 1"); }};
  const Case readHistoryByMark{
      "", "", false,
      [](const std::string& root) {
        bool exists = false;
        shipping_history_integer_matrix quantities;
        ShippingHistoryByteMatrix years;
        ShippingHistoryByteMatrix months;
        ShippingHistoryByteMatrix days;
        int dateCount = 0;
        TTicketDateList dates;
        BuildShipmentHistoryByMark(*OpenJobAt(root), exists, test::RecordsOf({"OURS"}), quantities, years,
                                   months, days, dateCount, dates);
        return std::string(exists ? "exists " : "none ") + (dateCount > 0 ? dates[0] : "");
      },
      [](const std::string&, const std::string& read) { EXPECT_EQ(read, "exists 03/07/2026"); }};
  const Case readScheme{
      "", "", false,
      [](const std::string& root) {
        return std::string(ReadPieceMarkScheme(root, kFolder, kJob) ? "normal" : "alternate");
      },
      [](const std::string&, const std::string& read) { EXPECT_EQ(read, "normal"); }};
  const Case readKeys{"", "", false,
                      [](const std::string& root) {
                        TAltFunctionKeyTexts texts;
                        ReadAltFunctionKeyTexts(root, kFolder, kJob, texts);
                        return TrimSpaces(texts[0]);
                      },
                      [](const std::string&, const std::string& read) { EXPECT_EQ(read, "ours keys"); }};
  // The job merged is read through its folder as opened; the job merged into
  // lies in a folder the member leaves alone, so what is read of theirs
  // would be written there.
  const Case merge{
      "", "", false,
      [](const std::string& root) {
        TFolderAndJobCombo into;
        into.Folder.Index = kTargetFolder;
        into.Job.Index = kMergeIntoJob;
        TFolderAndJobCombo merged;
        merged.Folder.Index = kFolder;
        merged.Job.Index = kMergedJob;
        TMergeConflicts conflicts;
        MergeJobFiles(root, into, merged, {1, false, false}, conflicts, {});
        return std::to_string(ReadMaterialFileItemCount(kTypeW, root, kTargetFolder, kMergeIntoJob));
      },
      [](const std::string&, const std::string& read) { EXPECT_EQ(read, "2"); }};
  const Case readGrades{"", "", false,
                        [](const std::string& root) {
                          TDefaultGradePrefixList prefixes;
                          TDefaultGradeList grades;
                          TDefaultGradeSuffixList suffixes;
                          LoadDefaultGrades(root, kFolder, kJob, prefixes, grades, suffixes);
                          return std::to_string(grades[1]);
                        },
                        [](const std::string&, const std::string& read) { EXPECT_EQ(read, "36"); }};

  const Case cases[] = {
      named(material, "the material files deleted", "Data/Data_0012"),
      named(material, "the material files deleted", "Data"),
      named(sorted, "the sorted files deleted", "Data/Data_0012"),
      named(nesting, "the nesting results deleted", "Data/Data_0012"),
      named(settings, "the settings files deleted", "Data/Data_0012"),
      named(copyJob, "the job copied", "Data/Data_0013"),
      named(copyJob, "the job copied", "Data"),
      named(copySettings, "the settings copied", "Data/Data_0013"),
      named(writeSorted, "a sorted file written", "Data/Data_0012"),
      named(readSequence, "the default sequence read", "Data/Data_0012"),
      named(readCount, "an item file's count read", "Data/Data_0012"),
      named(readItems, "an item file read", "Data"),
      named(readSorted, "a sorted file read", "Data/Data_0012"),
      named(writeTicket, "a shipping ticket added", "Data/Data_0012"),
      named(writeTicket, "a shipping ticket added", "Data"),
      named(replaceTicket, "a shipping ticket replaced", "Data/Data_0012"),
      named(rewritePrices, "an item file's prices rewritten", "Data/Data_0012"),
      named(rewritePrices, "an item file's prices rewritten", "Data"),
      named(readTotals, "the shipped totals read", "Data/Data_0012"),
      named(readShippedMarks, "the shipped marks read", "Data"),
      named(readTicket, "a shipping ticket read", "Data/Data_0012"),
      named(readHistoryByMark, "the shipments by mark read", "Data/Data_0012"),
      named(readScheme, "the piece mark scheme read", "Data/Data_0012"),
      named(readGrades, "the job's grades read", "Data/Data_0012"),
      named(readTypes, "the job's types read", "Data/Data_0012"),
      named(readTypes, "the job's types read", "Data"),
      named(readUnits, "the job's units read", "Data/Data_0012"),
      named(readOrder, "the entry order read", "Data/Data_0012"),
      named(readOrder, "the entry order read", "Data"),
      named(readPieceTotals, "the piece totals read", "Data/Data_0012"),
      named(load, "the job loaded", "Data/Data_0012"),
      named(load, "the job loaded", "Data"),
      named(readKeys, "the function key texts read", "Data/Data_0012"),
      named(readKeys, "the function key texts read", "Data"),
      named(merge, "a job merged", "Data/Data_0012"),
  };
  return {std::begin(cases), std::end(cases)};
}

// The runs of JobFileRuns() in slices of every fourth, each slice a test
// of its own that ctest runs beside the others (tests/CMakeLists.txt names
// them): one after another the sweeps took minutes under the sanitizers.
constexpr int kSweepSlices = 4;

class JobFilesOfMembersSweep : public ::testing::TestWithParam<int> {};

TEST_P(JobFilesOfMembersSweep, NothingAMembersLinkLeadsToIsChangedOrReadAndTheRunSaysSo) {
  const std::vector<Case> runs = JobFileRuns();
  const auto lay = test::LaidOnceAndCopied([](const std::string& root, const std::string& theirs) {
    LayJob(root, true);
    LayJob(theirs, false);
  });
  for (std::size_t k = static_cast<std::size_t>(GetParam()); k < runs.size(); k += kSweepSlices) {
    const Case& c = runs[k];
    SCOPED_TRACE(std::string(c.what) + ", a link at " + c.linkAt);
    std::string read;
    test::JobFolderLastLookWatch lastLook;
    test::MembersLinkSweep sweep;
    sweep.lay = lay;
    sweep.linkAt = c.linkAt;
    lastLook.Watch(sweep, [&](const std::string& root) {
      read.clear();
      read = c.run(root);
    });
    sweep.undisturbed = [&](const std::string& root, const std::string& message) {
      EXPECT_EQ(message, "");
      c.did(root, read);
    };
    sweep.check = [&](const std::string& place, const std::string& message) {
      const std::string root = place + "/Shop";
      if (message.empty() && (!c.changes || lastLook.LinkedDuringLastLook())) {
        if (!c.changes) c.did(root, read);
        return;
      }
      // Refused, naming the job's folder (the source's or the target's).
      EXPECT_NE(message.find("The job's folder " + root + "/Data/Data_00"), std::string::npos) << message;
    };
    test::AtEveryCallPutAMembersLink(sweep);
  }
}

std::string SliceName(const ::testing::TestParamInfo<int>& info) {
  const char* const names[] = {"First", "Second", "Third", "Fourth"};
  static_assert(std::size(names) == kSweepSlices);
  return names[info.param];
}

INSTANTIATE_TEST_SUITE_P(EveryRun, JobFilesOfMembersSweep, ::testing::Range(0, kSweepSlices), SliceName);

// A member's link, put before the run, at the name of each file a run on a
// job's files opens or looks at in the job's folder, leading to a file of
// theirs: nothing is read, copied or written through it, and a run that
// meets it refuses, naming the link; only a run that removes the name or
// puts a file of its own there may pass. Copy Job meets a link at a name
// its source had no file at (the plate stock), and copies nothing of it.
TEST(JobFilesOfMembers, ALinkAtTheNameOfAFileTheRunReachesIsNeverFollowed) {
  const std::string plateStock = FileNameOfPath(PlateStockFileName("", kFolder, kJob));
  std::set<std::string> done;
  for (const Case& c : JobFileRuns()) {
    if (!done.insert(c.what).second) continue;
    SCOPED_TRACE(c.what);
    test::MembersFileLinkSweep sweep;
    sweep.lay = [](const std::string& root, const std::string& theirs) {
      LayJob(root, true);
      LayJob(theirs, false);
    };
    sweep.folder = "Data/Data_0012";
    sweep.run = c.run;
    if (std::string(c.what) == "the job copied") {
      sweep.alsoAt = {plateStock};
      sweep.check = [](const std::string& root, const std::string&, const std::string&, const std::string&) {
        EXPECT_FALSE(std::filesystem::exists(PlateStockFileName(root, kTargetFolder, kTargetJob)));
      };
    }
    // A deletion removes the link itself; a save replaces the name by a
    // file of its own.
    sweep.mayPass = [&c](const std::string&) {
      const std::string what = c.what;
      return what.find("deleted") != std::string::npos || what == "a sorted file written";
    };
    test::AtEachFileNamePutAMembersLink(sweep);
  }
}

// A local place laid out as README's shop steps make one, for two real
// users of the shop's group: the job's tree of LayJob (the shop's, its
// folders the group's), the runner's private home, the member's, and a
// folder for the hand-over between the two.
struct ShopPlace {
  ShopPlace(gid_t shop, uid_t runner)
      : root(place.Path() + "/Shared/Shop"),
        home(place.Path() + "/home-runner"),
        membersHome(place.Path() + "/home-member"),
        handOver(place.Path() + "/handover") {
    EXPECT_EQ(::chmod(place.Path().c_str(), 0755), 0);
    LayJob(root, true);
    test::GiveTreeToShop(place.Path() + "/Shared", 0, shop);
    EXPECT_EQ(::mkdir(home.c_str(), 0700), 0);
    EXPECT_EQ(::chown(home.c_str(), runner, static_cast<gid_t>(-1)), 0);
    EXPECT_EQ(::mkdir(handOver.c_str(), 0777), 0);
    EXPECT_EQ(::chmod(handOver.c_str(), 0777), 0);
  }
  test::TempFolder place;
  std::string root;
  std::string home;
  std::string membersHome;
  std::string handOver;
};

// Two real users of one shop's group on a local place, as README's shop
// steps make them: one copies, deletes or writes a job's files, held just
// before its first open or delete of one of them, while the other renames
// the job's folder (the target's, for a copy) away and puts at its name a
// link to the first user's own 0700 folder that holds the same names. That
// folder keeps every byte, and the run says the job's folder is no longer
// the one opened, never "done". Skipped, with the reason, without root,
// useradd or setpriv; with KV_REQUIRE_TEST_TOOLS=1 that fails instead.
TEST(JobFilesOfShopMembers, AMembersLinkToTheRunnersOwnFolderGetsNothingOfTheRun) {
  namespace fs = std::filesystem;
  if (const std::string why = test::ShopUsers::Unavailable(); !why.empty())
    KV_SKIP_OR_FAIL_FOR_MISSING_TOOL(why);
  test::ShopUsers users;
  ASSERT_TRUE(users.Made());
  const gid_t shop = users.GroupId();
  ASSERT_NE(shop, static_cast<gid_t>(-1));
  const uid_t runner = test::ShopUsers::IdOf(users.First());
  struct Case {
    const char* operation;
    // The file whose first open (a delete, for a deletion) the run is held before.
    std::string (*heldAt)(const std::string& root);
    int linkedFolder;
  };
  const auto itemFile = [](const std::string& root) {
    return GetMaterialFilePath(kTypeW, root, kFolder, kJob);
  };
  const auto sortedFile = [](const std::string& root) {
    return GetSortedMaterialFilePath(kTypeW, root, kFolder, kJob);
  };
  const Case cases[] = {
      {"copy-job",
       [](const std::string& root) { return GetMaterialFilePath(kTypeW, root, kTargetFolder, kTargetJob); },
       kTargetFolder},
      {"copy-settings",
       [](const std::string& root) { return GetDefaultSequencePath(root, kTargetFolder, kTargetJob); },
       kTargetFolder},
      {"delete-material", itemFile, kFolder},
      {"delete-sorted", sortedFile, kFolder},
      {"delete-nesting",
       [](const std::string& root) { return LengthNestingResultFileName(root, kFolder, kJob); }, kFolder},
      {"delete-settings",
       [](const std::string& root) { return GetFunctionKeyTextsPath(root, kFolder, kJob); }, kFolder},
      {"write-sorted", sortedFile, kFolder},
      {"write-ticket", [](const std::string& root) { return GetShippedHistoryPath(root, kFolder, kJob); },
       kFolder},
      {"rewrite-prices", itemFile, kFolder},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.operation);
    const ShopPlace at(shop, runner);
    const std::string& root = at.root;
    const std::string& home = at.home;
    const std::string& membersHome = at.membersHome;
    const std::string& handOver = at.handOver;
    const std::string mine = home + "/Mine";
    LayJob(mine, false);
    for (const auto& entry : fs::recursive_directory_iterator(mine))
      EXPECT_EQ(::lchown(entry.path().c_str(), runner, static_cast<gid_t>(-1)), 0);
    ASSERT_EQ(::chown(mine.c_str(), runner, static_cast<gid_t>(-1)), 0);
    ASSERT_EQ(::chmod(mine.c_str(), 0700), 0);
    const auto minesBefore = test::EveryNameBelow(mine);

    const std::string name = GetFolderDirectory(root, c.linkedFolder);
    const std::string target = GetFolderDirectory(mine, c.linkedFolder);
    const test::ShopUsers::Run ran = test::RunWithMembersActAtHandOver(
        users.First(), home, QStringLiteral(KV_TEST_HELPERS_DIR "/kv_job_files_at"),
        {QString::fromStdString(root), QString::number(kFolder), QString::number(kJob),
         QString::number(kTargetFolder), QString::number(kTargetJob), c.operation,
         QString::fromStdString(FileNameOfPath(c.heldAt(root))), QString::fromStdString(handOver)},
        handOver, std::string("came to ") + FileNameOfPath(c.heldAt(root)), [&] {
          const test::ShopUsers::Run member =
              test::ShopUsers::RunAs(users.Second(), membersHome, "/bin/sh",
                                     {"-c", "mv \"$1\" \"$1 moved\" && ln -s \"$2\" \"$1\"", "sh",
                                      QString::fromStdString(name), QString::fromStdString(target)},
                                     60000);
          EXPECT_EQ(member.exitCode, 0) << member.errors;
        });
    EXPECT_TRUE(ran.ended) << ran.errors;
    EXPECT_EQ(test::EveryNameBelow(mine), minesBefore) << ran.output << ran.errors;
    EXPECT_NE(ran.output.find("The job's folder " + name + " is no longer the one opened"), std::string::npos)
        << ran.output << ran.errors;
  }
}

// Two real users of one shop's group on a local place: one copies a job (or
// its settings) into another job, held just before its first open of a
// file of the target job, while the other puts a link at that file's name
// in the target's folder, leading to the copier's own 0600 file or, the
// name dangling, to a name in the copier's private folder. The copier's
// file keeps every byte, nothing is made where the dangling link leads, and
// the copy says that the link is not followed and whose it is, never
// "done". Skipped, with the reason, without root, useradd or setpriv; with
// KV_REQUIRE_TEST_TOOLS=1 that fails instead.
TEST(JobFilesOfShopMembers, AMembersLinkAtATargetFileNameGetsNothingOfTheCopy) {
  if (const std::string why = test::ShopUsers::Unavailable(); !why.empty())
    KV_SKIP_OR_FAIL_FOR_MISSING_TOOL(why);
  test::ShopUsers users;
  ASSERT_TRUE(users.Made());
  const gid_t shop = users.GroupId();
  ASSERT_NE(shop, static_cast<gid_t>(-1));
  const uid_t runner = test::ShopUsers::IdOf(users.First());
  struct Case {
    const char* operation;
    // The target's file the member links; the job's folder holds one for
    // the default sequence, none for the item file.
    std::string (*linkedAt)(const std::string& root);
  };
  const Case cases[] = {
      {"copy-job",
       [](const std::string& root) { return GetMaterialFilePath(kTypeW, root, kTargetFolder, kTargetJob); }},
      {"copy-settings",
       [](const std::string& root) { return GetDefaultSequencePath(root, kTargetFolder, kTargetJob); }},
  };
  for (const Case& c : cases) {
    for (const bool dangling : {false, true}) {
      SCOPED_TRACE(std::string(c.operation) +
                   (dangling ? ", a dangling link" : ", a link to the runner's file"));
      const ShopPlace place(shop, runner);
      const std::string own = place.home + "/Own";
      test::WriteFileBytes(own, "the runner's own");
      ASSERT_EQ(::chown(own.c_str(), runner, static_cast<gid_t>(-1)), 0);
      ASSERT_EQ(::chmod(own.c_str(), 0600), 0);
      const std::string nowhere = place.home + "/Made by the copy";
      const std::string at = c.linkedAt(place.root);
      const test::ShopUsers::Run ran = test::RunWithMembersActAtHandOver(
          users.First(), place.home, QStringLiteral(KV_TEST_HELPERS_DIR "/kv_job_files_at"),
          {QString::fromStdString(place.root), QString::number(kFolder), QString::number(kJob),
           QString::number(kTargetFolder), QString::number(kTargetJob), c.operation,
           QString::fromStdString(FileNameOfPath(at)), QString::fromStdString(place.handOver)},
          place.handOver, "came to open " + FileNameOfPath(at), [&] {
            const test::ShopUsers::Run member = test::ShopUsers::RunAs(
                users.Second(), place.membersHome, "/bin/sh",
                {"-c", "if [ -e \"$1\" ]; then mv \"$1\" \"$1 moved\"; fi && ln -s \"$2\" \"$1\"", "sh",
                 QString::fromStdString(at), QString::fromStdString(dangling ? nowhere : own)},
                60000);
            EXPECT_EQ(member.exitCode, 0) << member.errors;
          });
      EXPECT_TRUE(ran.ended) << ran.errors;
      EXPECT_EQ(test::ReadFileBytes(own), "the runner's own");
      EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(nowhere)));
      EXPECT_TRUE(std::filesystem::is_symlink(at));
      EXPECT_EQ(ran.output.find("done"), std::string::npos) << ran.output << ran.errors;
      EXPECT_NE(
          ran.output.find(at + " is a link, which is not followed.  It belongs to " + users.Second() + "."),
          std::string::npos)
          << ran.output << ran.errors;
    }
  }
}

}  // namespace
}  // namespace kv
