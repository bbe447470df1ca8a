#pragma once
// A print server of the test's own: cupsd with its configuration, spool,
// logs and socket in a folder of the test, and queues whose device is a file
// in that folder. The machine's own print system is never asked: the
// constructor points CUPS_SERVER at the private socket, for the program's
// own calls and for Qt's print support alike, before either has asked a
// server anything.
//
// Each queue is raw (no driver, no filter): what a job sends is what lands
// in its file, through a small backend of the test's (cupsd's own file
// device writes nothing for a raw queue).
#include <sys/stat.h>

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QThread>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "support/temp_folder.h"

namespace kv::test {

class PrivatePrintServer {
 public:
  explicit PrivatePrintServer(const std::string& folder) : folder_(folder) {
    namespace fs = std::filesystem;
    const QString cupsd = QStandardPaths::findExecutable("cupsd", {"/usr/sbin", "/sbin", "/usr/local/sbin"});
    if (cupsd.isEmpty())
      throw std::runtime_error("cupsd is not installed (scripts/deps installs cups-daemon)");
    for (const char* sub :
         {"conf/ppd", "conf/ssl", "spool/tmp", "cache", "state", "log", "bin/backend", "out"})
      fs::create_directories(folder_ + "/" + sub);
    // cupsd starts every filter and backend through its own helpers.
    fs::create_directory_symlink("/usr/lib/cups/daemon", folder_ + "/bin/daemon");
    fs::create_directory_symlink("/usr/lib/cups/filter", folder_ + "/bin/filter");
    WriteFileBytes(folder_ + "/bin/backend/testfile",
                   "#!/bin/sh\n"
                   "[ $# -eq 0 ] && { echo 'direct testfile \"Unknown\" \"Test file\"'; exit 0; }\n"
                   "out=${DEVICE_URI#testfile:}\n"
                   "if [ $# -ge 6 ]; then cat \"$6\" >> \"$out\"; else cat >> \"$out\"; fi\n");
    // Owner only: cupsd runs such a backend as its own user, so the file in
    // the test's private folder can be written also when that user is root.
    ::chmod((folder_ + "/bin/backend/testfile").c_str(), 0700);
    WriteFileBytes(folder_ + "/conf/cups-files.conf",
                   "ServerRoot " + folder_ + "/conf\nServerBin " + folder_ + "/bin\nRequestRoot " + folder_ +
                       "/spool\nTempDir " + folder_ + "/spool/tmp\nCacheDir " + folder_ +
                       "/cache\nStateDir " + folder_ + "/state\nErrorLog " + folder_ +
                       "/log/error_log\nAccessLog " + folder_ + "/log/access_log\nPageLog " + folder_ +
                       "/log/page_log\nPrintcap " + folder_ + "/state/printcap\nDataDir /usr/share/cups\n");
    WriteFileBytes(folder_ + "/conf/cupsd.conf",
                   "Listen " + Socket() +
                       "\nLogLevel warn\nBrowsing No\nWebInterface No\n"
                       "<Location />\nOrder allow,deny\nAllow all\n</Location>\n"
                       "<Location /admin>\nOrder allow,deny\nAllow all\n</Location>\n"
                       "<Policy default>\n<Limit All>\nOrder deny,allow\n</Limit>\n</Policy>\n");
    ::setenv("CUPS_SERVER", Socket().c_str(), 1);
    daemon_.setProcessChannelMode(QProcess::ForwardedChannels);
    daemon_.start(cupsd,
                  {"-f", "-c", Q(folder_ + "/conf/cupsd.conf"), "-s", Q(folder_ + "/conf/cups-files.conf")});
    if (!daemon_.waitForStarted(10000)) throw std::runtime_error("cupsd did not start");
    // Ready once it answers on its socket.
    Poll([this] { return Run("lpstat", {"-r"}).contains("scheduler is running"); }, "cupsd did not answer");
  }

  ~PrivatePrintServer() {
    daemon_.terminate();
    if (!daemon_.waitForFinished(10000)) daemon_.kill();
    daemon_.waitForFinished(10000);
  }

  PrivatePrintServer(const PrivatePrintServer&) = delete;
  PrivatePrintServer& operator=(const PrivatePrintServer&) = delete;

  std::string Socket() const { return folder_ + "/cups.sock"; }

  // A raw queue, enabled and accepting; returns the file its jobs land in.
  std::string AddRawQueue(const std::string& name) {
    const std::string out = folder_ + "/out/" + name + ".bin";
    Run("lpadmin", {"-p", Q(name), "-E", "-v", Q("testfile:" + out)});
    if (!Run("lpstat", {"-p", Q(name)}).contains("enabled"))
      throw std::runtime_error("the queue " + name + " could not be added");
    return out;
  }

  // Waits until the server has handed every job to its device.
  void WaitUntilEveryJobIsDone() {
    Poll(
        [this] {
          return Run("lpstat", {"-W", "not-completed", "-o"}).trimmed().isEmpty();
        },
        "a print job was not completed");
  }
  int CompletedJobs() {
    return static_cast<int>(
        Run("lpstat", {"-W", "completed", "-o"}).trimmed().split('\n', Qt::SkipEmptyParts).size());
  }

  // Standard output of one of the print system's commands, run against this
  // server only.
  QString Run(const QString& program, QStringList arguments) {
    arguments.prepend(Q(Socket()));
    arguments.prepend("-h");
    QProcess p;
    p.start(program, arguments);
    if (!p.waitForFinished(30000)) throw std::runtime_error(program.toStdString() + " did not finish");
    return QString::fromLocal8Bit(p.readAllStandardOutput());
  }

 private:
  static QString Q(const std::string& s) { return QString::fromStdString(s); }
  // The server works in its own time: ask again for up to 20 seconds.
  template <typename Condition>
  void Poll(Condition done, const char* failure) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) throw std::runtime_error(failure);
      QThread::msleep(50);
    }
  }

  std::string folder_;
  QProcess daemon_;
};

}  // namespace kv::test
