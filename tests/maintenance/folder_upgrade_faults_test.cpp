// The upgrade of a folder under a failing file layer and under kills: each
// call failing once or from then on, acknowledged but not made, a read cut
// short; a process killed part way. After each run, the recovery that the
// next upgrade or restore runs leaves the old folder or the converted one,
// whole, with nothing of the attempt beside it; no run reports success
// without the converted folder, and no job is set aside for a failure that
// is not its own.
#include <gtest/gtest.h>

#include <QProcess>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <map>
#include <set>
#include <string>

#include "maintenance/folder_upgrade_swap.h"
#include "old_folder_fixture.h"
#include "platform/posix_io.h"
#include "shared/kv_error.h"
#include "store/folder_restore_lock.h"
#include "support/fake_sleeper.h"
#include "support/open_descriptors.h"
#include "support/scripted_user_messages.h"
#include "support/stat_fault_sweep.h"

namespace kv {
namespace {

using posix::Call;
constexpr int kFolder = 7;
constexpr int kVersion = 120;

// Every file below root with its bytes, and every folder as its path and "/":
// an empty folder left behind counts.
using Tree = std::map<std::string, std::string>;

// Every lease left in a claim below root, dated an hour back: the leases of
// a killed run once they ran out, without waiting for them.
void DateLeasesLongPast(const std::string& root) {
  const auto past = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("H.", 0) == 0 && entry.path().parent_path().extension() == ".Lck")
      std::filesystem::last_write_time(entry.path(), past);
  }
}

Tree TreeOf(const std::string& root) {
  Tree tree;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    const std::string name = std::filesystem::relative(entry.path(), root).string();
    if (entry.is_directory())
      tree[name + "/"] = "";
    else
      tree[name] = test::ReadFileBytes(entry.path().string());
  }
  return tree;
}

using test::Differences;

// How runs ended, once the recovery of the next upgrade had run.
struct Figures {
  int runs = 0;
  int succeeded = 0;        // reported success, the folder converted
  int failedOld = 0;        // raised, the old folder whole and nothing beside it
  int failedConverted = 0;  // raised after the converted folder was in place
  int falseSuccesses = 0;   // reported success without the converted folder
  int partial = 0;          // neither the old state nor the converted one
};

std::ostream& operator<<(std::ostream& out, const Figures& f) {
  return out << f.runs << " runs: " << f.succeeded << " succeeded, " << f.failedOld
             << " failed (old folder), " << f.failedConverted << " failed (converted folder), "
             << f.falseSuccesses << " false successes, " << f.partial << " partial states";
}

class FolderUpgradeFaults : public ::testing::Test {
 protected:
  static constexpr Call kCalls[] = {
      Call::Open,     Call::Read,          Call::Write,           Call::Seek,
      Call::Truncate, Call::Close,         Call::Status,          Call::Unlink,
      Call::Rename,   Call::MakeDirectory, Call::RemoveDirectory, Call::ListDirectory,
      Call::Lock,     Call::Sync};

  void SetUp() override {
    Reset();
    before_ = TreeOf(Root());
    {
      posix::FaultInjector counter;
      counter.Pretend(Call::Sync, 1 << 30);
      UpgradeFolder(kVersion, Root(), kFolder, "Shop");
      for (Call call : kCalls) counts_[call] = counter.Calls(call);
    }
    after_ = TreeOf(Root());
    ASSERT_NE(before_, after_);
    // The damaged job is kept aside in the converted state.
    ASSERT_TRUE(after_.count("Data/Data_0007.Unconverted/Job_0002/Job.Txt"));
  }

  const std::string& Root() const { return root_.Path(); }
  void Reset() {
    std::filesystem::remove_all(Root() + "/Data");
    test::WriteVersion120Folder(Root(), kFolder);
  }

  // Runs the upgrade from the old folder with the faults that arm installs,
  // then the recovery, and files the outcome.
  // The next upgrade puts the folder in order; the next opening of one of
  // its jobs removes the lock file a run left.
  void RecoverAsTheNextUpgradeAndOpeningDo() {
    RecoverInterruptedFolderUpgrade(Root(), kFolder);
    RemoveAbandonedFolderRestore(Root(), kFolder);
  }

