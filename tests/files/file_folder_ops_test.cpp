// Operations on files and folders by name: verified deletes and renames,
// folder trees, copies, dates and the name routines.
#include "files/file_folder_ops.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "files/file_variable.h"
#include "files/retry_policy.h"
#include "files/retrying_file_ops.h"
#include "files/share_locks.h"
#include "platform/posix_io.h"
#include "shared/kv_error.h"
#include "shared/pending_messages.h"
#include "support/error_message_of.h"
#include "support/fake_sleeper.h"
#include "support/lock_holder_process.h"
#include "support/temp_folder.h"

namespace kv {
namespace {

namespace fs = std::filesystem;
using posix::Call;
using test::FakeSleeper;
using test::MessageOf;
using test::TempFolder;

// Fills n bytes with a sequence that repeats only after 251 bytes, because 7 and the prime 251
// share no factor; byte 36, for example, is 252 % 251 = 1. Block sizes such as 5000 or 1048576 are
// no multiples of 251, so a block copied twice, left out or shifted shows up in a comparison.
std::string Pattern(std::size_t n) {
  std::string bytes(n, '\0');
  for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>(i * 7 % 251);
  return bytes;
}

// --- deletes -------------------------------------------------------------

TEST(DeleteFileVerified, ReadOnlyFileGoesAtOnce) {
  TempFolder folder;
  const std::string path = folder / "Items_0001";
  test::WriteFileBytes(path, "x");
  fs::permissions(path, fs::perms::owner_read);
  FakeSleeper sleeper;
  // A share refuses to delete a read-only file: the bit is cleared before
  // the refusal is told.
  posix::FaultInjector faults;
  // The refusal is injected because a local POSIX file system deletes a read-only file without
  // complaint: there the folder's permissions decide, not the file's.
  faults.Fail(Call::Unlink, EACCES, 1);
  DeleteFileVerified(path, true);
  EXPECT_FALSE(fs::exists(path));
  // One mode change and no pause: the second unlink follows straight after the bit is cleared.
  EXPECT_EQ(faults.Calls(Call::ChangeMode), 1);
  EXPECT_EQ(sleeper.Count(), 0);
}

TEST(DeleteFileVerified, FileSomebodyElseDeletedMeanwhileIsDone) {
  TempFolder folder;
  const std::string path = folder / "Items_0002";
  test::WriteFileBytes(path, "x");
  FakeSleeper sleeper;
  posix::FaultInjector faults;
  // More failures are armed than one pause uses up, so it is the file's absence that ends the loop
  // and not an unlink that succeeded. The hook removes the file during the first pause, and the
  // delete counts as done.
  faults.Fail(Call::Unlink, EIO, 3);
  sleeper.After(1, [&] { fs::remove(path); });
  DeleteFileVerified(path, false);
  EXPECT_EQ(sleeper.Pauses(), std::vector<int>{2500});
}

TEST(DeleteFileVerified, MissingFileIsReportedAfterTheLastAttempt) {
  TempFolder folder;
  const std::string path = folder / "Items_0003";
  FakeSleeper sleeper;
  EXPECT_EQ(MessageOf([&] { DeleteFileVerified(path, true); }),
            "Could not delete the file " + path + " as it does not exist.");
  // A missing file is waited for through all 18 attempts, which makes 17 pauses between them,
  // because it may be missing only while another user saves it.
  EXPECT_EQ(sleeper.Pauses(), std::vector<int>(17, 2500));
  // Drops the 17 recorded pauses so that the count below speaks of DeleteFileIfPresent alone,
  // which returns at once when there is nothing to delete.
  sleeper.Clear();
  DeleteFileIfPresent(path, true);
  EXPECT_EQ(sleeper.Count(), 0);
}

TEST(DeleteFileVerified, FileThatStaysIsReportedAsStillThere) {
  TempFolder folder;
  const std::string path = folder / "Items_0004";
  test::WriteFileBytes(path, "x");
  FakeSleeper sleeper;
  posix::FaultInjector faults;
  // Enough failures for all 18 attempts of the policy, so no unlink in this call can get through.
  faults.Fail(Call::Unlink, EACCES, 18);
  EXPECT_EQ(MessageOf([&] { DeleteFileVerified(path, false); }),
            "Could not delete the file " + path + ", and it has been verified that it does still exist.");
  EXPECT_TRUE(fs::exists(path));
  // DeleteFileIfPresent swallows the same failure.
  faults.Fail(Call::Unlink, EACCES, 18);
  DeleteFileIfPresent(path, false);
  EXPECT_TRUE(fs::exists(path));
}

// Another program has the file open: delete, erase and rename wait (the
// system would otherwise pull the file from under it), and go ahead once it
// lets go.
TEST(VerifiedOperations, WaitWhileAnotherProgramHoldsTheFile) {
  // One operation that must wait for a held file, with the length of its pause. Delete and erase
  // ignore the second path; only the rename uses it.
  struct Row {
    const char* name;
    std::function<void(const std::string& path, const std::string& other)> op;
    int pauseMs;
  };
  const Row rows[] = {
      {"delete", [](const std::string& path, const std::string&) { DeleteFileVerified(path, true); }, 2500},
      {"erase",
       [](const std::string& path, const std::string&) {
         FileVariable file;
         AssignFile(file, path);
         EraseWithRetries(file, path);
       },
       2500},
      {"rename",
       [](const std::string& path, const std::string& other) { RenameFileWithRetries(path, other, false); },
       1000},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TempFolder folder;
    const std::string path = folder / "Lock_0001";
    const std::string other = folder / "Lock_0002";
    test::WriteFileBytes(path, "held");
    // The holder is a separate process, so the operations meet a hold that does not belong to
    // their own process.
    test::LockHolderProcess holder(path, "32");
    ASSERT_TRUE(holder.Held());
    FakeSleeper sleeper;
    // Runs during the third pause: the file must still be under its old name after three refused
    // attempts, and only then is it released. The fourth attempt succeeds, which leaves exactly
    // three pauses.
    sleeper.After(3, [&] {
      EXPECT_TRUE(fs::exists(path));
      EXPECT_FALSE(fs::exists(other));
      holder.Release();
    });
    row.op(path, other);
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(sleeper.Pauses(), std::vector<int>(3, row.pauseMs));
  }
}

// A delete or rename that the drive acknowledged but did not carry out is
// checked a limited number of times, then reported; nothing waits forever.
TEST(VerifiedOperations, PollsForTheResultAreBounded) {
  TempFolder folder;
  const std::string path = folder / "Items_0005";
  test::WriteFileBytes(path, "x");
  const RetryPolicy policy = RetryPolicy::Defaults();
  // Pauses lie between the looks, so a limit of n looks gives n - 1 of them. Comparing with this
  // exact list also shows that the polling runs once and is not started again for each retry.
  const std::vector<int> polls(policy.pollLimit - 1, policy.pollPauseMs);
  FakeSleeper sleeper;
  posix::FaultInjector faults;

  // Pretend lets the call report success without carrying it out. The large count also covers the
  // erase further down, which goes through unlink as well.
  faults.Pretend(Call::Unlink, 1000);
  EXPECT_EQ(MessageOf([&] { DeleteFileVerified(path, true); }),
            "Could not delete the file " + path + ", and it has been verified that it does still exist.");
  EXPECT_EQ(sleeper.Pauses(), polls);

  sleeper.Clear();
  FileVariable file;
  AssignFile(file, path);
  EXPECT_EQ(MessageOf([&] { EraseWithRetries(file, path); }),
            "Could not erase the following file: \r\n" + path);
  EXPECT_EQ(sleeper.Pauses(), polls);

  sleeper.Clear();
  faults.Pretend(Call::Rename, 1000);
  // The text ends after the two names, with no system reason, because the rename itself reported
  // success.
  EXPECT_EQ(MessageOf([&] { RenameFileWithRetries(path, folder / "b", false); }),
            "The file " + path + " could not be renamed to " + folder / "b" + ".");
  EXPECT_EQ(sleeper.Pauses(), polls);

  sleeper.Clear();
  fs::create_directory(folder / "sub");
  faults.Pretend(Call::RemoveDirectory, 1000);
  EXPECT_EQ(MessageOf([&] { RemoveDirectoryVerified(folder / "sub"); }),
            "Could not remove the directory " + folder / "sub" +
                ", and it has been verified that it does still exist.");
  EXPECT_EQ(sleeper.Pauses(), polls);

  sleeper.Clear();
  faults.Pretend(Call::MakeDirectory, 1000);
  EXPECT_EQ(MessageOf([&] { CreateDirectoryVerified(folder / "new"); }),
            "Folder " + folder / "new" +
                " was successfully created, but for some reason it now cannot be detected.");
  // A new folder that cannot be seen is waited for with 17 pauses of 1000 ms, not with the poll
  // pauses the other operations use.
  EXPECT_EQ(sleeper.Pauses(), std::vector<int>(17, 1000));
}

TEST(DeleteFilesByMask, MatchesLikeTheSystemAndLeavesFolders) {
  TempFolder folder;
  for (const char* name : {"Directry", ".hidden", "Items_0001", "ITEMS_0002.tmp", "Sort01_0001", "keep.txt"})
    test::WriteFileBytes(folder / name, "x");
  fs::create_directory(folder / "Sub.dir");
  test::WriteFileBytes(folder / "Sub.dir/inside", "x");
  int pumped = 0;
  SetPendingMessagesHandler([&] { ++pumped; });
  FakeSleeper sleeper;

  // The mask is lower case and the folder ends in a slash, unlike the call below. Items_0001 has
  // no dot and still matches items_*.*, as the part from the dot on may be absent.
  DeleteFilesByMask(folder.Path() + "/", "items_*.*");
  EXPECT_FALSE(fs::exists(folder / "Items_0001"));
  EXPECT_FALSE(fs::exists(folder / "ITEMS_0002.tmp"));
  EXPECT_TRUE(fs::exists(folder / "Sort01_0001"));

  DeleteFilesByMask(folder.Path(), "*.*");
  // The handler holds a reference to the local pumped, so it must be taken out before the test
  // returns. Otherwise a later call that pumps messages would write to a variable that no longer
  // exists.
  SetPendingMessagesHandler(nullptr);
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(folder.Path())) left.push_back(entry.path().filename());
  // Sub.dir fits the mask too, so it is being a folder that spares it. The hidden file is gone,
  // which means a leading dot gives no protection.
  EXPECT_EQ(left, std::vector<std::string>{"Sub.dir"});
  EXPECT_TRUE(fs::exists(folder / "Sub.dir/inside"));
  EXPECT_GT(pumped, 0);
}

TEST(PendingMessages, RunOnlyOnTheThreadThatInstalledThem) {
  int pumped = 0;
  SetPendingMessagesHandler([&] { ++pumped; });
  // The join comes before pumped is read, so the count is final and the two threads cannot touch
  // it at the same time.
  std::thread([] { ProcessPendingMessages(); }).join();
  EXPECT_EQ(pumped, 0);
  ProcessPendingMessages();
  EXPECT_EQ(pumped, 1);
  SetPendingMessagesHandler(nullptr);
}

// The rows fix the rules: case is ignored, *.* also fits a name without a dot, and ? stands for
// exactly one character, so Sort12_0001 fails against Sort?_0001. The whole name has to fit, which
// is why abc fails against *b, and a star may stand for nothing, as the last one in a*c* does.
TEST(FileMask, Table) {
  struct Row {
    const char* name;
    const char* mask;
    bool matches;
  };
  const Row rows[] = {
      {"Directry", "*.*", true},
      {".x", "*.*", true},
      {"a.b.c", "*.*", true},
      {"Linnest_0001", "Linnest*.*", true},
      {"Plates_0001.Nst", "plates*.nst", true},
      {"Plates_0001.Nst", "*.Tmp", false},
      {"Sort1_0001", "Sort?_0001", true},
      {"Sort12_0001", "Sort?_0001", false},
      {"abc", "a*c*", true},
      {"abc", "*b", false},
      {"", "*", true},
  };
  for (const Row& row : rows)
    EXPECT_EQ(MatchesFileMask(row.name, row.mask), row.matches) << row.name << " vs " << row.mask;
}

TEST(DeleteFolderTree, RemovesEverythingInsideAndNothingOutside) {
  TempFolder outside;
  test::WriteFileBytes(outside / "precious", "keep");
  fs::create_directory(outside / "precious_dir");
  test::WriteFileBytes(outside / "precious_dir/file", "keep");

  TempFolder folder;
  const std::string tree = folder / "Data_0007";
  fs::create_directories(tree + "/a/b/c");
  test::WriteFileBytes(tree + "/Directry", "x");
  test::WriteFileBytes(tree + "/a/.hidden", "x");
  test::WriteFileBytes(tree + "/a/b/c/deep", "x");
  fs::permissions(tree + "/a/b/c/deep", fs::perms::owner_read);
  // Three links lead out of the tree: to a folder, to a file and to the root. The deletion must
  // remove the links themselves; following one would reach the precious files or the whole system.
  fs::create_symlink(outside / "precious_dir", tree + "/a/link_to_dir");
  fs::create_symlink(outside / "precious", tree + "/a/b/link_to_file");
  fs::create_symlink("/", tree + "/root_link");

  const std::string cwdBefore = fs::current_path();
  FakeSleeper sleeper;
  // The trailing slash must not change which folder is deleted.
  DeleteFolderTree(tree + "/");
  EXPECT_FALSE(fs::exists(tree));
  // The working directory belongs to the whole process, so a deletion that moved into the tree and
  // stayed there would break relative paths elsewhere.
  EXPECT_EQ(fs::current_path().string(), cwdBefore);
  EXPECT_EQ(test::ReadFileBytes(outside / "precious"), "keep");
  EXPECT_EQ(test::ReadFileBytes(outside / "precious_dir/file"), "keep");
  EXPECT_TRUE(fs::exists("/bin"));
  // The read-only file deep in the tree must not cost a pause either.
  EXPECT_EQ(sleeper.Count(), 0);
}

TEST(DeleteFolderTree, LinkGivenAsTheFolderIsRemovedItself) {
  TempFolder outside;
  test::WriteFileBytes(outside / "precious", "keep");
  TempFolder folder;
  fs::create_directory_symlink(outside.Path(), folder / "Data_0001");
  FakeSleeper sleeper;
  DeleteFolderTree(folder / "Data_0001");
  // symlink_status looks at the link itself. A plain exists follows it, so a link left behind with
  // its target deleted would wrongly look removed.
  EXPECT_FALSE(fs::exists(fs::symlink_status(folder / "Data_0001")));
  EXPECT_EQ(test::ReadFileBytes(outside / "precious"), "keep");
}

// Another user renames the folder that holds the tree away while it is
// deleted and links its name to a folder with a tree of the same name: the
// deletion ends in the folder it opened, and the other tree stays.
TEST(DeleteFolderTree, AHoldingFolderSwappedForALinkMidRunTurnsNothingOutward) {
  TempFolder outside;
  // This folder has the same name as the tree and is empty, so a single removal by path after the
  // swap would succeed on it. That is what makes the last check of the test meaningful.
  fs::create_directories(outside / "Data/Data_0007");
  TempFolder folder;
  const std::string data = folder / "Data";
  fs::create_directories(data + "/Data_0007");
  test::WriteFileBytes(data + "/Data_0007/Ww_0001", "x");
  FakeSleeper sleeper;
  {
    posix::FaultInjector faults;
    // The hook runs right before Ww_0001 is unlinked, when the deletion is already inside the
    // tree. From then on the old path leads to the outside folder.
    faults.Before(
        posix::Call::Unlink,
        [&] {
          fs::rename(data, folder / "Data moved");
          fs::create_directory_symlink(outside / "Data", data);
        },
        0, "Ww_0001");
    DeleteFolderTree(data + "/Data_0007");
  }
  // The tree is gone from the folder that was moved, so the work went on in the folder that had
  // been opened and did not look its path up again.
  EXPECT_FALSE(fs::exists(folder / "Data moved/Data_0007"));
  EXPECT_TRUE(fs::is_directory(outside / "Data/Data_0007"));
}

TEST(DeleteFolderTree, RefusesTheRootAndParentReferences) {
  TempFolder folder;
  fs::create_directory(folder / "sub");
  test::WriteFileBytes(folder / "file", "x");
  FakeSleeper sleeper;
  // Each of these must be refused before anything is deleted. With sub/.. taken literally, the
  // tree would be the temporary folder itself, and the file and folder checked below would go with
  // it.
  for (const std::string& path :
       {std::string("/"), std::string(""), folder / "sub/..", folder / "sub/.", std::string("//")}) {
    SCOPED_TRACE(path);
    EXPECT_THROW(DeleteFolderTree(path), KvInOutError);
  }
  EXPECT_TRUE(fs::exists(folder / "file"));
  EXPECT_TRUE(fs::exists(folder / "sub"));
  EXPECT_EQ(sleeper.Count(), 0);
}

TEST(DeleteFolderTree, HeldFileStopsTheDeleteAndIsKept) {
  TempFolder folder;
  const std::string tree = folder / "Data_0002";
  fs::create_directory(tree);
  test::WriteFileBytes(tree + "/Lock_0001", "x");
  FakeSleeper sleeper;
  FileVariable lock;
  // The lock variable stays open until the test ends, so no pause can free the file. A hold by the
  // same process stops the deletion just as another program's would.
  ASSERT_EQ(OpenFileExclusively(tree + "/Lock_0001", 1, false, false, lock), kFileOpenDone);
  // The error names the file that stopped the deletion, not the tree, so the user learns what is
  // being held.
  EXPECT_EQ(
      MessageOf([&] { DeleteFolderTree(tree); }),
      "Could not delete the file " + tree + "/Lock_0001, and it has been verified that it does still exist.");
  EXPECT_TRUE(fs::exists(tree + "/Lock_0001"));
}

// --- renames and folders ------------------------------------------------

TEST(RenameFileWithRetries, NeverReplacesAnExistingTarget) {
  TempFolder folder;
  const std::string from = folder / "Temp.Tmp";
  const std::string to = folder / "Items_0001";
  test::WriteFileBytes(from, "new");
  test::WriteFileBytes(to, "old");
  FakeSleeper sleeper;
  // Only the start of the message is compared, because the reason after it depends on the system.
  // With false as the last argument a taken name is an error, and no waiting is spent on it.
  EXPECT_EQ(MessageOf([&] { RenameFileWithRetries(from, to, false); })
                .rfind("The file " + from + " could not be renamed to " + to +
                           ".\r\n\r\nStandard exception message: ",
                       0),
            0u);
  EXPECT_EQ(test::ReadFileBytes(to), "old");
  EXPECT_EQ(sleeper.Count(), 0);

  // With true the existing target is replaced in one step, and the old name is gone afterwards.
  RenameFileWithRetries(from, to, true);
  EXPECT_EQ(test::ReadFileBytes(to), "new");
  EXPECT_FALSE(fs::exists(from));
  EXPECT_EQ(sleeper.Count(), 0);
}

// On a file system without rename flags (the NFS client refuses them all):
// a file moves by a link, a folder (the unattended installation renames one
// here) by a plain rename; a taken name and a refused link leave both whole.
TEST(RenameFileWithRetries, WithoutRenameFlagsRenamesFilesAndFoldersAndReplacesNothing) {
  TempFolder folder;
  test::WriteFileBytes(folder / "a", "file");
  fs::create_directory(folder / "Partial");
  test::WriteFileBytes(folder / "Partial/Ver.Txt", "172");
  fs::create_directory(folder / "Taken");
  FakeSleeper sleeper;
  posix::FaultInjector faults;
  // A count of 1 << 30 never runs out here, so the rename with flags stays refused for the whole
  // test, as on a file system that lacks it.
  faults.Fail(Call::RenameWithFlags, EINVAL, 1 << 30);
  RenameFileWithRetries(folder / "a", folder / "b", false);
  EXPECT_EQ(test::ReadFileBytes(folder / "b"), "file");
  RenameFileWithRetries(folder / "Partial", folder / "System", false);
  EXPECT_EQ(test::ReadFileBytes(folder / "System/Ver.Txt"), "172");
  // Two renames but one link: only the file was moved that way. Folders cannot be given hard
  // links, so they need another path through the code.
  EXPECT_EQ(faults.Calls(Call::Link), 1);
  EXPECT_EQ(sleeper.Count(), 0);

  // Taken is an empty folder, and POSIX rename replaces an empty folder without an error. The
  // refusal therefore has to come from the code and cannot be left to the plain rename.
  EXPECT_THROW(RenameFileWithRetries(folder / "System", folder / "Taken", false), KvInOutError);
  EXPECT_TRUE(fs::is_empty(folder / "Taken"));
  // From here on neither way of moving a file without replacing another is left.
  faults.Fail(Call::Link, EPERM, 1 << 30);
  sleeper.Clear();
  try {
    RenameFileWithRetries(folder / "b", folder / "c", false);
    ADD_FAILURE() << "renamed without a safe way";
  } catch (const KvInOutError& e) {
    // Said at once, naming what the file system lacks.
    EXPECT_EQ(e.ErrorCode(), ENOTSUP);
    EXPECT_NE(std::string(e.what()).find("neither renames that never replace a file nor hard links"),
              std::string::npos)
        << e.what();
  }
  EXPECT_EQ(sleeper.Count(), 0);
  EXPECT_EQ(test::ReadFileBytes(folder / "b"), "file");
  EXPECT_FALSE(fs::exists(folder / "c"));
  EXPECT_EQ(test::ReadFileBytes(folder / "System/Ver.Txt"), "172");

  // A caller that keeps other writers out renames it plainly.
  RenameFileWithRetries(folder / "b", folder / "c", false, posix::OtherWriters::KeptOut);
  EXPECT_EQ(test::ReadFileBytes(folder / "c"), "file");
  EXPECT_FALSE(fs::exists(folder / "b"));
}

TEST(RenameFileWithRetries, TargetThatAppearsMeanwhileIsNotReplaced) {
  TempFolder folder;
  const std::string from = folder / "a";
  const std::string to = folder / "b";
  test::WriteFileBytes(from, "mine");
  FakeSleeper sleeper;
  posix::FaultInjector faults;
  // The first attempt has to fail so that there is a pause in which the other file can appear.
  faults.Fail(Call::Rename, EIO);
  // Another user's file takes the name during the pause.
  sleeper.After(1, [&] { test::WriteFileBytes(to, "theirs"); });
  // Replacing was allowed, but no target existed when the call began. Permission to replace does
  // not extend to a file that turned up during the retries, so both files must keep their
  // contents.
  EXPECT_THROW(RenameFileWithRetries(from, to, true), KvInOutError);
  EXPECT_EQ(test::ReadFileBytes(to), "theirs");
  EXPECT_EQ(test::ReadFileBytes(from), "mine");
  // The name taken is told at once: no waiting gives it back.
  EXPECT_EQ(sleeper.Pauses(), std::vector<int>(1, 1000));
}

TEST(RenameFileWithRetries, WaitsWhileTheFileIsHeld) {
  TempFolder folder;
  const std::string from = folder / "a";
  const std::string to = folder / "b";
  test::WriteFileBytes(from, "x");
  FakeSleeper sleeper;
  // Kept behind a pointer so that the hook can destroy it in the middle of the rename, which lets
  // the file go. It happens in the second pause, so the third attempt succeeds after two pauses.
  auto holder = std::make_unique<FileVariable>();
  ASSERT_EQ(OpenFileForSharedReading(from, 1, *holder), kFileOpenDone);
  sleeper.After(2, [&] { holder.reset(); });
  RenameFileWithRetries(from, to, false);
  EXPECT_TRUE(fs::exists(to));
  EXPECT_EQ(sleeper.Pauses(), std::vector<int>(2, 1000));
}

// A folder this user may not list is never taken for empty (whose caller
// would then remove it): the refusal is told at once, naming the folder.
TEST(Folders, AFolderThatCannotBeListedIsNeverEmpty) {
  TempFolder folder;
  const std::string kept = folder / "Data_0001.Unconverted";
  fs::create_directory(kept);
  test::WriteFileBytes(kept + "/Job_0001.Dat", "x");
  fs::permissions(kept, fs::perms::owner_all);
  FakeSleeper sleeper;
  // Root lists every folder: the listing is made as another user.
  const uid_t user = geteuid();
  if (user == 0) {
    ASSERT_EQ(seteuid(65534), 0);
  }
  // The refusal is caught and kept as text, so control returns here and the user is switched back
  // before anything is compared. The checks below need the old rights again, since the last one
  // looks inside the closed folder.
  const std::string message = MessageOf([&] { FolderIsEmpty(kept); });
  if (user == 0) {
    ASSERT_EQ(seteuid(0), 0);
  }
  EXPECT_EQ(message.rfind("Could not switch into the following directory: \r\n" + kept +
                              ".\r\n\r\nStandard exception message: " + posix::ErrorText(EACCES),
                          0),
            0u)
      << message;
  EXPECT_EQ(sleeper.Count(), 0);
  EXPECT_TRUE(fs::exists(kept + "/Job_0001.Dat"));
}

TEST(Folders, CreateRemoveAndTheirTexts) {
  TempFolder folder;
  const std::string made = folder / "Data_0003";
  FakeSleeper sleeper;
  CreateDirectoryVerified(made);
  EXPECT_TRUE(FolderExists(made).Present());
  EXPECT_TRUE(FolderIsEmpty(made));
  EXPECT_EQ(sleeper.Count(), 0);

  // Creating a folder that exists is an error here, unlike in ForceDirectoriesWithRetries further
  // down, which accepts it.
  EXPECT_EQ(MessageOf([&] { CreateDirectoryVerified(made); })
                .rfind("Could not create the following directory: \r\n" + made +
                           "\r\n\r\nStandard exception message: File exists",
                       0),
            0u);
  // A folder that is there, or one that is not empty, stays so: both are told at once.
  EXPECT_TRUE(sleeper.Pauses().empty());

  test::WriteFileBytes(made + "/.hidden", "x");
  // A hidden file counts as content. A caller that removes folders found empty relies on this.
  EXPECT_FALSE(FolderIsEmpty(made));
  EXPECT_EQ(
      MessageOf([&] { RemoveDirectoryVerified(made); }),
      "Could not remove the directory " + made + ", and it has been verified that it does still exist.");
  EXPECT_TRUE(sleeper.Pauses().empty());
  sleeper.Clear();
  fs::remove(made + "/.hidden");
  RemoveDirectoryVerified(made);
  EXPECT_FALSE(FolderExists(made).Present());
  EXPECT_TRUE(FolderIsEmpty(made));  // a missing folder counts as empty
  EXPECT_EQ(MessageOf([&] { RemoveDirectoryVerified(made); }),
            "Could not remove the directory " + made + " as it does not exist.");

  // The call just above may have paused over the missing folder, so the record is emptied before
  // the checks on ForceDirectoriesWithRetries.
  sleeper.Clear();
  // Three missing levels and a trailing slash: each parent has to be made before its child.
  const std::string deep = folder / "x/y/z/";
  ForceDirectoriesWithRetries(deep);
  EXPECT_TRUE(FolderExists(deep).Present());
  ForceDirectoriesWithRetries(deep);  // already there
  test::WriteFileBytes(folder / "file", "x");
  // A plain file stands where a folder is needed. Waiting does not turn it into one, so the error
  // comes without a pause.
  EXPECT_EQ(MessageOf([&] { ForceDirectoriesWithRetries(folder / "file/sub"); }),
            "Could not create the directory " + folder / "file/sub");
  EXPECT_TRUE(sleeper.Pauses().empty());
}

TEST(Folders, ChangeDirectoryText) {
  TempFolder folder;
  FakeSleeper sleeper;
  const std::string missing = folder / "nowhere";
  EXPECT_EQ(MessageOf([&] {
              ChangeDirectoryWithRetries(missing);
            }).rfind("Could not switch into the following directory: \r\n" + missing + ".\r\n\r\n", 0),
            0u);
  // A missing folder is waited for through all attempts, since it may come back, as when a share
  // is mounted again.
  EXPECT_EQ(sleeper.Pauses(), std::vector<int>(17, 1000));
}

// A trailing slash is ignored, so /data/jobs/ and /data/jobs both give /data. The root and a
// single relative name have no parent: they come back unchanged with the flag set, and a caller
// climbing upwards must stop on that flag, as the path no longer changes.
TEST(Folders, SplitParentFolderTable) {
  struct Row {
    const char* path;
    const char* parent;
    bool noParent;
  };
  const Row rows[] = {
      {"/data/jobs/", "/data", false}, {"/data/jobs", "/data", false},
      {"/data", "/", false},           {"/", "/", true},
      {"data/jobs", "data", false},    {"data", "data", true},
  };
  for (const Row& row : rows) {
    std::string parent;
    bool noParent = false;
    SplitParentFolder(row.path, parent, noParent);
    EXPECT_EQ(parent, row.parent) << row.path;
    EXPECT_EQ(noParent, row.noParent) << row.path;
  }
}

// --- sizes and dates --------------------------------------------------------

TEST(FileFacts, SizesAndDates) {
  TempFolder folder;
  const std::string path = folder / "Ver.Txt";
  FakeSleeper sleeper;
  // -1 stands for a missing file and 0 for an empty one, so callers must not treat the two alike.
  EXPECT_EQ(FileSizeByName(path), -1);
  test::WriteFileBytes(path, "");
  EXPECT_EQ(FileSizeByName(path), 0);
  test::WriteFileBytes(path, "172\r\n");
  EXPECT_EQ(FileSizeByName(path), 5);

  // The year is counted from 1980, so 2024 is stored as 44, and seconds are stored in steps of
  // two, so 58 becomes 29. An even number of seconds is needed for the date to come back
  // unchanged; an odd one would lose a second.
  const std::int32_t date = PackedFileDate(2024, 2, 29, 13, 45, 58);
  EXPECT_EQ(date,
            static_cast<std::int32_t>((44u << 25 | 2u << 21 | 29u << 16) | (13u << 11 | 45u << 5 | 29u)));
  EXPECT_EQ(SetFileAgeWithRetries(path, date), 0);
  EXPECT_EQ(FileAgeWithRetries(path), date);
  // 1979 lies before the first year the format can hold, so the answer is -1 and not a wrapped
  // date.
  EXPECT_EQ(PackedFileDate(1979, 12, 31, 0, 0, 0), -1);
  EXPECT_EQ(sleeper.Count(), 0);

  EXPECT_EQ(FileAgeWithRetries(folder / "missing"), -1);
  EXPECT_EQ(sleeper.Pauses(), std::vector<int>(17, 1000));
  sleeper.Clear();
  // Setting a date returns the system's error number and does not raise, while reading one
  // returned -1 above. Both wait through all attempts for the missing file first.
  EXPECT_EQ(SetFileAgeWithRetries(folder / "missing", date), ENOENT);
  EXPECT_EQ(sleeper.Pauses(), std::vector<int>(17, 1000));
}

// Only "no such file" (or a path through a plain file) is an answer of
// "absent"; any other failed look is retried, then raised naming the file.
TEST(FileFacts, AFailedLookIsRetriedAndNeverTakenForAnAbsentFile) {
  TempFolder folder;
  const std::string present = folder / "Ww_0001";
  test::WriteFileBytes(present, "x");
  fs::create_directory(folder / "Sub");
  struct Row {
    const char* what;
    std::string name;
    int error;  // injected into the first `times` looks; 0: none
    int times;
    bool expected;
    int pauses;
  } rows[] = {
      {"a file", present, 0, 0, true, 0},
      {"no such file", folder / "Bb_0001", 0, 0, false, 0},
      {"a folder", folder / "Sub", 0, 0, false, 0},
      {"a path through a plain file", present + "/x", 0, 0, false, 0},
      {"EIO once on a file", present, EIO, 1, true, 1},
      {"ESTALE 17 times on a missing file", folder / "Bb_0001", ESTALE, 17, false, 17},
  };
  for (const Row& row : rows) {
    FakeSleeper sleeper;
    posix::FaultInjector faults;
    // Rows without an injected error leave the system's own answer in place. With 17 failures the
    // 18th and last attempt still gets the real answer, so the missing file is reported absent
    // after 17 pauses.
    if (row.times > 0) faults.Fail(Call::Status, row.error, row.times);
    EXPECT_EQ(FileExists(row.name).Present(), row.expected) << row.what;
    EXPECT_EQ(sleeper.Pauses(), std::vector<int>(static_cast<std::size_t>(row.pauses), 1000)) << row.what;
  }

  // With every look failing, the present and the missing file must give the same error. Answering
  // false for either would let a caller act as if the file were not there.
  for (const std::string& name : {present, folder / "Bb_0001"}) {
    FakeSleeper sleeper;
    posix::FaultInjector faults;
    faults.Fail(Call::Status, EIO, 1000);
    const std::string message = MessageOf([&] { FileExists(name).Present(); });
    EXPECT_EQ(message.rfind("It could not be found out whether the following file exists: \r\n" + name +
                                "\r\n\r\nStandard exception message: ",
                            0),
              0u)
        << message;
    EXPECT_EQ(sleeper.Pauses(), std::vector<int>(17, 1000));
  }
}

// --- copies ----------------------------------------------------------------

TEST(Copies, StreamCopyAndItsRetries) {
  TempFolder folder;
  const std::string source = folder / "Oru64.Exe";
  const std::string destination = folder / "copy";
  // Three mebibytes and 17 bytes: the odd remainder makes sure that a last, partly filled block is
  // copied too.
  const std::string data = Pattern(3 * 1048576 + 17);
  test::WriteFileBytes(source, data);
  // The old destination is longer than the source, so z bytes would be left at the end if the copy
  // did not cut the file to its new length.
  test::WriteFileBytes(destination, std::string(5 * 1048576, 'z'));
  FakeSleeper sleeper;
  CopyFileWithRetries(source, destination);
  EXPECT_EQ(test::ReadFileBytes(destination), data);

  // A source that another program has open is copied once it is let go.
  auto holder = std::make_unique<FileVariable>();
  ASSERT_EQ(OpenFileForSharedReading(source, 1, *holder), kFileOpenDone);
  sleeper.After(2, [&] { holder.reset(); });
  // The earlier copy has the same contents, so it must go first or the comparison below could pass
  // without any copying.
  fs::remove(destination);
  CopyFileWithRetries(source, destination);
  EXPECT_EQ(test::ReadFileBytes(destination), data);
  EXPECT_EQ(sleeper.Pauses(), std::vector<int>(2, 2500));

  sleeper.Clear();
  EXPECT_EQ(MessageOf([&] { CopyFileWithRetries(folder / "none", destination); })
                .rfind("An error occurred while attempting to copy " + folder / "none" + " to " +
                           destination + ".\r\n\r\nStandard exception message: No such file or directory",
                       0),
            0u);
  // A missing source is treated as one that may come back, so it costs all 17 pauses of 2500 ms
  // before the error.
  EXPECT_EQ(sleeper.Pauses(), std::vector<int>(17, 2500));
}

TEST(Copies, AppendFileTail) {
  TempFolder folder;
  test::WriteFileBytes(folder / "src", "0123456789");
  test::WriteFileBytes(folder / "dst", "ab");
  // The second argument is the offset where the tail starts: from 6 on the source holds 6789,
  // which is added after the ab already there.
  AppendFileTail(folder / "src", 6, folder / "dst");
  EXPECT_EQ(test::ReadFileBytes(folder / "dst"), "ab6789");
  // The destination must exist. Creating it would leave a file that holds only a tail and lacks
  // its beginning.
  EXPECT_THROW(AppendFileTail(folder / "src", 0, folder / "missing"), KvInOutError);
  EXPECT_FALSE(fs::exists(folder / "missing"));
}

TEST(Copies, BlockCopiesMoveAtMostFiveThousandRecordsAtATime) {
  TempFolder folder;
  const std::string data = Pattern(40000);
  test::WriteFileBytes(folder / "src", data);
  FakeSleeper sleeper;
  // Start, count and expected writes are all in records, not bytes. With 4-byte records the 40000
  // bytes make 10000 records; starting at 2500 leaves 7500, which are written as 5000 and 2500.
  struct Row {
    std::uint32_t recordSize;
    std::int64_t start;  // records
    std::int64_t count;  // records; -1 = to the end
    std::vector<int> expectedWrites;
  };
  const Row rows[] = {
      {1, 3, 12345, {5000, 5000, 2345}},
      {1, 0, 0, {}},
      {1, 40000, -1, {}},
      {1, 100, -1, {5000, 5000, 5000, 5000, 5000, 5000, 5000, 4900}},
      {2, 1000, -1, {5000, 5000, 5000, 4000}},
      {4, 2500, -1, {5000, 2500}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.recordSize) + "/" + std::to_string(row.start));
    FileVariable source;
    FileVariable destination;
    AssignFile(source, folder / "src");
    AssignFile(destination, folder / "dst");
    {
      // The read mode is needed only while the source is opened, so its scope ends before the
      // destination is created.
      ScopedOpenMode mode(kOpenModeRead);
      ResetWithRetries(source, row.recordSize);
    }
    RewriteWithRetries(destination, row.recordSize);
    SeekWithRetries(source, row.start);
    // No fault is armed: the injector only counts calls. It is created after both files are open,
    // so that the writes counted are those of the copy.
    posix::FaultInjector counter;
    // A count of -1 selects the routine that copies to the end, and the record size decides which
    // of the three fits.
    if (row.count >= 0)
      CopyBlockBetweenFiles(source, destination, row.count);
    else if (row.recordSize == 1)
      CopyRestOfFileBytes(source, destination);
    else if (row.recordSize == 2)
      CopyRestOfFileWords(source, destination);
    else
      CopyRestOfFileLongs(source, destination);
    // This compares the number of writes, not the size of each; the sum of the sizes is checked
    // through the file's contents below.
    EXPECT_EQ(counter.Calls(Call::Write), static_cast<int>(row.expectedWrites.size()));
    CloseFileWithRetries(destination);
    CloseFileWithRetries(source);
    std::int64_t records = 0;
    for (int n : row.expectedWrites) records += n;
    // Records are turned into bytes by the record size. In the row that starts at 40000, substr
    // begins exactly at the end of the data, which is allowed and gives an empty text.
    EXPECT_EQ(test::ReadFileBytes(folder / "dst"),
              data.substr(row.start * row.recordSize, records * row.recordSize));
  }
  EXPECT_EQ(sleeper.Count(), 0);
}

