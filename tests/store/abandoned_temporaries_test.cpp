// Writes of the site information, the default grades, the piece-mark scheme,
// folders.txt and a folder's Directry that fail or are killed part way: the
// file is old or new, success is never reported without the new file, and
// the temporary files they leave are gone after the next start of the
// program and the next opening of the lists and of the job.
#include <gtest/gtest.h>

#include <QProcess>
#include <QString>
#include <algorithm>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "files/file_variable.h"
#include "files/retrying_file_ops.h"
#include "platform/posix_io.h"
#include "shared/kv_error.h"
#include "store/data_tree.h"
#include "store/helpers/data_root_writes.h"
#include "store/job_lists.h"
#include "store/job_paths.h"
#include "store/job_save.h"
#include "support/call_fault_sweep.h"
#include "support/fake_sleeper.h"
#include "support/members_link_at_every_call.h"
#include "support/scripted_user_messages.h"
#include "support/stat_fault_sweep.h"
#include "support/temp_folder.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

class AbandonedTemporaries : public ::testing::Test {
 protected:
  void SetUp() override {
    std::vector<std::string> names(kListSlotCount);
    names[test::kWrittenFolder - 1] = "Shop";
    fs::create_directories(GetFolderDirectory(Root(), test::kWrittenFolder));
    test::WriteFileBytes(GetFolderListPath(Root()), EncodeListSlotNames(names));
    test::WriteFileBytes(GetJobDirectoryPath(Root(), test::kWrittenFolder),
                         EncodeListSlotNames(std::vector<std::string>(kListSlotCount)));
    for (const test::DataRootWrite& write : test::DataRootWrites()) write.write(Root(), false);
    oldTree_ = test::ReadFileTree(Root());
  }

  // What the program does next: its start, then the opening of the lists
  // for a change and of the job.
  void StartAndOpen() {
    posix::FaultInjector noFlushes;
    test::PretendFlushes(noFlushes);
    RemoveAbandonedDataRootTemporaries(Root());
    FileVariable held(FileKind::Untyped);
    int used = 0, free = 0;
    TFolderList folders;
    ASSERT_EQ(ReadFolderList(held, Root(), folders, used, free, true), kFileOpenDone);
    CloseFileWithRetries(held);
    TJobList jobs;
    ASSERT_EQ(ReadJobDirectory(held, Root(), test::kWrittenFolder, jobs, used, free, true), kFileOpenDone);
    CloseFileWithRetries(held);
    RemoveAbandonedJobSaveFiles(Root(), test::kWrittenFolder, test::kWrittenJob);
  }

  // Counts the run: its outcome against the old and new trees, and what is
  // left once the program has started again.
  void Judge(bool success, const test::FileTree& newTree, test::SweepFigures& figures) {
    ++figures.runs;
    if (!success) ++figures.reportedFailures;
    StartAndOpen();
    const test::FileTree after = test::ReadFileTree(Root());
    const bool isNew = after == newTree;
    if (success && !isNew) ++figures.falseSuccesses;
    EXPECT_TRUE(!success || isNew) << "success reported without:" << test::Differences(newTree, after);
    // Each file whole, old or new (the piece-mark scheme writes two files).
    bool whole = true;
    for (const test::FileTree* tree : {static_cast<const test::FileTree*>(&oldTree_), &newTree})
      for (const auto& [name, bytes] : *tree) {
        const auto found = after.find(name);
        const auto old = oldTree_.find(name);
        const auto made = newTree.find(name);
        const bool asOld = old == oldTree_.end() ? found == after.end()
                                                 : found != after.end() && found->second == old->second;
        const bool asNew = made == newTree.end() ? found == after.end()
                                                 : found != after.end() && found->second == made->second;
        whole = whole && (asOld || asNew);
      }
    bool left = false;
    for (const auto& [name, bytes] : after) left = left || (!oldTree_.count(name) && !newTree.count(name));
    EXPECT_TRUE(whole) << "neither old nor new:" << test::Differences(newTree, after);
    EXPECT_FALSE(left) << "left behind:" << test::Differences(newTree, after);
    if (left) ++figures.leftovers;
  }

  const std::string& Root() const { return root_.Path(); }

  test::TempFolder root_;
  test::FakeSleeper sleeper_;
  test::FileTree oldTree_;
};