  struct Outcome {
    bool raised = false;
    bool unsettled = false;  // it said that it cannot be seen which folder is in place
    std::string message;
  };

  void Run(const std::string& what, Figures& figures, const std::function<void(posix::FaultInjector&)>& arm) {
    RunFrom([this] { Reset(); }, before_, after_, what, figures, arm);
  }

  // Writes the old folder with prepare, runs the upgrade with the faults that
  // arm installs, then the recovery, and files the outcome against the old
  // tree (before) and the converted one (after).
  Outcome RunFrom(const std::function<void()>& prepare, const Tree& before, const Tree& after,
                  const std::string& what, Figures& figures,
                  const std::function<void(posix::FaultInjector&)>& arm) {
    prepare();
    const std::set<std::string> descriptors = test::OpenDescriptors();
    Outcome outcome;
    {
      posix::FaultInjector faults;
      arm(faults);
      faults.Pretend(Call::Sync, 1 << 30);
      try {
        UpgradeFolder(kVersion, Root(), kFolder, "Shop");
      } catch (const KvError& e) {
        outcome.raised = true;
        outcome.unsettled = dynamic_cast<const FolderUpgradeUnsettled*>(&e) != nullptr;
        outcome.message = e.Message();
      }
    }
    // Failed closes included, the run let every descriptor it opened go.
    EXPECT_EQ(test::OpenDescriptors(), descriptors) << what;
    RecoverAsTheNextUpgradeAndOpeningDo();
    const Tree now = TreeOf(Root());
    ++figures.runs;
    if (!outcome.raised) {
      if (now == after) {
        ++figures.succeeded;
      } else {
        ++figures.falseSuccesses;
        ADD_FAILURE() << what << ": a success without the converted folder:" << Differences(after, now);
      }
      return outcome;
    }
    EXPECT_FALSE(outcome.message.empty()) << what;
    if (now == before) {
      ++figures.failedOld;
    } else if (now == after) {
      ++figures.failedConverted;
      // A failure that leaves the converted folder in place was one whose
      // swap could not be judged, and it said so.
      EXPECT_TRUE(outcome.unsettled) << what
                                     << ": a failure reported for a converted folder: " << outcome.message;
    } else {
      ++figures.partial;
      ADD_FAILURE() << what
                    << ": left neither the old folder nor the converted one:" << Differences(before, now)
                    << "\n"
                    << outcome.message;
    }
    return outcome;
  }

  // Call numbers 0 .. count-1, at most about `most` of them, evenly spread,
  // the first and the last always among them.
  static std::vector<int> Sample(int count, int most) {
    std::vector<int> at;
    const int step = std::max(1, (count + most - 1) / most);
    for (int i = 0; i < count; i += step) at.push_back(i);
    if (count > 0 && at.back() != count - 1) at.push_back(count - 1);
    return at;
  }

  test::TempFolder root_;
  test::FakeSleeper sleeper_;
  Tree before_, after_;
  std::map<Call, int> counts_;
};

const char* CallName(Call call) {
  switch (call) {
    case Call::Open:
      return "open";
    case Call::Read:
      return "read";
    case Call::Write:
      return "write";
    case Call::Seek:
      return "seek";
    case Call::Truncate:
      return "truncate";
    case Call::Close:
      return "close";
    case Call::Status:
      return "stat";
    case Call::Unlink:
      return "unlink";
    case Call::Rename:
      return "rename";
    case Call::MakeDirectory:
      return "mkdir";
    case Call::RemoveDirectory:
      return "rmdir";
    case Call::ListDirectory:
      return "list";
    case Call::Lock:
      return "lock";
    case Call::Sync:
      return "sync";
    default:
      return "other";
  }
}

