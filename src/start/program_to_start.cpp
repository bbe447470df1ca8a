/*
 * Opens a program beneath an already opened folder and decides whether it may be started, keeping
 * the descriptor of the very file it judged. OpenProgramToStart walks the path part by part from
 * the base's descriptor and hands what it opened to Objection, which checks type, owner, write
 * rights and, for a program to be started, whether it is a script. The first objection or failed
 * open ends the walk. SystemProgramOwners and OwnProgramOwners supply the owners to judge against,
 * so one of them comes first. The variant with retries wraps the walk and turns failures, but not
 * refusals, into exceptions.
 */
#include "start/program_to_start.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <optional>

#include "files/call_failure.h"
#include "files/file_polling.h"
#include "files/retry_policy.h"
#include "files/retrying_file_ops.h"
#include "files/system_folder.h"
#include "platform/file_system_facts.h"
#include "platform/posix_environment.h"
#include "platform/posix_io.h"
#include "platform/posix_process.h"
#include "shared/kv_error.h"
#include "shared/scope_exit.h"
#include "start/installer_record.h"

namespace kv {
namespace {

constexpr unsigned kRoot = 0;
// Written by the group or by all others.
constexpr unsigned kOthersWrite = 022;
constexpr unsigned kSticky = 01000;

// A user id without a name is shown as a number, such as "user 1001", so a refusal can still say
// whose the item is.
std::string NameOfUser(unsigned id) {
  const std::string name = posix::UserNameOfId(id);
  return name.empty() ? "user " + std::to_string(id) : name;
}

// Keeps the permission, sticky and set-id bits and drops the file type: 0100775 is shown as
// "0775", 041777 as "1777". Four digits and the closing zero fit the buffer.
std::string ModeText(unsigned mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%04o", mode & 07777);
  return text;
}

// Why the program is not started when it is a script (owner: whose it is,
// where the file system shows it); empty when it is none.
std::string ScriptObjection(int fd, const std::string& program, const std::string& owner, int& error) {
  // error is left as it was when there is no script, so the caller's value still stands for a
  // program that passes.
  if (!posix::OpenedProgramIsAScript(fd)) return {};
  error = ENOEXEC;
  return "The program " + program + " is not started: it is a script" +
         (owner.empty() ? std::string() : " of " + owner + "'s") +
         " (it begins with \"#!\"), and only a program file is started from there: what starts is the very "
         "file judged, and a script's interpreter would open it anew by its name.";
}

// Why the item (the program itself, or a folder on its way) makes the
// program unsafe to start; empty when it does not. A look that fails raises.
// A program started through its descriptor (started, not copied) must be
// no script.
std::string Objection(int fd, const std::string& shown, bool folder, const TProgramOwners& owners,
                      const std::string& program, bool startedHere, int& error) {
  const std::string which = folder ? "the folder " + shown + " on its way" : "it";
  posix::FileStatus status;
  if (const posix::Result r = posix::StatusOfDescriptor(fd, status); !r.Ok())
    throw KvInOutError("The program " + program + " cannot be started: " + shown +
                           " could not be looked at: " + posix::ErrorText(r.error),
                       r.error);
  // A place-only open of a link succeeds with the link itself, so this comparison is what catches
  // it. It also turns away devices, pipes, and a folder where a program is wanted, and it comes
  // before the file system is asked, so it holds on shares too.
  const posix::FileType wanted = folder ? posix::FileType::Directory : posix::FileType::Regular;
  if (status.type != wanted) {
    error = ELOOP;
    return "The program " + program + " is not started: " + which + " is a link or no plain " +
           (folder ? "folder" : "file") + ", which is never followed.";
  }
  bool showsOwners = false;
  if (const int failed = ReadOpenItemShowsTrueOwners(fd, showsOwners); failed != 0)
    throw KvInOutError("The program " + program + " cannot be started: the file system of " + shown +
                           " could not be looked at: " + posix::ErrorText(failed),
                       failed);
  // A share's client makes owners and modes up: nothing to judge there.
  if (!showsOwners) return startedHere ? ScriptObjection(fd, program, {}, error) : std::string();
  const std::string owner = NameOfUser(status.owner);
  if (!owners.Allows(status.owner)) {
    error = EPERM;
    return "The program " + program + " is not started: " + which + " is " + owner +
           "'s, and only programs of " + owners.Named +
           " are started from there, so that no other user's program runs as you.";
  }
  // Mode 0755 has no bit of 022 and passes; 0775 leaves 020 and is refused. A folder of mode 01777
  // passes although all may write to it, because the sticky bit keeps others from renaming or
  // deleting what is not theirs. The sticky bit excuses no program file.
  if (owners.OthersMayReach && (status.mode & kOthersWrite) != 0 &&
      !(folder && (status.mode & kSticky) != 0)) {
    error = EPERM;
    return "The program " + program + " is not started: " + which + " (" + owner + "'s, mode " +
           ModeText(status.mode) +
           ") may be changed by other users than its owner, who could put a program " +
           "of their own in its place.";
  }
  // Comes last, so a wrong owner or mode is reported before the script is. A program opened to be
  // copied skips it.
  return startedHere ? ScriptObjection(fd, program, owner, error) : std::string();
}

// Empty parts are dropped, so "Oru64//Oru64.Exe" gives the same two parts as with one slash, and
// "" or "/" gives none. The loop runs while start is at most the size; the last part sets start to
// size + 1, which ends it.
std::vector<std::string> PartsOf(const std::string& relativePath) {
  std::vector<std::string> parts;
  for (std::size_t start = 0; start <= relativePath.size();) {
    std::size_t end = relativePath.find('/', start);
    if (end == std::string::npos) end = relativePath.size();
    if (end > start) parts.push_back(relativePath.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

}  // namespace

bool TProgramOwners::Allows(unsigned user) const {
  return std::find(Users.begin(), Users.end(), user) != Users.end();
}

TProgramOwners SystemProgramOwners(const OpenedFolder& system) {
  // Starts with root alone; a second user is added below only when the installer is somebody else.
  TProgramOwners owners{{kRoot}, "root", true};
  // A folder that could not be opened starts nothing: the program's open
  // tells why.
  if (!system.Opened()) return owners;
  unsigned installer = kRoot;
  const std::optional<TInstallerRecord> record = ReadInstallerRecordIn(system);
  // A record counts only together with its key held by this user; a record naming a key not held
  // here falls through to the folder's owner, as a missing record does.
  if (record && !HeldInstallerKeyFile(record->Key).empty()) {
    installer = posix::EffectiveUserId();
  } else {
    // Any member may write the record or rename a Ver.Txt of their own over
    // the installer's; none can give the folder itself another owner.
    posix::FileStatus status;
    if (const posix::Result r = posix::StatusOfDescriptor(system.Descriptor(), status); !r.Ok())
      throw KvInOutError(
          "The folder " + system.Path() + " could not be looked at: " + posix::ErrorText(r.error), r.error);
    installer = status.owner;
  }
  if (installer != kRoot) {
    owners.Users.push_back(installer);
    owners.Named = "root or " + NameOfUser(installer) + ", who installed the system";
  }
  return owners;
}

TProgramOwners OwnProgramOwners() {
  const unsigned self = posix::EffectiveUserId();
  // For root the two users are the same, so the list holds it once and the text does not say "or
  // you".
  if (self == kRoot) return {{kRoot}, "root", false};
  return {{kRoot, self}, "root or you", false};
}

TProgramToStart::~TProgramToStart() {
  if (fd_ >= 0) posix::Close(fd_);
}

TProgramToStart::TProgramToStart(TProgramToStart&& other) noexcept
    : fd_(other.fd_),
      path_(std::move(other.path_)),
      refusal_(std::move(other.refusal_)),
      error_(other.error_) {
  // The descriptor has one owner at a time: without this reset, both destructors would close the
  // same number, which by then may belong to another file.
  other.fd_ = -1;
}

TProgramToStart& TProgramToStart::operator=(TProgramToStart&& other) noexcept {
  // Assigning an object to itself must not reach the close below, which would leave it holding a
  // closed descriptor.
  if (this != &other) {
    if (fd_ >= 0) posix::Close(fd_);
    fd_ = other.fd_;
    path_ = std::move(other.path_);
    refusal_ = std::move(other.refusal_);
    error_ = other.error_;
    other.fd_ = -1;
  }
  return *this;
}

TProgramToStart OpenProgramToStart(const OpenedFolder& base, const std::string& relativePath,
                                   const TProgramOwners& owners, bool forReading) {
  TProgramToStart program;
  // Set before the first return, so that a failed result can still name the program in a message.
  program.path_ = base.Path() + "/" + relativePath;
  if (!base.Opened()) {
    program.error_ = base.OpenFailedForMove() ? ENOENT : base.OpenError();
    return program;
  }
  const std::vector<std::string> parts = PartsOf(relativePath);
  if (parts.empty()) {
    program.error_ = EINVAL;
    return program;
  }
  std::vector<int> folders;
  // Folder descriptors stay open while later parts are opened through them and are closed on
  // return or exception. The base's own descriptor is never put in the list, as it belongs to the
  // caller.
  const ScopeExit closeFolders([&folders] {
    for (const int fd : folders) posix::Close(fd);
  });
  int at = base.Descriptor();
  std::string shown = base.Path();
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const bool last = i + 1 == parts.size();
    shown += "/" + parts[i];
    // A place only, which opens a link itself rather than failing: the look
    // at what was opened tells it.
    const unsigned flags = last && forReading
                               ? posix::kOpenRead | posix::kOpenNonBlocking | posix::kOpenNoFollow
                               : posix::kOpenPathOnly | posix::kOpenNoFollow;
    const posix::Result opened = posix::OpenAt(at, parts[i], flags);
    if (!opened.Ok()) {
      // Opening a link to read with no-follow fails with ELOOP, so it is worded here as a refusal.
      // Other failures leave the refusal empty, which marks them as not judged rather than unsafe.
      if (opened.error == ELOOP) {
        program.error_ = ELOOP;
        program.refusal_ = "The program " + program.path_ + " is not started: " +
                           (last ? std::string("it") : "the folder " + shown + " on its way") +
                           " is a link, which is never followed.";
      } else {
        program.error_ = opened.error;
      }
      return program;
    }
    const int fd = static_cast<int>(opened.value);
    std::string objection;
    try {
      objection = Objection(fd, shown, !last, owners, program.path_, last && !forReading, program.error_);
    } catch (...) {
      // The new descriptor is not in folders yet and belongs to nobody, so it must be closed by
      // hand here and on a refusal below.
      posix::Close(fd);
      throw;
    }
    if (!objection.empty()) {
      posix::Close(fd);
      program.refusal_ = objection;
      return program;
    }
    // For "Oru64/Oru64.Exe" the first round stores the folder and moves at to it; the second opens
    // the program through that descriptor and hands it to the result, which closes it from then
    // on.
    if (last) {
      program.fd_ = fd;
      program.error_ = 0;
    } else {
      folders.push_back(fd);
      at = fd;
    }
  }
  return program;
}

TProgramToStart OpenProgramToStartWithRetries(const OpenedFolder& base, const std::string& relativePath,
                                              const TProgramOwners& owners, bool forReading) {
  TProgramToStart program;
  RetryFileOperation(
      CurrentRetryPolicy().shortPauseMs,
      [&] { return "The program " + base.Path() + "/" + relativePath + " could not be opened."; },
      [&] {
        // Assigning a new attempt replaces the result of the one before and closes any descriptor
        // it held.
        program = OpenProgramToStart(base, relativePath, owners, forReading);
        // Throwing from inside the action is what asks for another try. A refusal or a lasting
        // error returns normally, which ends the retries; the lasting error is raised after them.
        if (!program.Safe() && program.Refusal().empty() &&
            ClassifyCallFailure(program.Error()) == CallFailure::Passing)
          throw KvInOutError(program.Path() + ": " + posix::ErrorText(program.Error()), program.Error());
      });
  // A program that is not there, or kept from this user, is told at once.
  if (!program.Safe() && program.Refusal().empty())
    throw KvInOutError(program.Path() + ": " + posix::ErrorText(program.Error()), program.Error());
  return program;
}

}  // namespace kv
