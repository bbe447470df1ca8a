#pragma once
// Starts a program as user 65534 through setpriv. Tests run as root, whom no
// folder refuses; as another user a folder root keeps private (mode 0700) is
// refused by the kernel itself, as a shop's share refuses a user.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QStringList>
#include <string>

#include "support/temp_folder.h"

namespace kv::test {

class ProgramAsNobody {
 public:
  // Why a program cannot run as another user here; empty when it can.
  static std::string Unavailable() {
    const QString setpriv = QStandardPaths::findExecutable("setpriv");
    if (setpriv.isEmpty() || ::geteuid() != 0) return "needs root and setpriv to act as another user";
    QProcess probe;
    probe.start(setpriv, Prefix() + QStringList{"/bin/true"});
    if (!probe.waitForFinished(30000) || probe.exitCode() != 0)
      return "setpriv cannot run a program as user 65534 here";
    return {};
  }

  // Starts program with a home of the user's own, where its private
  // folders go.
  ProgramAsNobody(const QString& program, const QStringList& arguments) {
    EXPECT_EQ(::chown(home_.Path().c_str(), 65534, 65534), 0) << home_.Path();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("HOME", QString::fromStdString(home_.Path()));
    environment.insert("XDG_CONFIG_HOME", QString::fromStdString(home_ / "config"));
    environment.insert("XDG_CACHE_HOME", QString::fromStdString(home_ / "cache"));
    environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(home_ / "runtime"));
    environment.remove("KV_FORBID_REAL_SLEEP");
    process_.setProcessEnvironment(environment);
    process_.setWorkingDirectory(QString::fromStdString(home_.Path()));
    process_.start(QStandardPaths::findExecutable("setpriv"), Prefix() + QStringList{program} + arguments);
  }
  ~ProgramAsNobody() {
    if (process_.state() != QProcess::NotRunning) {
      process_.kill();
      process_.waitForFinished(10000);
    }
  }

  QProcess& Process() { return process_; }
  // Everything the program wrote to standard error so far.
  const std::string& Errors() {
    errors_ += process_.readAllStandardError().toStdString();
    return errors_;
  }

  // The run ended by itself, with an exit code and not on a signal (an abort
  // on an uncaught error ends on SIGABRT).
  void ExpectEndedCleanly(int timeoutMs = 60000) {
    ASSERT_TRUE(process_.waitForFinished(timeoutMs)) << "still running: " << Errors();
    EXPECT_EQ(process_.exitStatus(), QProcess::NormalExit) << Errors();
    EXPECT_EQ(Errors().find("terminate called"), std::string::npos) << Errors();
  }

 private:
  static QStringList Prefix() { return {"--reuid=65534", "--regid=65534", "--clear-groups"}; }

  TempFolder home_;
  QProcess process_;
  std::string errors_;
};

}  // namespace kv::test
