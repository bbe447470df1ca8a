/*
 * Turns status calls into a present, absent or raised answer, and waits for a condition with a
 * bounded number of checks. LookOnce sorts the outcome of one status call, and LookUp runs it
 * inside the retry loop, while the single-attempt looks call it directly and leave retrying to
 * their caller. A failure gets the text naming the path on its way out and keeps its errno. Looks
 * by path then pass through RefusingLinkFollowed; looks in an open folder ask for links not to be
 * followed and skip it.
 */
#include "files/file_polling.h"

#include <cerrno>

#include "files/call_failure.h"
#include "files/link_at_file_name.h"
#include "files/retry_loop.h"
#include "files/retry_policy.h"
#include "files/retrying_file_ops.h"
#include "platform/fresh_status.h"
#include "shared/kv_error.h"

namespace kv {
namespace {

// One look: a name that is missing or cannot exist is absent; any other
// failure raises, its errno kept for the retry loop.
NameLook LookOnce(const std::function<posix::Result(posix::FileStatus&)>& look) {
  posix::FileStatus status;
  const posix::Result r = look(status);
  // A status call can succeed and still report Missing, so absence is recognised both here and
  // from the error below.
  if (r.Ok()) return status.type == posix::FileType::Missing ? NameLook::NotFound() : NameLook::Found(status);
  if (LookTakesAsAbsent(ClassifyCallFailure(r.error))) return NameLook::NotFound();
  throw KvInOutError(posix::ErrorText(r.error), r.error);
}

NameLook LookUp(const std::string& shownName, const std::function<posix::Result(posix::FileStatus&)>& look) {
  NameLook answer = NameLook::NotFound();
  try {
    RetryWhileFailureCanPass(&RetryPolicy::shortPauseMs, [&] { answer = LookOnce(look); });
  } catch (KvError& e) {
    // The exception is changed by reference and rethrown with a bare throw, so its own type and
    // errno survive along with the new message.
    e.SetMessage(AppendExceptionDetails(FileLookFailedText(shownName)));
    throw;
  }
  return answer;
}

// A look that was to follow links and found one is a link at a file's name
// in a folder held open (posix::LiesBelowPathThroughDescriptor), which is
// never followed: neither present nor absent, it is refused, naming its owner.
NameLook RefusingLinkFollowed(const std::string& name, bool followLinks, const NameLook& look) {
  // Without followLinks a link is a valid answer and passes through, which EntryNamePresent relies
  // on.
  if (followLinks && look.Status().type == posix::FileType::Link)
    throw KvInOutError(LinkAtFileNameText(name, look.Status()), ELOOP);
  return look;
}

}  // namespace

bool PollUntil(const std::function<bool()>& condition) {
  const RetryPolicy policy = CurrentRetryPolicy();
  // A limit of 3 gives up to three checks with two pauses between them; a limit of 0 or less still
  // gives one check.
  const int checks = policy.pollLimit > 0 ? policy.pollLimit : 1;
  for (int check = 1;; ++check) {
    if (condition()) return true;
    // Tested only after a failed check, so a condition that already holds wins over a stop
    // request, and no pause follows the last check.
    if (check >= checks || RetryStopRequested()) return false;
    RetryPause(policy.pollPauseMs);
  }
}

NameLook LookUpName(const std::string& name, bool followLinks) {
  // The refusal stands outside LookUp, so its ELOOP is neither retried nor reworded as a failed
  // look.
  return RefusingLinkFollowed(name, followLinks, LookUp(name, [&](posix::FileStatus& s) {
                                return posix::Status(name, followLinks, s);
                              }));
}

NameLook LookUpNameOnce(const std::string& name, bool followLinks) {
  NameLook look = NameLook::NotFound();
  try {
    look = LookOnce([&](posix::FileStatus& s) { return posix::Status(name, followLinks, s); });
  } catch (KvError& e) {
    e.SetMessage(AppendExceptionDetails(FileLookFailedText(name)));
    throw;
  }
  return RefusingLinkFollowed(name, followLinks, look);
}

NameLook LookUpNameOnceAt(int folderFd, const std::string& name, const std::string& shownName) {
  try {
    return LookOnce([&](posix::FileStatus& s) { return posix::StatusAt(folderFd, name, false, s); });
  } catch (KvError& e) {
    e.SetMessage(AppendExceptionDetails(FileLookFailedText(shownName)));
    throw;
  }
}

NameLook LookUpNameAt(int folderFd, const std::string& name, const std::string& shownName) {
  return LookUp(shownName, [&](posix::FileStatus& s) { return posix::StatusAt(folderFd, name, false, s); });
}

NameLook FreshLookUpNameAt(int folderFd, const std::string& name, const std::string& shownName) {
  return LookUp(shownName,
                [&](posix::FileStatus& s) { return posix::FreshStatusAt(folderFd, name, false, s); });
}

NameLook FileNamePresent(const std::string& name) {
  const NameLook look = LookUpName(name, true);
  // Absent here can also mean that a folder has the name, so it does not show that the name is
  // free.
  return look.IsFolder() ? NameLook::NotFound() : look;
}

NameLook FolderNamePresent(const std::string& name) {
  const NameLook look = LookUpName(name, true);
  return look.IsFolder() ? look : NameLook::NotFound();
}

NameLook EntryNamePresent(const std::string& name) { return LookUpName(name, false); }

std::string FileLookFailedText(const std::string& name) {
  return "It could not be found out whether the following file exists: \r\n" + name;
}

}  // namespace kv