// --- names -------------------------------------------------------------------

TEST(Names, SanitizeFileNameTable) {
  // The text is a std::string because one row holds a zero byte, which would end a plain C string
  // early. The rows show blanks and control characters trimmed at both ends, each forbidden
  // character and a leading dot turned into an underscore, and an empty result turned into a
  // single one. With longNames true 300 characters are cut to 230, with false they all stay.
  struct Row {
    std::string text;
    bool longNames;
    std::string expected;
  };
  const Row rows[] = {
      {"  a/b:c  ", true, "a_b_c"},
      {"   ", true, "_"},
      {"", true, "_"},
      {".profile", true, "_profile"},
      {std::string(300, 'k'), true, std::string(230, 'k')},
      {std::string(300, 'k'), false, std::string(300, 'k')},
      {",<>|\"\\/:*?", true, "__________"},
      {"\tJohn Smith\r\n", true, "John Smith"},
      {std::string("a\0b", 3), true, "a_b"},
      {"Job #5 (rev. 2)", true, "Job #5 (rev. 2)"},
  };
  for (const Row& row : rows) EXPECT_EQ(SanitizeFileName(row.text, row.longNames), row.expected) << row.text;
}

// Hour, minute and second are written without leading zeros, followed by two digits for
// hundredths: 45 ms gives 05, and 999 ms gives 99, not 100. The digits alone do not identify a
// moment, since 1:11:00 and 11:01:00 both start with 1110, so a name built from them can already
// be taken.
TEST(Names, TimeOfDayDigitsTable) {
  EXPECT_EQ(TimeOfDayDigitsFor(9, 5, 7, 45), "95705");
  EXPECT_EQ(TimeOfDayDigitsFor(14, 30, 0, 999), "1430099");
  EXPECT_EQ(TimeOfDayDigitsFor(0, 0, 0, 0), "00000");
  ScopedTimeOfDaySource clock([] { return TimeOfDay{9, 5, 7, 45}; });
  EXPECT_EQ(TimeOfDayDigits(), "95705");
}

