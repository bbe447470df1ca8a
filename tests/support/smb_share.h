#pragma once
// A folder shared by Debian's Samba on 127.0.0.1 only and reached through
// smbnetfs, a FUSE client over libsmbclient, as a shop may reach its system
// folder on an SMB share from a desktop; a second smbnetfs client of the same
// share is a second computer (no lock of one client reaches the other: only
// the server's refusals for open files do). The server runs with a private
// configuration, state and password file under the test program's own base
// folder, on a port of its own (never 445, never another address); the
// client runs with a private HOME. Programs serving a share so run side by
// side. Everything is stopped and removed when the object goes; what a
// killed program left is cleaned up by the next one, which finds its base
// folder by the program's ended process, its server by the pid file and its
// mounts by the mount table. Each client runs in the
// foreground as this process's child, its messages kept in a file, so that
// a client that ends (smbnetfs's own fault, not the program's: no call of
// one computer reaches another's client) is known, told with what it said,
// and mounted again, as a user would start it again. Needs root, /dev/fuse, smbd,
// smbpasswd, smbnetfs and fusermount; where one is missing, Ready() is false
// and Reason() says why.
//
// By default one Samba account (root) serves both clients and the share
// makes everything writable by all. SmbShare(ShopSettings) sets the share up
// as the README's step 2 does for a shop instead: the shop's group owns the
// shared folder (2775), each of two users of it (made beforehand,
// tests/support/shop_users.h) has a Samba account, only the group is let in
// (valid users), and what anyone makes there is the group's (force group,
// create mask 0664, directory mask 2770). Each client is then one user's
// own, signed in with that user's account and open to that user, showing
// every file as that user's with modes of its own making, as smbnetfs run
// by the user does.
#include <arpa/inet.h>
#include <grp.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QIODevice>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace kv::test {

class SmbShare {
 public:
  // The base folder of this test program's share, named by its process.
  static std::string BaseFolder() { return kBasePrefix + std::to_string(::getpid()); }
  static constexpr int kStartMs = 10000;  // each start-up step; the whole set-up stays well under 30 s
  static constexpr int kPollMs = 20;      // between looks whether the server listens

  struct ShopSettings {
    std::string Group;
    std::string FirstUser;   // the first client's
    std::string SecondUser;  // the second client's
  };

  explicit SmbShare(std::optional<ShopSettings> shop = std::nullopt) : shop_(std::move(shop)) {
    CleanUpKilledPrograms();
    CleanUpEarlierRun();
    if (!ToolsPresent()) return;
    namespace fs = std::filesystem;
    for (const char* sub : {"state", "share", "mnt", "home/.smb", "mnt2", "home2/.smb"})
      fs::create_directories(Base(sub));
    if (shop_ && !GiveShareToGroup()) return;
    const int port = FreeLoopbackPort();
    if (port <= 0) {
      reason_ = "no free port on 127.0.0.1 for the SMB server";
      return;
    }
    WriteServerConfiguration(port);
    const std::string first = shop_ ? shop_->FirstUser : "root";
    const std::string second = shop_ ? shop_->SecondUser : "root";
    WriteClientConfiguration("home", first, port);
    WriteClientConfiguration("home2", second, port);
    first_ = {"mnt", "home", first, {}};
    second_ = {"mnt2", "home2", second, {}};
    path_ = Base("mnt") + "/127.0.0.1:" + std::to_string(port) + "/share";
    secondPath_ = Base("mnt2") + "/127.0.0.1:" + std::to_string(port) + "/share";
    if (!AddUser(first) || (second != first && !AddUser(second)) || !StartServer(port) || !Mount(first_) ||
        !Mount(second_) || !Reachable(path_) || !Reachable(secondPath_))
      return;
    ready_ = true;
  }
  ~SmbShare() { CleanUpEarlierRun(); }
  SmbShare(const SmbShare&) = delete;
  SmbShare& operator=(const SmbShare&) = delete;

  bool Ready() const { return ready_; }
  const std::string& Reason() const { return reason_; }
  // The shared folder as the client sees it.
  const std::string& Path() const { return path_; }
  // The same folder as a second client (another computer) sees it.
  const std::string& SecondClientPath() const { return secondPath_; }

