#pragma once
// Two real users of one shop's group, made for a test and deleted after it,
// as the README's steps for a shop make them: each user with a group of its
// own and a member of the shop's group. Programs run as either through
// setpriv with the user's groups, so the kernel, not the program, decides
// what each may do, and owners have names. Needs root, useradd and setpriv.
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QStringList>
#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_folder.h"

namespace kv::test {

class ShopUsers {
 public:
  // Why the users cannot be made here; empty when they can.
  static std::string Unavailable() {
    if (::geteuid() != 0) return "needs root to make users";
    for (const char* tool : {"useradd", "userdel", "groupadd", "groupdel", "setpriv"})
      if (QStandardPaths::findExecutable(tool).isEmpty() &&
          QStandardPaths::findExecutable(tool, {"/usr/sbin", "/sbin"}).isEmpty())
        return std::string("needs ") + tool + " to make users and act as them";
    return {};
  }

  // Names carry the process number: the cases of one test program may run
  // side by side.
  ShopUsers()
      : group_("kvshop" + std::to_string(::getpid())),
        first_("kvann" + std::to_string(::getpid())),
        second_("kvbob" + std::to_string(::getpid())) {
    made_ = Tool("groupadd", {QString::fromStdString(group_)}) && Tool("useradd", Account(first_)) &&
            Tool("useradd", Account(second_));
  }
  ~ShopUsers() {
    // Before the users whose groups they are in.
    for (const std::string& user : further_) Tool("userdel", {QString::fromStdString(user)}, false);
    Tool("userdel", {QString::fromStdString(first_)}, false);
    Tool("userdel", {QString::fromStdString(second_)}, false);
    Tool("groupdel", {QString::fromStdString(group_)}, false);
  }
  ShopUsers(const ShopUsers&) = delete;
  ShopUsers& operator=(const ShopUsers&) = delete;

  // A further user, made with the given options of useradd for its groups
  // ("--gid", group: a user whose primary group that is), deleted with the
  // others; its name carries the process number and the number given.
  std::string AddUser(int number, const QStringList& groupOptions) {
    const std::string user = "kvcy" + std::to_string(::getpid()) + "n" + std::to_string(number);
    further_.push_back(user);
    return Tool("useradd", QStringList{"--no-create-home", "--shell", "/usr/sbin/nologin"} + groupOptions +
                               QStringList{QString::fromStdString(user)})
               ? user
               : std::string();
  }

  bool Made() const { return made_; }
  const std::string& Group() const { return group_; }
  // The shop group's number; -1 when the group cannot be found.
  gid_t GroupId() const {
    const group* entry = ::getgrnam(group_.c_str());
    return entry ? entry->gr_gid : static_cast<gid_t>(-1);
  }
  const std::string& First() const { return first_; }
  const std::string& Second() const { return second_; }
  static uid_t IdOf(const std::string& user) {
    const passwd* entry = ::getpwnam(user.c_str());
    return entry ? entry->pw_uid : static_cast<uid_t>(-1);
  }

  struct Run {
    bool ended = false;
    int exitCode = -1;
    std::string output;
    std::string errors;
  };

  // Runs program as user, with the user's groups and a home and private
  // folders of its own under home (made here, the user's), and waits for it
  // to end; one still running after timeoutMs is killed.
  static Run RunAs(const std::string& user, const std::string& home, const QString& program,
                   const QStringList& arguments, int timeoutMs) {
    ::mkdir(home.c_str(), 0700);
    for (const char* sub : {"/config", "/cache", "/runtime"}) ::mkdir((home + sub).c_str(), 0700);
    for (const char* sub : {"", "/config", "/cache", "/runtime"})
      EXPECT_EQ(::chown((home + sub).c_str(), IdOf(user), static_cast<gid_t>(-1)), 0) << home << sub;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("HOME", QString::fromStdString(home));
    environment.insert("XDG_CONFIG_HOME", QString::fromStdString(home + "/config"));
    environment.insert("XDG_CACHE_HOME", QString::fromStdString(home + "/cache"));
    environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(home + "/runtime"));
    environment.insert("USER", QString::fromStdString(user));
    environment.insert("LOGNAME", QString::fromStdString(user));
    environment.remove("KV_FORBID_REAL_SLEEP");
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(QString::fromStdString(home));
    const QString name = QString::fromStdString(user);
    process.start(QStandardPaths::findExecutable("setpriv"),
                  QStringList{"--reuid=" + name, "--regid=" + name, "--init-groups", program} + arguments);
    Run run;
    run.ended = process.waitForFinished(timeoutMs);
    if (!run.ended) {
      process.kill();
      process.waitForFinished(10000);
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.output = process.readAllStandardOutput().toStdString();
    run.errors = process.readAllStandardError().toStdString();
    return run;
  }

 private:
  QStringList Account(const std::string& user) const {
    return {"--no-create-home",          "--user-group", "--shell",
            "/usr/sbin/nologin",         "--groups",     QString::fromStdString(group_),
            QString::fromStdString(user)};
  }

  static bool Tool(const char* tool, const QStringList& arguments, bool told = true) {
    QString path = QStandardPaths::findExecutable(tool);
    if (path.isEmpty()) path = QStandardPaths::findExecutable(tool, {"/usr/sbin", "/sbin"});
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(path, arguments);
    const bool ok = process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit &&
                    process.exitCode() == 0;
    if (!ok && told)
      ADD_FAILURE() << tool << " " << arguments.join(' ').toStdString() << ": "
                    << process.readAll().toStdString();
    return ok;
  }

  std::string group_;
  std::string first_;
  std::string second_;
  std::vector<std::string> further_;
  bool made_ = false;
};

// Every item of the tree at path, path itself too, given to owner and group,
// folders passing the group on, as a shop's data tree is.
inline void GiveTreeToShop(const std::string& path, uid_t owner, gid_t group) {
  namespace fs = std::filesystem;
  const auto give = [&](const fs::path& item) {
    EXPECT_EQ(::lchown(item.c_str(), owner, group), 0) << item;
    if (fs::is_directory(fs::symlink_status(item))) {
      EXPECT_EQ(::chmod(item.c_str(), 02775), 0) << item;
    } else if (fs::is_regular_file(fs::symlink_status(item))) {
      EXPECT_EQ(::chmod(item.c_str(), 0664), 0) << item;
    }
  };
  give(path);
  for (const auto& entry : fs::recursive_directory_iterator(path)) give(entry.path());
}

}  // namespace kv::test