TEST(Names, UniqueNamesInTheSameMillisecondDiffer) {
  TempFolder folder;
  // The stopped clock gives all four calls below the same digits, so a clash is certain and not
  // left to chance.
  ScopedTimeOfDaySource clock([] { return TimeOfDay{14, 30, 0, 999}; });
  const std::string first = UniqueFilePath(folder.Path(), ".Tmp");
  const std::string second = UniqueFilePath(folder.Path(), ".Tmp");
  EXPECT_EQ(first, folder / "1430099.Tmp");
  EXPECT_NE(first, second);
  // The file already exists when the call returns, because creating it is what reserves the name.
  // A caller that does not use the path has to delete the file.
  EXPECT_TRUE(fs::is_regular_file(first));
  EXPECT_TRUE(fs::is_regular_file(second));

  const std::string sub1 = UniqueSubfolderPath(folder.Path());
  const std::string sub2 = UniqueSubfolderPath(folder.Path());
  // The subfolder gets the plain digits although 1430099.Tmp exists, since the suffix makes that a
  // different name.
  EXPECT_EQ(sub1, folder / "1430099");
  EXPECT_NE(sub1, sub2);
  EXPECT_TRUE(fs::is_directory(sub1));
  EXPECT_TRUE(fs::is_directory(sub2));

  // In a missing folder no name can be created, so trying the next one would go on without end;
  // the call has to raise.
  EXPECT_THROW(UniqueFilePath(folder / "missing", ".Tmp"), KvInOutError);
}

