/*
 * Does the checking, wording, copying and starting behind the removal window. The window calls
 * CheckSystemMayBeRemoved first, then builds the question with RemovalWarning, and after a Yes
 * passes the path from CopySecondStageToTemporaryFolder to StartSecondStage. Failures inside the
 * helpers travel as KvInOutError with an errno. The check and the copy catch KvError, show its
 * text and return a refusal or an empty path, so their caller tests only the result.
 * StartSecondStage shows nothing itself and returns an errno, which SecondStageNotStartedMessage
 * turns into text.
 */
#include "uninstall/first_stage.h"

#include <cerrno>
#include <vector>

#include "files/copy_into_opened_folder.h"
#include "files/drives.h"
#include "files/environment.h"
#include "files/file_folder_ops.h"
#include "files/opened_folder.h"
#include "files/retry_policy.h"
#include "files/retrying_file_ops.h"
#include "hold/system_in_use.h"
#include "hold/system_removal_hold.h"
#include "platform/posix_io.h"
#include "shared/blank_line.h"
#include "shared/kv_error.h"
#include "shared/user_messages.h"
#include "start/program_to_start.h"
#include "uninstall/second_stage.h"

namespace kv {
namespace {

// The copy is this user's program alone, in this user's own folder.
constexpr unsigned kSecondStageCopyMode = 0700;

// The error is a parameter and not read from errno here, so work done between the failed call and
// this one cannot change what is reported.
[[noreturn]] void RaiseFailedCall(const std::string& shown, int error) {
  throw KvInOutError(shown + ": " + posix::ErrorText(error), error);
}

// A folder that failed to open because it was moved is reported as ENOENT, in place of the error
// of the open itself.
void RaiseUnlessOpened(const OpenedFolder& folder) {
  if (folder.Opened()) return;
  const int error = folder.OpenFailedForMove() ? ENOENT : folder.OpenError();
  throw KvInOutError("The folder " + folder.Path() + " could not be opened: " + posix::ErrorText(error),
                     error);
}

// Every byte of the file open at in, from its start (a try again reads it
// anew), into out.
void CopyFromTheStart(int in, const std::string& source, int out, const std::string& staged) {
  // A failed earlier attempt leaves the descriptor's offset somewhere in the file. Without going
  // back to 0, the next attempt would write only the remaining part as if it were the whole
  // program.
  if (const posix::Result r = posix::Seek(in, 0, posix::Whence::Start); !r.Ok())
    RaiseFailedCall(source, r.error);
  std::vector<char> buffer(1 << 16);
  while (true) {
    const posix::Result got = posix::Read(in, buffer.data(), buffer.size());
    if (!got.Ok()) RaiseFailedCall(source, got.error);
    // A read of 0 bytes is the end of the file. An empty source therefore gives an empty copy
    // without an error.
    if (got.value == 0) return;
    // One write may take only part of the block. With 65536 bytes read and 40000 written, the next
    // pass writes the 25536 bytes from offset 40000.
    for (std::size_t done = 0; done < static_cast<std::size_t>(got.value);) {
      const posix::Result put =
          posix::Write(out, buffer.data() + done, static_cast<std::size_t>(got.value) - done);
      if (!put.Ok()) RaiseFailedCall(staged, put.error);
      // A write that takes nothing yet reports no error would leave done unchanged and repeat this
      // loop forever, so it is raised as a full disk.
      if (put.value == 0) RaiseFailedCall(staged, ENOSPC);
      done += static_cast<std::size_t>(put.value);
    }
  }
}

// Adds an "s" for every count but 1, so 0 gives "0 jobs". The thing passed must form its plural
// that way.
std::string Counted(int count, const std::string& thing) {
  return std::to_string(count) + " " + thing + (count == 1 ? "" : "s");
}

}  // namespace

// A program at /srv/kv/Remove.Exe gives /srv/kv. The result is empty when the path has no parent
// folder. Trailing slashes are dropped one by one, but a lone "/" stays, since an empty string
// already means that no folder was found.
std::string SystemLocationOfProgram(const std::string& runningProgram) {
  std::string folder;
  bool noParent = false;
  SplitParentFolder(runningProgram, folder, noParent);
  if (noParent) return {};
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

std::string SystemInUseMessage() {
  return std::string(
             "An existing Kelvatro is currently in use either on this computer or perhaps on another "
             "network workstation.  You cannot uninstall that Kelvatro system until it is closed.") +
         kBlankLine + "Please have all users exit Kelvatro, and you may then " + "try again.";
}

// Builds the text in two independent steps: the drive decides the opening paragraphs, then the
// remover's role decides what is said to be deleted and which question ends it. Only Member has
// its own wording. NotKnown would get the full removal's text, so the caller must turn it away
// beforehand.
std::string RemovalWarning(bool remoteDrive, const std::string& location, const TSystemDataCount& data,
                           const TRemoverOfSystem& remover) {
  std::string text;
  if (remoteDrive) {
    text =
        "You are removing the system from a network drive.  If you remove it, not only will you lose access "
        "to "
        "Kelvatro, but so will any other network users that share the program.";
  } else {
    text =
        std::string(
            "You are removing Kelvatro from a local drive.  If that drive is shared on a network, not only "
            "will "
            "you lose access to the program, but so will any other users who share it across the network.  "
            "This "
            "is not a consideration if your PC is a stand-alone unit not connected to a network, nor does it "
            "matter if your PC is on a network but is never accessed by other users.") +
        kBlankLine + "Even if your hard drive is not shared across a network, keep " +
        "in mind that Linux allows for multiple user accounts on " +
        "your PC.  Removing Kelvatro from your " +
        "local drive will remove it not only for you, but also for " +
        "all others who have user accounts on your PC.";
  }
  // One job and three archives read "1 job and 3 backup archives". Both endings below use this
  // same phrase.
  const std::string counted =
      Counted(data.Jobs, "job") + " and " + Counted(data.BackupArchives, "backup archive");
  // A member's removal leaves the programs to the installer: the question
  // is about what this removal does.
  if (remover.Role == TRemover::Member)
    return text + kBlankLine + "Removing the system from here deletes its data under " + location + ": " +
           counted + ", with every user's settings.  " + ProgramsStayText(location, remover.Installer) + "." +
           kBlankLine + "Are you sure you want to remove the system's data and settings?";
  // Every job and backup goes with the programs: the user is told before
  // the question, not after.
  return text + kBlankLine + "Removing the system also deletes all of its data under " + location + ": " +
         counted + "." + kBlankLine + "Are you sure you want to remove the system?";
}

std::string NothingCanBeRemovedMessage(const std::string& location) {
  return "Nothing can be removed from " + location + ": " + InstallerNotKnownExplanation() + kBlankLine +
         kSystemNotRemovedMessage;
}

// Compares with Passed alone, so a value added to TRemovalCheck later counts as a refusal until it
// is allowed here.
bool RemovalMayGoOn(TRemovalCheck check) { return check == TRemovalCheck::Passed; }

// Each refusal has already been shown to the user by the time it is returned, so the caller can
// stop without a message of its own. An error while looking for use is kept apart from InUse but
// stops the removal just the same.
TRemovalCheck CheckSystemMayBeRemoved(const std::string& location) {
  // Started from its menu entry while a removal or setup works on the
  // system: told so, as every program of the system is, before the write
  // test puts anything into the folder.
  try {
    // An empty text means that no such work is going on.
    if (const std::string work = SystemWorkAtStartText(location); !work.empty()) {
      ShowErrorMessage(work);
      return TRemovalCheck::InUse;
    }
  } catch (const KvError& e) {
    ShowErrorMessage(e.what());
    return TRemovalCheck::UseNotKnown;
  }
  if (!TestFolderWriteAccess(location, true, true)) return TRemovalCheck::NotWritable;
  TSystemUse use = TSystemUse::InUse;
  try {
    use = FindSystemUse(location);
  } catch (const KvError& e) {
    ShowErrorMessage(e.what());
    return TRemovalCheck::UseNotKnown;
  }
  // There is no default case, which lets a compiler warn when TSystemUse gains a value that is not
  // handled here.
  switch (use) {
    case TSystemUse::InUse:
      ShowErrorMessage(SystemInUseMessage());
      return TRemovalCheck::InUse;
    case TSystemUse::NotInUse:
      break;
  }
  return TRemovalCheck::Passed;
}

// Judges the source and places the copy through opened folders, so that checking and copying
// concern the same file. Every failure ends in the failed lambda, and an empty result means the
// user has been told.
std::string CopySecondStageToTemporaryFolder(const std::string& location) {
  const std::string temporary = GetUserTempFolder();
  const std::string named = UserTempFolderPath();
  const std::string shownFolder = named.empty() ? "the user's private temporary folder" : named;
  // Shows the message and returns the empty path in one step, so each exit can be written as
  // return failed(...).
  const auto failed = [&](const std::string& why) {
    ShowErrorMessage("The file " + std::string(kSecondStageProgramName) + " could not be copied from " +
                     location + " to " + shownFolder + "." + kBlankLine + why);
    return std::string();
  };
  // GetUserTempFolder reports a refused folder with this word instead of a path. It has to be
  // caught before the value is opened as a folder.
  if (temporary == "ERROR")
    return failed(std::string("The folder cannot be used: ") + kUserTempFolderRefusal + ".");
  try {
    // The system folder is the group's: a member may have put a program of
    // their own at the name, which would run as this user.
    const OpenedFolder system(location);
    RaiseUnlessOpened(system);
    const TProgramToStart source =
        OpenProgramToStartWithRetries(system, kSecondStageProgramName, SystemProgramOwners(system), true);
    // A refused program is an answer and not an exception, so it needs its own test. The refusal
    // text becomes the reason in the message.
    if (!source.Safe()) return failed(source.Refusal());
    // This user's own folder, which no other user may change.
    const OpenedFolder into(temporary);
    RaiseUnlessOpened(into);
    // The whole placing is repeated on a retry, not just the failed call, which is why the copying
    // starts from the beginning of the source each time.
    RetryFileOperation(
        CurrentRetryPolicy().shortPauseMs,
        [&] { return "The file " + source.Path() + " could not be copied."; },
        [&] {
          PlaceFileInOpenedFolder(into, kSecondStageProgramName, kSecondStageCopyMode,
                                  [&](int out, const std::string& staged) {
                                    // Reads from the descriptor that was judged above. The path
                                    // serves only for error texts; opening it again could reach a
                                    // different file.
                                    CopyFromTheStart(source.Descriptor(), source.Path(), out, staged);
                                  });
        });
  } catch (const KvError& e) {
    return failed(e.what());
  }
  return temporary + "/" + kSecondStageProgramName;
}

// The folder is taken from the copy's own path, not from location. After a successful start the
// copy is left in place, because it is the running program, and the second stage deletes it when
// it finishes.
int StartSecondStage(const std::string& copy, const std::string& location, posix::ChildProcess& child) {
  std::string folder;
  bool noParent = false;
  SplitParentFolder(copy, folder, noParent);
  const int error = child.StartOwnProgram(copy, {location}, folder);
  if (error != 0) DeleteFileIfPresent(copy, false);
  return error;
}

// The three errno values with their own text are refusals of the copy as a program, where the
// system's wording would tell the user little. Any other value gets the ordinary error text.
std::string SecondStageNotStartedMessage(const std::string& copy, int error) {
  std::string why;
  switch (error) {
    case EPERM:
      why = "it is not this user's own program alone (another user's, or others may change it)";
      break;
    case EREMOTE:
      why =
          "it lies on a network share whose client shows owners of its own making, so it cannot be "
          "known to be this user's own";
      break;
    case ENOEXEC:
      why =
          "it is not a program file (a script, which would start through an interpreter, or a file of "
          "another kind)";
      break;
    default:
      why = posix::ErrorText(error);
  }
  return std::string(kSecondStageNotStartedMessage) + kBlankLine + "The file " + copy +
         " could not be started: " + why + ".";
}

}  // namespace kv
