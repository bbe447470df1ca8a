#pragma once
// Processes that open one job of a folder over and over (kv_open_job_loop)
// while a test restores or upgrades the folder over and over, and their
// tally once they have ended. They run for KV_SWAP_RACE_MS (3 s unless
// asked for a longer soak). Their file layer's pauses only yield, so that
// they come at the folder as often as they can, unless the test asks them to
// last pauseMicroseconds for each millisecond of the program's.
#include <gtest/gtest.h>

#include <QProcess>
#include <QString>
#include <QStringList>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kv::test {

class OpenJobLoops {
 public:
  struct Tally {
    int openings = 0;
    int taken = 0;
    int lost = 0;
  };

  OpenJobLoops(const std::string& root, int folder, int job, int count,
               std::optional<int> pauseMicroseconds = std::nullopt) {
    const char* asked = std::getenv("KV_SWAP_RACE_MS");
    const int runMs = asked != nullptr ? std::atoi(asked) : 3000;
    QStringList arguments{QString::fromStdString(root), QString::number(folder), QString::number(job),
                          QString::number(runMs)};
    if (pauseMicroseconds) arguments << QString::number(*pauseMicroseconds);
    for (int i = 0; i < count; ++i) {
      openers_.push_back(std::make_unique<QProcess>());
      openers_.back()->start(QString(KV_TEST_HELPERS_DIR) + "/kv_open_job_loop", arguments);
      started_ = openers_.back()->waitForStarted(30000) && started_;
    }
  }

  bool Started() const { return started_; }

  // Waits until each opener still running has ended one more opening: a
  // restore or upgrade right after another would hold the folder's restore
  // lock nearly all the time, and every opening would be refused for it.
  // False once every opener has ended.
  bool RunningAfterAnOpening() {
    bool any = false;
    for (auto& opener : openers_) {
      opener->setReadChannel(QProcess::StandardError);
      if (opener->state() != QProcess::NotRunning && opener->bytesAvailable() == 0)
        opener->waitForReadyRead(30000);
      opener->readAll();
      opener->waitForFinished(0);
      any = any || opener->state() != QProcess::NotRunning;
    }
    return any;
  }

  // What the ended openers did. Each must have ended normally, held the job
  // at least once, never held a lock file that the folder's name no longer
  // led to, and been refused only for the job or the folder in use.
  Tally Ended() const {
    Tally tally;
    for (const auto& opener : openers_) {
      EXPECT_EQ(opener->exitStatus(), QProcess::NormalExit);
      const std::string output = opener->readAllStandardOutput().toStdString();
      int tried = 0;
      int held = 0;
      int lost = -1;
      int failed = -1;
      EXPECT_EQ(
          std::sscanf(output.c_str(), "openings %d held %d lost %d failed %d", &tried, &held, &lost, &failed),
          4)
          << output;
      EXPECT_EQ(lost, 0) << output;
      EXPECT_EQ(failed, 0) << output;
      EXPECT_GT(held, 0) << output;
      tally.openings += tried;
      tally.taken += held;
      tally.lost += lost;
    }
    return tally;
  }

 private:
  std::vector<std::unique_ptr<QProcess>> openers_;
  bool started_ = true;
};

}  // namespace kv::test