// Users of one folder who ask for a name in the same millisecond each get
// their own: the name is taken by creating it, never by testing first.
TEST(Names, RacingCallersNeverGetTheSameName) {
  TempFolder folder;
  ScopedTimeOfDaySource clock([] { return TimeOfDay{9, 5, 7, 45}; });
  constexpr int kThreads = 6;
  constexpr int kNamesEach = 15;
  // Sized before the threads start, so each thread appends to its own inner vector and needs no
  // lock. Growing the outer vector while they run would move the others' vectors away.
  std::vector<std::vector<std::string>> names(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // t is captured by value because the loop changes it while the threads run; by reference,
    // several threads could write into the same vector.
    threads.emplace_back([&, t] {
      for (int i = 0; i < kNamesEach; ++i) {
        names[t].push_back(UniqueFilePath(folder.Path(), ".Tmp"));
        names[t].push_back(UniqueSubfolderPath(folder.Path()));
      }
    });
  }
  for (auto& thread : threads) thread.join();
  std::vector<std::string> all;
  for (const auto& some : names) all.insert(all.end(), some.begin(), some.end());
  // Sorting puts equal names side by side, which is where adjacent_find looks for a repeat.
  std::sort(all.begin(), all.end());
  EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
  EXPECT_EQ(all.size(), static_cast<std::size_t>(2 * kThreads * kNamesEach));
  // Counting on disk shows that each returned name was really created and that no stray entries
  // were left by lost races: 6 threads with 15 names each make 90 files and 90 folders.
  std::size_t files = 0;
  std::size_t folders = 0;
  for (const auto& entry : fs::directory_iterator(folder.Path())) (entry.is_directory() ? folders : files)++;
  EXPECT_EQ(files, static_cast<std::size_t>(kThreads * kNamesEach));
  EXPECT_EQ(folders, static_cast<std::size_t>(kThreads * kNamesEach));
}

