#pragma once
// A second program that takes one hold (the kv_hold_taker helper of
// tests/shared/helpers), for tests of who holds what between programs and
// computers: its first line says whether it holds ("held" and the reach,
// "refused", "failed: ..."); it keeps a hold until Stop(). With a call kind
// and a number it kills itself before that call (kill_at_call.h).
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <string>

namespace kv::test {

class HoldTakerProcess {
 public:
  // kind: "lock", "program" or "test" (see the helper).
  HoldTakerProcess(const std::string& kind, const std::string& path, const std::string& call = {},
                   int killAt = -1) {
    QStringList arguments{QString::fromStdString(kind), QString::fromStdString(path)};
    if (!call.empty()) arguments << QString::fromStdString(call) << QString::number(killAt);
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // A program of its own, it waits as the system's programs do: a refusal
    // is looked at again for as long as a server may take to see a close.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("KV_FORBID_REAL_SLEEP"));
    process_.setProcessEnvironment(environment);
    process_.start(QStringLiteral(KV_TEST_HELPERS_DIR "/kv_hold_taker"), arguments);
    if (!process_.waitForStarted(30000)) {
      ADD_FAILURE() << "kv_hold_taker did not start";
      return;
    }
    firstLine_ = NextLine();
  }
  ~HoldTakerProcess() {
    Stop();
    if (process_.state() != QProcess::NotRunning) {
      process_.kill();
      process_.waitForFinished(30000);
    }
  }
  HoldTakerProcess(const HoldTakerProcess&) = delete;
  HoldTakerProcess& operator=(const HoldTakerProcess&) = delete;

  // "held locks-cross", "held server-keeps-open-files", "held
  // this-computer-only", "refused", "failed: ..."; empty when it ended first
  // (killed).
  const std::string& FirstLine() const { return firstLine_; }
  bool Holds() const { return firstLine_.rfind("held", 0) == 0; }

  // Lets the hold go and waits for the end; the line it printed last (the
  // call counts of a counting run).
  std::string Stop() {
    if (process_.state() == QProcess::NotRunning) return {};
    process_.write("stop\n");
    process_.closeWriteChannel();
    if (!process_.waitForFinished(30000)) {
      ADD_FAILURE() << "kv_hold_taker did not end";
      process_.kill();
      process_.waitForFinished(30000);
    }
    return NextLine();
  }
  // Ends it as a crash would, the hold not let go.
  void Kill() {
    process_.kill();
    process_.waitForFinished(30000);
  }

 private:
  std::string NextLine() {
    while (!process_.canReadLine() && process_.state() != QProcess::NotRunning &&
           process_.waitForReadyRead(30000)) {
    }
    if (!process_.canReadLine()) return process_.readAll().trimmed().toStdString();
    return process_.readLine().trimmed().toStdString();
  }

  QProcess process_;
  std::string firstLine_;
};

}  // namespace kv::test
