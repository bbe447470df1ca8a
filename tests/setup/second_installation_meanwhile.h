#pragma once
// Two runs of Quillet --new-system into one folder: the first (kv_new_system)
// stops itself part-way through its installation, the second runs to its end
// meanwhile, and then the first goes on. The second must stop at the first's
// mark, say that another installation is running and touch nothing of the
// first's; the first must then install the whole system. The second may
// reach the folder through another path (another client of a share).
#include <gtest/gtest.h>
#include <sys/types.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>

#include "files/system_folder.h"
#include "support/kill_at_call.h"

namespace kv::test {

// Every name below folder with its size ("/" for a folder).
inline std::map<std::string, std::string> NamesAndSizesBelow(const std::string& folder) {
  std::map<std::string, std::string> found;
  std::error_code error;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error)) {
    const std::string name = std::filesystem::relative(entry.path(), folder).string();
    found[name] = entry.is_directory() ? "/" : std::to_string(entry.file_size());
  }
  return found;
}

// A run of kv_new_system, which waits for real as a user's run does: the
// fake sleeper of the test is not its own.
inline void StartNewSystemRun(QProcess& run, const QStringList& arguments) {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.remove("KV_FORBID_REAL_SLEEP");
  run.setProcessEnvironment(environment);
  run.start(QString(KV_TEST_HELPERS_DIR) + "/kv_new_system", arguments);
}

// Whether the process has stopped itself (state T in /proc), waiting up to a minute.
inline bool StoppedWithinAMinute(qint64 pid) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (std::chrono::steady_clock::now() < until) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos) return false;  // ended
    if (text.size() > close + 2 && text[close + 2] == 'T') return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

// The first run into first paused before its call number pauseAt of the
// kind (support/kill_at_call.h), the second into second (the same folder)
// meanwhile; building is where the first builds (the folder itself, or the
// folder beside it with ".partial").
inline void SecondInstallationMeanwhile(const std::string& media, const std::string& first,
                                        const std::string& second, const std::string& building,
                                        const std::string& kind, int pauseAt) {
  QProcess firstRun;
  StartNewSystemRun(firstRun, {QString::fromStdString(media), QString::fromStdString(first),
                               QString::fromStdString("pause:" + kind), QString::number(pauseAt)});
  ASSERT_TRUE(firstRun.waitForStarted(30000));
  if (!StoppedWithinAMinute(firstRun.processId())) {
    firstRun.kill();
    firstRun.waitForFinished(30000);
    FAIL() << "the first run did not reach its pause: " << firstRun.readAllStandardError().toStdString();
  }
  const auto built = NamesAndSizesBelow(building);
  EXPECT_FALSE(built.empty());

  QProcess secondRun;
  StartNewSystemRun(secondRun, {QString::fromStdString(media), QString::fromStdString(second)});
  EXPECT_TRUE(secondRun.waitForFinished(120000));
  const std::string told = secondRun.readAllStandardError().toStdString();
  EXPECT_EQ(secondRun.exitCode(), 1) << told;
  // Where the place shows the first run's hold to this computer only
  // through a refused delete (smbnetfs), which the second run does not try
  // on a folder it did not make, the mark is told as what it may be.
  EXPECT_TRUE(told.find("another installation of the system into it is running") != std::string::npos ||
              told.find("another installation of the system into it may be running") != std::string::npos)
      << told;
  EXPECT_EQ(NamesAndSizesBelow(building), built);

  ::kill(static_cast<pid_t>(firstRun.processId()), SIGCONT);
  EXPECT_TRUE(firstRun.waitForFinished(120000));
  EXPECT_EQ(firstRun.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(firstRun.exitCode(), 0) << firstRun.readAllStandardError().toStdString();
  EXPECT_TRUE(IsValidSystemFolder(first));
  EXPECT_FALSE(std::filesystem::exists(first + ".partial"));
  EXPECT_FALSE(std::filesystem::exists(first + "/Quillet-New-System.Lck"));
}

// The number of writes a whole run makes, counted by a run of kv_new_system
// into a folder of its own beside folder; 0 when it did not end so.
inline int WritesOfAWholeRun(const std::string& media, const std::string& folder) {
  QProcess counting;
  StartNewSystemRun(counting, {QString::fromStdString(media), QString::fromStdString(folder + "-counted"),
                               QStringLiteral("write"), QStringLiteral("-1")});
  if (!counting.waitForFinished(120000) || counting.exitCode() != 0) {
    ADD_FAILURE() << "the counting run failed: " << counting.readAllStandardError().toStdString();
    return 0;
  }
  const std::string output = counting.readAllStandardOutput().toStdString();
  const std::size_t done = output.rfind("done");
  if (done == std::string::npos) return 0;
  const auto calls = CallCountsOf(output.substr(done));
  std::error_code error;
  std::filesystem::remove_all(folder + "-counted", error);
  return calls.count("write") ? calls.at("write") : 0;
}

}  // namespace kv::test