TEST(Names, ListFolderEntriesTellsFoldersAndLinks) {
  TempFolder folder;
  fs::create_directory(folder / "sub");
  test::WriteFileBytes(folder / "file", "x");
  fs::create_directory_symlink(folder / "sub", folder / "link");
  auto entries = ListFolderEntries(folder.Path());
  // The system lists a folder in no fixed order, so the entries are sorted before they are checked
  // by position.
  std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].name, "file");
  EXPECT_FALSE(entries[0].isFolder);
  EXPECT_EQ(entries[1].name, "link");
  EXPECT_TRUE(entries[1].isLink);
  // A link to a folder is reported as a link and not as a folder. Code that walks into folders can
  // rely on this to stay inside the tree.
  EXPECT_FALSE(entries[1].isFolder);
  EXPECT_EQ(entries[2].name, "sub");
  EXPECT_TRUE(entries[2].isFolder);
  EXPECT_THROW(ListFolderEntries(folder / "missing"), KvInOutError);
}

// A listing that fails names the folder; a failure that can pass is tried
// again under the retry rule, one that cannot (or a missing folder) is told
// at once.
TEST(Names, AFailedListingNamesTheFolderAndTriesAgainWhatCanPass) {
  TempFolder folder;
  test::WriteFileBytes(folder / "file", "x");
  const RetryPolicy policy = RetryPolicy::Defaults();
  // One injected failure, how often it occurs, whether the listing succeeds in the end and how
  // many pauses it costs. Two EIO failures cost two pauses before the third attempt succeeds; 1000
  // outlast the policy, which leaves one pause fewer than it has attempts.
  const struct {
    int error;
    int times;
    bool listed;
    int pauses;
  } cases[] = {
      {EIO, 2, true, 2},
      {EIO, 1000, false, policy.attempts - 1},
      {EACCES, 1, false, 0},
      {ENOENT, 1, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(posix::ErrorText(c.error) + " " + std::to_string(c.times) + " times");
    FakeSleeper sleeper;
    posix::FaultInjector faults;
    faults.Fail(posix::Call::ListDirectory, c.error, c.times);
    try {
      EXPECT_EQ(ListFolderEntries(folder.Path()).size(), 1u);
      // Reached only if no error was raised, while the same flag is checked the other way round in
      // the handler. A row that ends in the wrong way therefore fails on either path.
      EXPECT_TRUE(c.listed);
    } catch (const KvInOutError& e) {
      EXPECT_FALSE(c.listed);
      EXPECT_EQ(e.Message(),
                "The folder " + folder.Path() + " could not be read: " + posix::ErrorText(c.error));
      EXPECT_EQ(e.ErrorCode(), c.error);
    }
    EXPECT_EQ(sleeper.Count(), c.pauses);
  }
}

}  // namespace
}  // namespace kv