TEST_F(FolderUpgradeFaults, EveryCallFailingOnceOrFromThenOnLeavesTheOldFolderOrTheConvertedOne) {
  // A probe whose close fails says so (the file was let go all the same);
  // no other message is shown.
  test::ScriptedUserMessages messages;
  messages.AnswerAllWithDefault();
  Figures once, always;
  for (Call call : kCalls) {
    // Every read, since reading the jobs is what the conversion does; a spread
    // of the other calls.
    for (int at : Sample(counts_[call], call == Call::Read ? counts_[call] : 3)) {
      const std::string where = std::string(CallName(call)) + " " + std::to_string(at);
      Run(where + " failing once", once, [&](posix::FaultInjector& f) { f.Fail(call, EIO, 1, at); });
    }
    for (int at : Sample(counts_[call], 2)) {
      const std::string where = std::string(CallName(call)) + " " + std::to_string(at);
      Run(where + " failing from then on", always,
          [&](posix::FaultInjector& f) { f.Fail(call, EIO, 1 << 30, at); });
    }
  }
  std::cout << "failing once: " << once << "\nfailing from then on: " << always << std::endl;
  for (const std::string& text : messages.Texts())
    EXPECT_NE(text.find("but it subsequently could not be closed"), std::string::npos) << text;
  EXPECT_GT(once.succeeded, 0);
  EXPECT_GT(always.failedOld, 0);
}

TEST_F(FolderUpgradeFaults, CallsAcknowledgedButNotMadeAndReadsCutShortNeverPassForSuccess) {
  Figures pretended, cutShort;
  for (Call call : {Call::Unlink, Call::Rename, Call::MakeDirectory, Call::RemoveDirectory}) {
    for (int at : Sample(counts_[call], 3)) {
      Run(std::string(CallName(call)) + " " + std::to_string(at) + " pretended", pretended,
          [&](posix::FaultInjector& f) { f.Pretend(call, 1, at); });
    }
  }
  for (int at : Sample(counts_[Call::Read], 6)) {
    Run("read " + std::to_string(at) + " cut to nothing", cutShort,
        [&](posix::FaultInjector& f) { f.Shorten(Call::Read, 0, 1, at); });
    Run("read " + std::to_string(at) + " cut to one byte", cutShort,
        [&](posix::FaultInjector& f) { f.Shorten(Call::Read, 1, 1, at); });
  }
  std::cout << "pretended: " << pretended << "\nreads cut short: " << cutShort << std::endl;
  EXPECT_GT(pretended.succeeded, 0);
}

// A job that reads well but whose staging copy cannot be opened is no job
// that cannot be converted: the upgrade fails and names the file, and nothing
// is set aside.
TEST_F(FolderUpgradeFaults, AFileThatCannotBeReadFailsTheUpgradeInsteadOfSettingTheJobAside) {
  Reset();
  posix::FaultInjector faults;
  faults.Fail(Call::Open, EIO, 1 << 30, 0, "/Data/Data_0007/Ww_0001");
  try {
    UpgradeFolder(kVersion, Root(), kFolder, "Shop");
    ADD_FAILURE() << "the upgrade reported success";
  } catch (const KvError& e) {
    EXPECT_NE(e.Message().find("Ww_0001"), std::string::npos) << e.Message();
  }
  faults.ClearRules();
  EXPECT_EQ(TreeOf(Root()), before_) << Differences(before_, TreeOf(Root()));
}

// Job 1 gets printout options in the old record and a history of the 16-bit
// layout, under their old names: the conversions of the reports and of the
// store read them.
void AddOldPrintoutOptionsAndHistory(const std::string& root) {
  const std::string dir = GetFolderDirectory(root, kFolder);
  std::string record(1325, '\0');
  record.replace(767, 5, "\x04K-77");  // Contract
  test::WriteFileBytes(dir + "/PrntInfo.A", record);
  test::ByteBuilder history;
  for (int cell : std::initializer_list<int>{1, 1998, 5, 4, 'B', '1', '2', ' ', ' ', ' ', ' ', ' ', ' ', 4})
    history.LittleWord(cell);
  test::WriteFileBytes(dir + "/ShippedA", history);
}