  // Where a client has ended (its process gone, its mount answering that
  // it is not connected), mounts it again; what it said before it ended,
  // for the test's output, or empty when both clients run.
  std::string MountAgainWhereEnded() {
    std::string told;
    for (Client* client : {&first_, &second_}) {
      if (!client->process || (client->process->state() != QProcess::NotRunning && !Disconnected(*client)))
        continue;
      const std::string said = Said(*client);
      Unmount(*client);
      const bool again = Mount(*client) && Reachable(client == &first_ ? path_ : secondPath_);
      told += "the smbnetfs client at " + Base(client->point) + " had ended" +
              (said.empty() ? std::string() : ", saying: " + said) +
              (again ? "; mounted again" : "; it could not be mounted again: " + reason_) + "\n";
    }
    return told;
  }

  // Whether the server keeps the file (its path within the share) open for
  // some client, as its own table of open files says (smbstatus): what no
  // client can make up. nullopt, and why in reason, when the table cannot be
  // read.
  std::optional<bool> ServerHasOpen(const std::string& within, std::string& reason) const {
    const std::optional<std::vector<std::string>> openers = ServerOpeners(within, reason);
    if (!openers) return std::nullopt;
    return !openers->empty();
  }

  // The server's processes (one per client connection) that keep the file
  // at within open; nothing, and the reason, where smbstatus cannot tell.
  std::optional<std::vector<std::string>> ServerOpeners(const std::string& within,
                                                        std::string& reason) const {
    const QString smbstatus = Find("smbstatus");
    if (smbstatus.isEmpty()) {
      reason = "smbstatus is not installed (scripts/deps installs samba)";
      return std::nullopt;
    }
    QProcess table;
    table.start(smbstatus, {"-L", "-s", QString::fromStdString(Base("state/smb.conf"))});
    if (!table.waitForFinished(kStartMs) || table.exitCode() != 0) {
      reason = "smbstatus failed: " + table.readAllStandardError().trimmed().toStdString();
      return std::nullopt;
    }
    // Pid User DenyMode Access R/W Oplock SharePath Name Time
    std::vector<std::string> openers;
    std::istringstream lines(table.readAllStandardOutput().toStdString());
    for (std::string line; std::getline(lines, line);) {
      std::istringstream words(line);
      std::string pid, word, before;
      words >> pid;
      while (words >> word) {
        if (before == Base("share") && word == within) openers.push_back(pid);
        before = word;
      }
    }
    return openers;
  }

  // Ends the first client's connections to the server, as smbnetfs ends one
  // when a call of it meets a refusal it does not expect (another client's
  // delete of the name): the server lets go of every file the client held
  // open, and the client makes a new connection at its next call. smbnetfs
  // runs each connection in a process of its own, forked from the one that
  // serves the mount. The number ended.
  int EndFirstClientsConnections() const {
    const std::string point = Base("mnt");
    std::vector<long> clients;
    std::vector<long> parents;
    for (const RunningProcess& process : RunningProcesses()) {
      const std::vector<std::string>& arguments = process.arguments;
      if (arguments.size() < 2 || arguments[0].find("smbnetfs") == std::string::npos || arguments[1] != point)
        continue;
      clients.push_back(process.id);
      parents.push_back(process.parent);
    }
    int ended = 0;
    for (std::size_t i = 0; i < clients.size(); ++i) {
      if (std::find(clients.begin(), clients.end(), parents[i]) == clients.end()) continue;
      if (::kill(static_cast<pid_t>(clients[i]), SIGKILL) == 0) ++ended;
    }
    return ended;
  }

  // Kills every process of the server (the one that listens, each
  // connection's own it forked, and the helpers started with its
  // configuration), as a serving computer switched off: the clients'
  // connections end, nothing answers at the port, and the clients run on.
  // The number killed: the one that listens first, then the others, which
  // would end with it anyway.
  int KillServer() {
    const std::string configuration = Base("state/smb.conf");
    std::vector<long> others;
    for (const RunningProcess& process : RunningProcesses())
      if (process.id != server_.processId() &&
          std::any_of(process.arguments.begin(), process.arguments.end(), [&](const std::string& argument) {
            return argument.find(configuration) != std::string::npos;
          }))
        others.push_back(process.id);
    int killed = 0;
    if (server_.state() != QProcess::NotRunning &&
        ::kill(static_cast<pid_t>(server_.processId()), SIGKILL) == 0)
      ++killed;
    server_.waitForFinished(kStartMs);
    for (const long id : others)
      if (::kill(static_cast<pid_t>(id), SIGKILL) == 0) ++killed;
    return killed;
  }

 private:
  static constexpr const char* kBasePrefix = "/tmp/kv-smb-share-test-";
  static std::string Base(const std::string& sub) { return BaseFolder() + "/" + sub; }