class AbandonedTemporariesOf : public AbandonedTemporaries, public ::testing::WithParamInterface<int> {};
INSTANTIATE_TEST_SUITE_P(EachWrite, AbandonedTemporariesOf,
                         ::testing::Range(0, static_cast<int>(test::DataRootWrites().size())),
                         [](const ::testing::TestParamInfo<int>& info) {
                           std::string name =
                               test::DataRootWrites()[static_cast<std::size_t>(info.param)].name;
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

TEST_P(AbandonedTemporariesOf, FailingWritesLeaveOldOrNewAndNothingOnceStarted) {
  const test::DataRootWrite write = test::DataRootWrites()[static_cast<std::size_t>(GetParam())];
  {
    test::RestoreFileTree(Root(), oldTree_);
    const std::vector<test::CallFault> faults = test::CallFaultsOf([&] { write.write(Root(), true); });
    const test::FileTree newTree = test::ReadFileTree(Root());
    ASSERT_NE(newTree, oldTree_);
    test::SweepFigures figures;
    for (const test::CallFault& fault : faults) {
      SCOPED_TRACE(fault.Describe());
      test::RestoreFileTree(Root(), oldTree_);
      // A close that failed cannot be tried again: a lock probe's is told,
      // naming its file, and the write goes on.
      bool success = false;
      {
        test::ScriptedUserMessages messages;
        messages.AnswerAllWithDefault();
        success = test::SucceedsWith(fault, [&] {
          write.write(Root(), true);
          return true;
        });
        for (const std::string& text : messages.Texts()) {
          EXPECT_EQ(fault.call, posix::Call::Close) << "an unexpected message: " << text;
          EXPECT_NE(text.find(Root()), std::string::npos) << text;
        }
      }
      Judge(success, newTree, figures);
    }
    EXPECT_EQ(figures.falseSuccesses, 0);
    EXPECT_EQ(figures.leftovers, 0);
    std::cout << write.name << " with faults: " << figures.Describe() << std::endl;
  }
}

// kill -9 inside each write: before its temporary file is written, before
// it takes the file's name, and after that before the folder is flushed.
TEST_F(AbandonedTemporaries, KilledWritesLeaveOldOrNewAndNothingOnceStarted) {
  const QString helper = QStringLiteral(KV_TEST_HELPERS_DIR "/kv_storeop");
  const std::pair<posix::Call, int> points[] = {
      {posix::Call::Write, 1}, {posix::Call::Rename, 1}, {posix::Call::Sync, 2}};
  int killsThatLeftTemporaryFiles = 0;
  for (const test::DataRootWrite& write : test::DataRootWrites()) {
    SCOPED_TRACE(write.name);
    test::RestoreFileTree(Root(), oldTree_);
    write.write(Root(), true);
    const test::FileTree newTree = test::ReadFileTree(Root());
    test::SweepFigures figures;
    for (const auto& [call, n] : points) {
      SCOPED_TRACE("killed before call " + std::to_string(static_cast<int>(call)) + " number " +
                   std::to_string(n));
      test::RestoreFileTree(Root(), oldTree_);
      QProcess process;
      process.start(helper, {"write-kill", QString::fromStdString(Root()), write.name,
                             QString::number(static_cast<int>(call)), QString::number(n)});
      ASSERT_TRUE(process.waitForFinished(60000));
      ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
      const bool success = QString::fromUtf8(process.readAllStandardOutput()).trimmed() == "written";
      for (const auto& [name, bytes] : test::ReadFileTree(Root()))
        if (name.find(".~") != std::string::npos) {
          ++killsThatLeftTemporaryFiles;
          break;
        }
      Judge(success, newTree, figures);
    }
    EXPECT_EQ(figures.falseSuccesses, 0);
    EXPECT_EQ(figures.leftovers, 0);
    std::cout << write.name << " killed: " << figures.Describe() << std::endl;
  }
  EXPECT_GT(killsThatLeftTemporaryFiles, 0) << "no kill fell inside a write";
}

// A member who renames the data root away and puts a link to a folder of
// theirs at its name, before any call of the start's clean-up, gets none of
// their files deleted: the clean-up works in the data root as opened.
TEST(AbandonedDataRootTemporaries, AreRemovedInTheDataRootAsOpenedNeverThroughAMembersLink) {
  const std::string abandoned = ".folders.txt.~0123abcd.tmp";
  test::MembersLinkSweep sweep;
  sweep.lay = [&](const std::string& root, const std::string& theirs) {
    for (const std::string& folder : {root, theirs}) test::WriteFileBytes(folder + "/" + abandoned, "half");
  };
  sweep.linkAt = "";
  sweep.run = [](const std::string& root) { RemoveAbandonedDataRootTemporaries(root); };
  sweep.undisturbed = [&](const std::string& root, const std::string&) {
    EXPECT_FALSE(fs::exists(root + "/" + abandoned));
  };
  test::AtEveryCallPutAMembersLink(sweep);
}

}  // namespace
}  // namespace kv