// A read of the printout options or of the history failing once in their
// conversions is no verdict on what the files hold: the upgrade fails,
// naming the file, with the old folder whole. A read cut short is read again.
TEST_F(FolderUpgradeFaults, AReadFailingInThePrintoutOrHistoryConversionFailsTheUpgrade) {
  const std::string staged = "Data_0007.Upgrading/Data/Data_0007/";
  auto reset = [&] {
    Reset();
    AddOldPrintoutOptionsAndHistory(Root());
  };
  reset();
  const Tree before = TreeOf(Root());
  std::map<std::string, int> opens;  // of each file in the staging copy, by its current name
  {
    posix::FaultInjector counter;
    for (const std::string file : {"PrntInfo._0001", "Shipped_0001"})
      for (int n = 0; n < 8; ++n)
        counter.Before(
            Call::Open, [&opens, file] { ++opens[file]; }, 0, staged + file);
    counter.Pretend(Call::Sync, 1 << 30);
    UpgradeFolder(kVersion, Root(), kFolder, "Shop");
  }
  const Tree after = TreeOf(Root());
  ASSERT_EQ(after.at("Data/Data_0007/PrntInfo._0001").substr(0, 9), "2.3\r\nK-77");
  ASSERT_EQ(after.at("Data/Data_0007/Shipped_0001").size(), 4u * (4 + 20 + 596));

  for (const auto& [file, count] : opens) {
    Figures figures;
    for (int open = 0; open < count; ++open) {
      for (int read = 0; read < 2; ++read) {
        for (const bool cutShort : {false, true}) {
          const std::string what = file + " open " + std::to_string(open) + ", read " + std::to_string(read) +
                                   (cutShort ? " after it cut short" : " after it failing once");
          const Outcome outcome =
              RunFrom(reset, before, after, what, figures, [&](posix::FaultInjector& faults) {
                faults.Before(
                    Call::Open,
                    [&faults, read, cutShort] {
                      if (cutShort)
                        faults.Shorten(Call::Read, 1, 1, read);
                      else
                        faults.Fail(Call::Read, EIO, 1, read);
                    },
                    open, staged + file);
              });
          if (!outcome.raised) continue;
          EXPECT_NE(outcome.message.find(Root() + "/"), std::string::npos) << what << ": " << outcome.message;
          // The first read after the file's first open is the conversion's own.
          if (open == 0 && read == 0 && !cutShort) {
            EXPECT_NE(outcome.message.find(file), std::string::npos) << what << ": " << outcome.message;
          }
        }
      }
    }
    std::cout << file << ": " << figures << std::endl;
    EXPECT_GT(figures.failedOld, 0) << file;
    EXPECT_EQ(figures.failedConverted, 0) << file;
  }
}

// Copying a job aside fails part way (its files are copied into its place,
// each made there under a name of its own, but its note cannot be): neither
// the failed upgrade nor the next one leaves a part of it.
constexpr const char* kKeptNoteSaved = ".Job.Txt.~";

TEST_F(FolderUpgradeFaults, AJobSetAsideInPartIsRemoved) {
  Reset();
  {
    posix::FaultInjector faults;
    faults.Fail(Call::Open, EIO, 1 << 30, 0, kKeptNoteSaved);
    EXPECT_THROW(UpgradeFolder(kVersion, Root(), kFolder, "Shop"), KvError);
  }
  EXPECT_EQ(TreeOf(Root()), before_) << Differences(before_, TreeOf(Root()));

  // The same cut short with its clean-up failing too: the next upgrade's
  // recovery removes it.
  Reset();
  {
    posix::FaultInjector faults;
    faults.Fail(Call::Open, EIO, 1 << 30, 0, kKeptNoteSaved);
    faults.Fail(Call::RemoveDirectory, EIO, 1 << 30, 0, "Job_0002");
    EXPECT_THROW(UpgradeFolder(kVersion, Root(), kFolder, "Shop"), KvError);
  }
  ASSERT_TRUE(std::filesystem::exists(UnconvertedJobFolderPath(Root(), kFolder, 2, 1)));
  RecoverAsTheNextUpgradeAndOpeningDo();
  EXPECT_EQ(TreeOf(Root()), before_) << Differences(before_, TreeOf(Root()));
}