  bool GiveShareToGroup() {
    const group* shop = ::getgrnam(shop_->Group.c_str());
    if (!shop || ::chown(Base("share").c_str(), 0, shop->gr_gid) != 0 ||
        ::chmod(Base("share").c_str(), 02775) != 0) {
      reason_ = "the shared folder could not be given to the group " + shop_->Group;
      return false;
    }
    return true;
  }

  bool ToolsPresent() {
    if (::geteuid() != 0) {
      reason_ = "only root may mount smbnetfs for the test's own user";
      return false;
    }
    if (::access("/dev/fuse", R_OK | W_OK) != 0) {
      reason_ = "/dev/fuse is missing or cannot be opened";
      return false;
    }
    for (const char* tool : {"smbd", "smbpasswd", "smbnetfs", "fusermount"}) {
      if (Find(tool).isEmpty()) {
        reason_ = std::string(tool) + " is not installed (scripts/deps installs samba and smbnetfs)";
        return false;
      }
    }
    return true;
  }

  static QString Find(const char* tool) {
    QString found = QStandardPaths::findExecutable(QString::fromLatin1(tool));
    if (found.isEmpty())
      found = QStandardPaths::findExecutable(QString::fromLatin1(tool), {"/usr/sbin", "/sbin", "/usr/bin"});
    return found;
  }

