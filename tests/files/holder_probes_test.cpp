// The question "does another open hold this file?" before a delete, a rename
// or a replacement: a probe whose own open fails, or whose lock test fails,
// is no answer. It raises, naming the file, and nothing is deleted, renamed
// or replaced.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>

#include "files/atomic_file_save.h"
#include "files/file_folder_ops.h"
#include "files/file_variable.h"
#include "files/retrying_file_ops.h"
#include "files/share_mode.h"
#include "platform/posix_io.h"
#include "shared/kv_error.h"
#include "support/error_message_of.h"
#include "support/fake_sleeper.h"
#include "support/temp_folder.h"

namespace kv {
namespace {

namespace fs = std::filesystem;
using posix::Call;
using test::FakeSleeper;
using test::MessageOf;
using test::TempFolder;

// How the probe of the file fails: its open, or its lock test once open.
struct ProbeFault {
  const char* name;
  Call call;
  int error;
};
const ProbeFault kProbeFaults[] = {
    {"open EIO", Call::Open, EIO},
    {"open EACCES", Call::Open, EACCES},
    {"lock test EIO", Call::Lock, EIO},
};

// Makes the next probe of the file (an open whose path contains pathPart)
// fail `times` times: the open itself, or the lock test that follows it.
void FailProbes(posix::FaultInjector& faults, const ProbeFault& fault, const std::string& pathPart,
                int times) {
  if (fault.call == Call::Open) {
    faults.Fail(Call::Open, fault.error, times, 0, pathPart);
    return;
  }
  // A lock call names no file: armed by the probe's open of this one.
  faults.Before(
      Call::Open, [&faults, error = fault.error, times] { faults.Fail(Call::Lock, error, times); }, 0,
      pathPart);
}

FileVariable HeldByAnotherOpen(const std::string& path) {
  FileVariable holder(FileKind::Untyped);
  AssignFile(holder, path);
  OpenFileWithSharing(holder, FileAccess::ReadWrite, FileSharing::DenyBoth, false, false, 1);
  return holder;
}

// Each operation that deletes, renames or replaces a file another open holds
// (DenyBoth), its probe failing once: nothing goes, the file keeps its
// content and name, and the operation raises.
TEST(HolderProbes, AProbeThatFailsOnceNeverLetsAHeldFileBeDeletedRenamedOrReplaced) {
  struct Operation {
    const char* name;
    std::function<void(const std::string& folder, const std::string& held)> run;
    std::string heldLeaf;  // the held file, in the folder (or in its "Tree" subfolder)
    std::string probedPart;
  };
  const Operation operations[] = {
      {"DeleteFileVerified",
       [](const std::string&, const std::string& held) { DeleteFileVerified(held, true); }, "Held", "/Held"},
      {"DeleteFolderTree",
       [](const std::string& folder, const std::string&) { DeleteFolderTree(folder + "/Tree"); }, "Tree/Held",
       "Held"},
      {"RenameFileWithRetries (the file)",
       [](const std::string& folder, const std::string& held) {
         RenameFileWithRetries(held, folder + "/Renamed", false);
       },
       "Held", "/Held"},
      {"RenameFileWithRetries (over the file)",
       [](const std::string& folder, const std::string& held) {
         test::WriteFileBytes(folder + "/New", "new");
         RenameFileWithRetries(folder + "/New", held, true);
       },
       "Held", "/Held"},
      {"AtomicFileReplacement::Commit",
       [](const std::string&, const std::string& held) {
         AtomicFileReplacement replacement(held, FileKind::Untyped, 1);
         BlockWriteWithRetries(replacement.File(), "new", 3);
         replacement.Commit();
       },
       "Held", "/Held"},
  };
  for (const Operation& operation : operations) {
    for (const ProbeFault& fault : kProbeFaults) {
      SCOPED_TRACE(std::string(operation.name) + ", " + fault.name);
      TempFolder folder;
      fs::create_directory(folder / "Tree");
      const std::string held = folder / operation.heldLeaf;
      test::WriteFileBytes(held, "old");
      FileVariable holder = HeldByAnotherOpen(held);
      FakeSleeper sleeper;
      {
        posix::FaultInjector faults;
        FailProbes(faults, fault, operation.probedPart, 1);
        EXPECT_THROW(operation.run(folder.Path(), held), KvInOutError);
        EXPECT_EQ(faults.Failed(), 1) << "the probe was made and failed";
      }
      ASSERT_TRUE(fs::exists(held)) << "the held file was deleted or moved";
      EXPECT_EQ(test::ReadFileBytes(held), "old");
      EXPECT_TRUE(NameStillNamesOpenFile(holder)) << "the held file keeps its name";
      EXPECT_FALSE(fs::exists(folder / "Renamed"));
    }
  }
}

// A probe that keeps failing on a file nobody holds: the file stays and the
// failure names it. One that cannot pass (no right to open it) is told
// without a pause; one that can is told after the retries.
TEST(HolderProbes, AProbeThatKeepsFailingIsToldNamingTheFile) {
  for (const ProbeFault& fault : kProbeFaults) {
    SCOPED_TRACE(fault.name);
    TempFolder folder;
    const std::string path = folder / "Directry";
    test::WriteFileBytes(path, "old");
    FakeSleeper sleeper;
    posix::FaultInjector faults;
    FailProbes(faults, fault, "/Directry", 1 << 20);
    const std::string message = MessageOf([&] { SaveFileAtomically(path, "new"); });
    EXPECT_NE(message.find(HolderProbeFailedText(path)), std::string::npos) << message;
    EXPECT_NE(message.find(posix::ErrorText(fault.error)), std::string::npos) << message;
    EXPECT_EQ(sleeper.Count(), fault.error == EACCES ? 0 : CurrentRetryPolicy().attempts - 1);
    faults.ClearRules();
    EXPECT_EQ(test::ReadFileBytes(path), "old");
  }
}

// The probe's own answers: held by another open, or not; a missing name is
// nobody's; a failure is neither.
TEST(HolderProbes, TheAnswerIsHeldOrNotHeldOrARaise) {
  TempFolder folder;
  const std::string path = folder / "File";
  EXPECT_TRUE(OtherOpensHoldFile(path).NotHeld());
  test::WriteFileBytes(path, "x");
  EXPECT_TRUE(OtherOpensHoldFile(path).NotHeld());
  EXPECT_TRUE(OtherOpensHoldFile(folder / "File/Below").NotHeld()) << "a name that cannot exist";
  {
    FileVariable holder = HeldByAnotherOpen(path);
    EXPECT_TRUE(OtherOpensHoldFile(path).Held());
    EXPECT_TRUE(OtherOpensHoldDescriptor(holder.Handle(), path).NotHeld()) << "its own hold is not another's";
  }
  for (const ProbeFault& fault : kProbeFaults) {
    SCOPED_TRACE(fault.name);
    posix::FaultInjector faults;
    FailProbes(faults, fault, "/File", 1);
    EXPECT_EQ(MessageOf([&] { (void)OtherOpensHoldFile(path); }).rfind(HolderProbeFailedText(path), 0), 0u);
  }
}

}  // namespace
}  // namespace kv