// A job kept by an earlier upgrade is not this upgrade's to remove.
TEST_F(FolderUpgradeFaults, JobsKeptByAnEarlierUpgradeStay) {
  Reset();
  const std::string earlier = UnconvertedJobFolderPath(Root(), kFolder, 2, 1);
  std::filesystem::create_directories(earlier);
  test::WriteFileBytes(earlier + "/Job.Txt", "Job: Damaged\r\n");
  const Tree withEarlier = TreeOf(Root());
  {
    posix::FaultInjector faults;
    faults.Fail(Call::Open, EIO, 1 << 30, 0, kKeptNoteSaved);
    faults.Fail(Call::RemoveDirectory, EIO, 1 << 30, 0, "Job_0002.2");
    EXPECT_THROW(UpgradeFolder(kVersion, Root(), kFolder, "Shop"), KvError);
  }
  RecoverAsTheNextUpgradeAndOpeningDo();
  EXPECT_EQ(TreeOf(Root()), withEarlier) << Differences(withEarlier, TreeOf(Root()));

  const FolderUpgradeReport report = UpgradeFolder(kVersion, Root(), kFolder, "Shop");
  ASSERT_EQ(report.JobsSetAside.size(), 1u);
  EXPECT_EQ(report.JobsSetAside[0].KeptIn, UnconvertedJobFolderPath(Root(), kFolder, 2, 2));
  EXPECT_EQ(test::ReadFileBytes(earlier + "/Job.Txt"), "Job: Damaged\r\n");
}

// A process killed at a chosen call, then the recovery of the next upgrade:
// the old folder or the converted one, with or without the kept job as each
// needs, and nothing else.
TEST_F(FolderUpgradeFaults, AKilledUpgradeLeavesTheOldFolderOrTheConvertedOne) {
  // The renames of a swap in two steps, counted in a run of this process.
  int twoStepRenames = 0;
  {
    Reset();
    posix::FaultInjector counter;
    counter.Fail(Call::Rename, EINVAL, 1, 0, ".Upgraded");
    UpgradeFolder(kVersion, Root(), kFolder, "Shop");
    twoStepRenames = counter.Calls(Call::Rename);
  }
  // The last writes and folders made are those of the job kept aside; the
  // last renames swap the converted folder in, the last deletes remove the
  // old folder after the swap.
  std::vector<std::pair<std::string, bool>> kills = {{"write:0", false}};
  for (int back : {1, 3, 5, 7})
    kills.push_back({"write:" + std::to_string(counts_[Call::Write] - back), false});
  for (int back : {1, 2})
    kills.push_back({"mkdir:" + std::to_string(counts_[Call::MakeDirectory] - back), false});
  for (int back : {1, 2}) kills.push_back({std::to_string(counts_[Call::Rename] - back), false});
  for (int back : {1, 2, 3}) kills.push_back({std::to_string(twoStepRenames - back), true});
  kills.push_back({"unlink:" + std::to_string(counts_[Call::Unlink] - 1), false});
  Figures figures;
  for (const auto& [killAt, twoSteps] : kills) {
    const std::string what = killAt + (twoSteps ? " two-step" : "");
    Reset();
    QProcess helper;
    QStringList arguments = {QString::fromStdString(Root()), QString::number(kFolder),
                             QString::number(kVersion), QString::fromStdString(killAt)};
    if (twoSteps) arguments << "two-step";
    helper.start(QString(KV_TEST_HELPERS_DIR) + "/kv_upgrade_folder", arguments);
    ASSERT_TRUE(helper.waitForFinished(60000));
    const bool finished = helper.exitStatus() == QProcess::NormalExit && helper.exitCode() == 0;
    // A run killed in its take leaves its lease empty, which this computer
    // counts as a take under way until the lease ran out: the next upgrade
    // comes after that.
    if (!finished) DateLeasesLongPast(Root());
    RecoverAsTheNextUpgradeAndOpeningDo();
    const Tree now = TreeOf(Root());
    ++figures.runs;
    if (now == after_) {
      ++(finished ? figures.succeeded : figures.failedConverted);
    } else if (now == before_ && !finished) {
      ++figures.failedOld;
    } else {
      ++(finished ? figures.falseSuccesses : figures.partial);
      ADD_FAILURE() << what << ": " << helper.readAllStandardOutput().toStdString()
                    << Differences(after_, now);
    }
  }
  std::cout << "killed: " << figures << std::endl;
  EXPECT_GT(figures.failedOld, 0);
  EXPECT_GT(figures.failedConverted, 0);
}

}  // namespace
}  // namespace kv