  static int FreeLoopbackPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = -1;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
      port = ntohs(address.sin_port);
    ::close(fd);
    return port;
  }

  void WriteServerConfiguration(int port) const {
    const std::string state = Base("state");
    std::ofstream conf(Base("state/smb.conf"));
    conf << "[global]\n"
         << "  server role = standalone server\n"
         << "  interfaces = 127.0.0.1\n"
         << "  bind interfaces only = yes\n"
         << "  smb ports = " << port << "\n"
         << "  disable netbios = yes\n"
         << "  server min protocol = SMB2\n"
         << "  private dir = " << state << "\n"
         << "  lock directory = " << state << "\n"
         << "  state directory = " << state << "\n"
         << "  cache directory = " << state << "\n"
         << "  pid directory = " << state << "\n"
         << "  ncalrpc dir = " << state << "/ncalrpc\n"
         << "  log file = " << state << "/log.%m\n"
         << "  passdb backend = tdbsam:" << state << "/passdb.tdb\n"
         << "  load printers = no\n"
         << "  printing = bsd\n"
         << "  printcap name = /dev/null\n"
         << "  disable spoolss = yes\n"
         << "[share]\n"
         << "  path = " << Base("share") << "\n"
         << "  read only = no\n";
    if (shop_)
      conf << "  valid users = @" << shop_->Group << "\n"
           << "  force group = " << shop_->Group << "\n"
           << "  create mask = 0664\n"
           << "  directory mask = 2770\n";
    else
      conf << "  create mask = 0666\n"
           << "  directory mask = 0777\n";
  }

  // As README step 2 has each user set the client up: the user's own Samba
  // account, and the server named visible, since there is no network
  // browsing here (smb_query_browsers off, as on a network without it).
  static void WriteClientConfiguration(const std::string& home, const std::string& user, int port) {
    std::ofstream(Base(home + "/.smb/smb.conf")) << "[global]\n  client min protocol = SMB2\n";
    std::ofstream(Base(home + "/.smb/smbnetfs.conf"))
        << "auth \"" << user << "\" \"" << kPassword << "\"\nsmb_query_browsers false\nuse_libsecret false\n"
        << "host 127.0.0.1:" << port << " visible=true\n";
    std::filesystem::permissions(Base(home + "/.smb/smbnetfs.conf"),
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  }

  bool AddUser(const std::string& user) {
    QProcess smbpasswd;
    smbpasswd.setProcessChannelMode(QProcess::MergedChannels);
    smbpasswd.start(Find("smbpasswd"), {"-c", QString::fromStdString(Base("state/smb.conf")), "-a", "-s",
                                        QString::fromStdString(user)});
    smbpasswd.write(QByteArray(kPassword) + "\n" + kPassword + "\n");
    smbpasswd.closeWriteChannel();
    if (smbpasswd.waitForFinished(kStartMs) && smbpasswd.exitCode() == 0) return true;
    reason_ = "smbpasswd failed: " + smbpasswd.readAll().trimmed().toStdString();
    return false;
  }

  // In the foreground, so that it is this process's child, but in a process
  // group of its own: when it ends it ends its group. Its log goes to a
  // file: a pipe nobody reads would fill and stop it. Ready once its port
  // takes a connection.
  bool StartServer(int port) {
    server_.setStandardOutputFile(QString::fromStdString(Base("state/smbd.out")));
    server_.setStandardErrorFile(QString::fromStdString(Base("state/smbd.out")), QIODevice::Append);
    server_.start(Find("smbd"),
                  {"-F", "--debug-stdout", "-s", QString::fromStdString(Base("state/smb.conf"))});
    if (!server_.waitForStarted(kStartMs)) {
      reason_ = "smbd could not be started";
      return false;
    }
    for (int waited = 0; waited < kStartMs; waited += kPollMs) {
      if (Listening(port)) return true;
      if (server_.state() == QProcess::NotRunning) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
    }
    std::ifstream log(Base("state/smbd.out"));
    std::stringstream said;
    said << log.rdbuf();
    reason_ = "smbd did not start: " + said.str().substr(0, 400);
    return false;
  }

  static bool Listening(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
  }

  // One computer's client of the share: its mount point and home under
  // its base folder, the user it signs in as, and its process while it runs.
  struct Client {
    std::string point;
    std::string home;
    std::string user;
    std::unique_ptr<QProcess> process;
  };

  // A shop's client is open to its user, to whom it shows every file as
  // that user's own. It runs in the foreground (-f), this process's child,
  // its messages kept in <state>/<point>.log; mounted once the mount table
  // shows it.
  bool Mount(Client& client) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", QString::fromStdString(Base(client.home)));
    std::string options = "config=" + Base(client.home + "/.smb/smbnetfs.conf");
    if (shop_) {
      const passwd* account = ::getpwnam(client.user.c_str());
      if (!account) {
        reason_ = "there is no user " + client.user;
        return false;
      }
      options +=
          ",allow_other,uid=" + std::to_string(account->pw_uid) + ",gid=" + std::to_string(account->pw_gid);
    }
    client.process = std::make_unique<QProcess>();
    client.process->setProcessEnvironment(environment);
    client.process->setStandardOutputFile(QString::fromStdString(LogOf(client)), QIODevice::Append);
    client.process->setStandardErrorFile(QString::fromStdString(LogOf(client)), QIODevice::Append);
    client.process->start(Find("smbnetfs"), {QString::fromStdString(Base(client.point)), "-f", "-o",
                                             QString::fromStdString(options)});
    if (client.process->waitForStarted(kStartMs))
      for (int waited = 0; waited < kStartMs; waited += kPollMs) {
        if (Mounted(client.point)) return true;
        if (client.process->state() == QProcess::NotRunning) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
      }
    reason_ = "smbnetfs could not mount at " + Base(client.point) + ": " + Said(client);
    return false;
  }

  bool Reachable(const std::string& path) {
    std::error_code error;
    if (std::filesystem::is_directory(path, error)) return true;
    reason_ = "the share cannot be reached through smbnetfs at " + path;
    return false;
  }

  static std::string LogOf(const Client& client) { return Base("state/" + client.point + ".log"); }

  // The last of what the client wrote, on one line.
  static std::string Said(const Client& client) {
    std::ifstream log(LogOf(client));
    std::string text{std::istreambuf_iterator<char>(log), std::istreambuf_iterator<char>()};
    if (text.size() > 600) text = text.substr(text.size() - 600);
    std::replace(text.begin(), text.end(), '\n', ' ');
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
  }

  // A mount whose client is gone answers ENOTCONN, or ECONNABORTED while
  // the client is ending.
  static bool Disconnected(const Client& client) {
    struct stat status {};
    return ::stat(Base(client.point).c_str(), &status) != 0 && (errno == ENOTCONN || errno == ECONNABORTED);
  }

  // Unmounts the client (lazily: a call may still be in it) and waits for
  // its process to end.
  void Unmount(Client& client) {
    if (Mounted(client.point)) UnmountLazily(Base(client.point));
    if (!client.process) return;
    if (client.process->state() != QProcess::NotRunning && !client.process->waitForFinished(kStartMs)) {
      client.process->kill();
      client.process->waitForFinished(kStartMs);
    }
    client.process.reset();
  }

  static void UnmountLazily(const std::string& path) {
    QProcess unmount;
    unmount.start(Find("fusermount"), {"-u", "-z", QString::fromStdString(path)});
    unmount.waitForFinished(kStartMs);
  }

  // Every mount point of the mount table.
  static std::vector<std::string> MountPoints() {
    std::vector<std::string> points;
    std::ifstream mounts("/proc/mounts");
    for (std::string line; std::getline(mounts, line);) {
      std::istringstream fields(line);
      std::string source, point;
      if (fields >> source >> point) points.push_back(point);
    }
    return points;
  }

  static bool Mounted(const std::string& point) {
    const std::vector<std::string> points = MountPoints();
    return std::find(points.begin(), points.end(), Base(point)) != points.end();
  }

  // Unmounts the clients and ends the server of this run or of one that was
  // killed, then removes their files.
  void CleanUpEarlierRun() {
    for (Client* client : {&first_, &second_}) {
      if (client->point.empty()) client->point = client == &first_ ? "mnt" : "mnt2";
      Unmount(*client);
    }
    if (server_.state() != QProcess::NotRunning) {
      server_.terminate();
      if (!server_.waitForFinished(kStartMs)) server_.kill();
      server_.waitForFinished(kStartMs);
    } else {
      EndServerOfKilledRun(BaseFolder());
    }
    EndServersHelpers(BaseFolder());
    std::error_code error;
    std::filesystem::remove_all(BaseFolder(), error);
  }

  // What a test program that was killed left: every process that names its
  // base folder (its server and the server's helpers, its clients, a helper
  // of its own still in a call on a mount), its clients' mounts and its base
  // folder. A base folder whose program still runs is another program's
  // share, left alone.
  static void CleanUpKilledPrograms() {
    namespace fs = std::filesystem;
    const std::string prefix = fs::path(kBasePrefix).filename().string();
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(fs::path(kBasePrefix).parent_path(), error)) {
      const std::string name = entry.path().filename().string();
      if (!name.starts_with(prefix)) continue;
      const std::string number = name.substr(prefix.size());
      if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) continue;
      const long pid = std::stol(number);
      if (pid == ::getpid() || ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM) continue;
      const std::string below = entry.path().string() + "/";
      for (const RunningProcess& process : RunningProcesses())
        if (std::any_of(process.arguments.begin(), process.arguments.end(), [&](const std::string& argument) {
              return argument.find(below) != std::string::npos;
            }))
          ::kill(static_cast<pid_t>(process.id), SIGKILL);
      for (const std::string& point : MountPoints())
        if (point.starts_with(below)) UnmountLazily(point);
      fs::remove_all(entry.path(), error);
    }
  }

  // The listing of a computer's shares is a call that smbd hands to
  // samba-dcerpcd and its workers, which it starts on demand with its own
  // configuration and which outlive it: each process started with this one
  // is ended, found by its command line.
  static void EndServersHelpers(const std::string& base) {
    const std::string configuration = "--configfile=" + base + "/state/smb.conf";
    for (const RunningProcess& process : RunningProcesses())
      for (const std::string& argument : process.arguments)
        if (argument.size() >= configuration.size() &&
            argument.compare(argument.size() - configuration.size(), configuration.size(), configuration) ==
                0) {
          ::kill(static_cast<pid_t>(process.id), SIGTERM);
          break;
        }
  }

  struct RunningProcess {
    long id = 0;
    long parent = 0;
    std::vector<std::string> arguments;
  };
  // What a file of /proc says; empty, or cut short, when its process ended
  // meanwhile (the read then fails, which a stream buffer's iterator would
  // throw out of the caller).
  static std::string ProcFileText(const std::filesystem::path& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
  }

  // Every process of the system, with its parent and its command line.
  static std::vector<RunningProcess> RunningProcesses() {
    std::vector<RunningProcess> processes;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
      const std::string name = entry.path().filename().string();
      if (name.find_first_not_of("0123456789") != std::string::npos) continue;
      RunningProcess process;
      process.id = std::stol(name);
      std::ifstream commandLine(entry.path() / "cmdline");
      for (std::string argument; std::getline(commandLine, argument, '\0');)
        process.arguments.push_back(argument);
      const std::string statText = ProcFileText(entry.path() / "stat");
      // pid (comm) state ppid ...: the command may hold blanks and brackets.
      std::istringstream afterCommand(statText.substr(statText.rfind(')') + 1));
      std::string state;
      afterCommand >> state >> process.parent;
      processes.push_back(std::move(process));
    }
    return processes;
  }

  // Only a server started with this configuration, found by its pid file.
  static void EndServerOfKilledRun(const std::string& base) {
    std::ifstream pidFile(base + "/state/smbd.pid");
    long pid = 0;
    if (!(pidFile >> pid) || pid <= 1) return;
    if (ProcFileText("/proc/" + std::to_string(pid) + "/cmdline").find(base + "/state/smb.conf") ==
        std::string::npos)
      return;
    ::kill(static_cast<pid_t>(pid), SIGTERM);
  }

  static constexpr const char* kPassword = "kv-loopback-only";
  std::optional<ShopSettings> shop_;
  Client first_;
  Client second_;
  QProcess server_;
  std::string path_;
  std::string secondPath_;
  std::string reason_;
  bool ready_ = false;
};

}  // namespace kv::test
