// Several processes add jobs to one folder's list at the same time while
// another keeps reading it: every job ends up listed once, and no read ever
// sees a list that is half written.
#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>
#include <map>
#include <memory>

#include "files/file_folder_ops.h"
#include "store/data_tree.h"
#include "store/job_lists.h"
#include "support/fake_sleeper.h"
#include "support/folder_directory.h"
#include "support/scripted_user_messages.h"
#include "support/temp_folder.h"

namespace kv {
namespace {

// Creators and reader run as separate processes started before the first wait, so their work on
// folder 3's list can overlap; the final list is checked only once they have all ended.
TEST(JobListContention, ConcurrentCreatorsLoseAndDuplicateNothing) {
  test::TempFolder root;
  test::FakeSleeper sleeper;
  ForceDirectoriesWithRetries(root.Path() + "/Data");
  test::CreateFolderDirectory(root.Path(), 3);

  constexpr int kCreators = 4;
  constexpr int kJobsEach = 25;
  const QString helper = QStringLiteral(KV_TEST_HELPERS_DIR "/kv_storeop");
  const QString rootArg = QString::fromStdString(root.Path());
  std::vector<std::unique_ptr<QProcess>> processes;
  for (int p = 0; p < kCreators; ++p) {
    auto process = std::make_unique<QProcess>();
    // Each creator gets its own prefix, P0-J to P3-J, so a job found missing or doubled at the end
    // points to the process that added it.
    process->start(helper,
                   {"create-jobs", rootArg, "3", QStringLiteral("P%1-J").arg(p), QString::number(kJobsEach)});
    processes.push_back(std::move(process));
  }
  auto reader = std::make_unique<QProcess>();
  reader->start(helper, {"read-lists", rootArg, "3", "400"});

  for (auto& process : processes) {
    // A failed assertion leaves the test here, and destroying the QProcess objects kills whatever
    // still runs.
    ASSERT_TRUE(process->waitForFinished(110000));
    ASSERT_EQ(process->exitCode(), 0) << process->readAllStandardError().toStdString();
    EXPECT_EQ(QString::fromUtf8(process->readAllStandardOutput()).trimmed(),
              QString("created %1").arg(kJobsEach));
  }
  ASSERT_TRUE(reader->waitForFinished(110000));
  // The second and fourth words are the counts checked below, so the size must be right before
  // they are indexed.
  const QStringList words = QString::fromUtf8(reader->readAllStandardOutput()).trimmed().split(' ');
  ASSERT_EQ(words.size(), 4);
  // With no reads at all, the zero below would prove nothing.
  EXPECT_GT(words[1].toInt(), 0) << "the reader never got to read";
  EXPECT_EQ(words[3], "0") << "a read saw a half-written list";

  FileVariable file;
  TJobList jobs;
  int used = 0;
  int free = 0;
  ASSERT_EQ(ReadJobDirectory(file, root.Path(), 3, jobs, used, free, false), kFileOpenDone);
  // The total of 4 * 25 = 100 alone would miss one job lost while another is listed twice, hence
  // the count by name.
  EXPECT_EQ(used, kCreators * kJobsEach);
  std::map<std::string, int> seen;
  for (const TJob& job : jobs)
    if (!job.Name.empty()) ++seen[job.Name];
  // A name that was never listed is created by the lookup with 0, so it fails here too.
  for (int p = 0; p < kCreators; ++p)
    for (int n = 1; n <= kJobsEach; ++n)
      EXPECT_EQ(seen["P" + std::to_string(p) + "-J" + std::to_string(n)], 1) << p << " " << n;
}

}  // namespace
}  // namespace kv
