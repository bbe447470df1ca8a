// The folder and job lists of the data tree: their bytes, damaged lists,
// holding a list to change it, natural order, folder creation and the
// still-exists checks.
#include "store/data_tree.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QListWidget>
#include <cerrno>
#include <filesystem>

#include "files/file_folder_ops.h"
#include "files/retrying_file_ops.h"
#include "files/share_locks.h"
#include "platform/posix_io.h"
#include "shared/kv_error.h"
#include "store/forms/folder_combo_box.h"
#include "store/job_lists.h"
#include "store/job_locks.h"
#include "store/job_paths.h"
#include "support/fake_sleeper.h"
#include "support/folder_directory.h"
#include "support/scripted_user_messages.h"
#include "support/temp_folder.h"

namespace kv {
namespace {

// The one byte that ends a name in a list. It is a string of its own because a hex escape takes in
// the hex digits after it: "\xFFBeta" would be read as the escape \xFFBe followed by "ta".
const std::string kFF(1, '\xFF');

// A free slot is an empty name, so only its end byte remains, and a list without names is 9999 end
// bytes long.
std::string AllFree() { return std::string(kListSlotCount, '\xFF'); }

struct ReadCase {
  const char* what;
  std::string bytes;
  std::vector<std::pair<int, std::string>> names;  // slot, name; every other slot free
};

// Decoding never refuses a list. It cuts the bytes at the end bytes, counts slots from 1 and pads
// to 9999 entries. A name counts only once its end byte is there, so "Alpha", FF, "Beta" gives
// slot 1 and drops the rest.
TEST(ListBytes, DamagedAndUnusualListsReadAsTheFormatSays) {
  const std::vector<ReadCase> cases = {
      {"empty file", "", {}},
      {"all free", AllFree(), {}},
      {"short file", "Alpha" + kFF + kFF + "Gamma" + kFF, {{1, "Alpha"}, {3, "Gamma"}}},
      {"last name without its end", "Alpha" + kFF + "Beta", {{1, "Alpha"}}},
      {"no end at all", "Alpha", {}},
      {"Windows-1252 name", "Caf\xE9 \x80" + kFF, {{1, "Caf\xE9 \x80"}}},
      {"bytes after the 9999th entry",
       "Job 1" + kFF + std::string(kListSlotCount - 1, '\xFF') + "Extra" + kFF,
       {{1, "Job 1"}}},
  };
  for (const ReadCase& c : cases) {
    // Starting at -1, which no list can give, shows up a decode that leaves a count unset, even
    // for the cases with 0 used slots.
    int used = -1;
    int free = -1;
    const std::vector<std::string> names = DecodeListSlotNames(c.bytes, used, free);
    ASSERT_EQ(names.size(), static_cast<std::size_t>(kListSlotCount)) << c.what;
    EXPECT_EQ(used, static_cast<int>(c.names.size())) << c.what;
    EXPECT_EQ(free, kListSlotCount - used) << c.what;
    std::vector<std::string> expected(kListSlotCount);
    // Slots are numbered from 1 and the vector from 0, so slot 3 "Gamma" goes to element 2 and the
    // free slot 2 stays empty at element 1.
    for (const auto& [slot, name] : c.names) expected[static_cast<std::size_t>(slot - 1)] = name;
    EXPECT_EQ(names, expected) << c.what;
  }
}

// The encoder pads a short vector to 9999 entries. Three names use three end bytes and 9996 more
// follow, so the file has the same number of end bytes however many names were passed.
TEST(ListBytes, WritesExactly9999EntriesAndRefusesTheEndByteInAName) {
  EXPECT_EQ(EncodeListSlotNames({}), AllFree());
  std::vector<std::string> names(3);
  names[0] = "A";
  names[2] = "Caf\xE9";
  const std::string bytes = EncodeListSlotNames(names);
  EXPECT_EQ(bytes, "A" + kFF + kFF + "Caf\xE9" + kFF + std::string(kListSlotCount - 3, '\xFF'));

  // An end byte inside a name would be read back as two entries and push the later names one slot
  // on. The encoder therefore throws instead of writing it.
  names[1] = "bad\xFFname";
  EXPECT_FALSE(ListNameIsStorable(names[1]));
  EXPECT_THROW(EncodeListSlotNames(names), KvError);
}

class DataTreeTest : public ::testing::Test {
 protected:
  // Only the Data directory is made. The folder list is left out, so a test that needs one writes
  // it first, and the tests of a missing list need no setup.
  void SetUp() override { ForceDirectoriesWithRetries(root_.Path() + "/Data"); }

  // Puts the bytes on disk directly, past the holding and retrying of WriteFolderList, so a test
  // can set up a list or change it behind a reader's back. The element at position n is slot n +
  // 1.
  void WriteFolders(const std::vector<std::string>& names) {
    test::WriteFileBytes(GetFolderListPath(root_.Path()), EncodeListSlotNames(names));
  }
  // ReadFolderList under the test's root; the counts land in used_ and free_.
  int ReadFolders(FileVariable& file, TFolderList& folders, bool keepOpen) {
    return ReadFolderList(file, root_.Path(), folders, used_, free_, keepOpen);
  }

  test::TempFolder root_;
  // Records the pauses between retries, which lets a test tell a failure that is given up at once
  // from one that is tried again.
  test::FakeSleeper sleeper_;
  int used_ = -1;
  int free_ = -1;
};

TEST_F(DataTreeTest, CreatedFolderHasAnAllFreeJobList) {
  test::ScriptedUserMessages messages;
  test::CreateFolderDirectory(root_.Path(), 7);
  const std::string list = GetJobDirectoryPath(root_.Path(), 7);
  EXPECT_EQ(list, root_.Path() + "/Data/Data_0007/Directry");
  EXPECT_EQ(test::ReadFileBytes(list), AllFree());

  FileVariable file;
  TJobList jobs;
  int used = -1;
  int free = -1;
  ASSERT_EQ(ReadJobDirectory(file, root_.Path(), 7, jobs, used, free, false), kFileOpenDone);
  EXPECT_EQ(used, 0);
  EXPECT_EQ(free, kListSlotCount);
  // Index and FilenameSuffix come from the slot's position, not from the bytes: element 11 is job
  // 12 with suffix "_0012", though the list is all free.
  EXPECT_EQ(jobs[11].Index, 12);
  EXPECT_EQ(jobs[11].FilenameSuffix, "_0012");
  // The last argument of the read was false, so the list is closed again once read. With true it
  // stays open and held.
  EXPECT_FALSE(file.IsOpen());

  // Creating it again keeps the folder and starts its list afresh.
  test::CreateFolderDirectory(root_.Path(), 7);
  EXPECT_EQ(test::ReadFileBytes(list), AllFree());
  EXPECT_TRUE(messages.Shown().empty());
}

TEST_F(DataTreeTest, FolderThatCannotBeMadeIsReportedAndRaised) {
  test::ScriptedUserMessages messages;
  // Gives the message its default answer, so the test can go on to look at the text.
  messages.AnswerAllWithDefault();
  // A file where the folder's directory should be.
  test::WriteFileBytes(root_ / "Data/Data_0003", "not a folder");
  const OpenedFoldersFolder opened(root_.Path());
  EXPECT_THROW(CreateFolderDirectoryIn(opened.folders, 3), KvError);
  ASSERT_EQ(messages.Texts().size(), 1u);
  EXPECT_EQ(messages.Texts()[0], "Could not create directory " + root_.Path() + "/Data/Data_0003.");
}

TEST_F(DataTreeTest, JobListThatCannotBeWrittenFailsTheFolderCreation) {
  test::CreateFolderDirectory(root_.Path(), 5);
  FileVariable held;
  TJobList jobs;
  int used = 0;
  int free = 0;
  // Reading with keepOpen set holds the job list from here on. The second creation below finds the
  // folder already there but cannot replace the list in it.
  ASSERT_EQ(ReadJobDirectory(held, root_.Path(), 5, jobs, used, free, true), kFileOpenDone);

  test::ScriptedUserMessages messages;
  messages.AnswerAllWithDefault();
  const std::string dir = GetFolderDirectory(root_.Path(), 5);
  try {
    const OpenedFoldersFolder opened(root_.Path());
    CreateFolderDirectoryIn(opened.folders, 5);
    FAIL() << "a folder without its job list was taken for made";
  } catch (const KvError& error) {
    // The save's failure, naming the list.
    EXPECT_NE(error.Message().find("The file " + dir + "/Directry could not be saved."), std::string::npos)
        << error.Message();
  }
  // One message for the one failure: the folder made, its list not.
  ASSERT_EQ(messages.Texts().size(), 1u);
  // The text puts the blame on the list and not on the folder, whose directory exists. The thrown
  // error carries the cause and this message the outcome.
  EXPECT_EQ(messages.Texts()[0], "The " + dir +
                                     " folder was successfully created, but an attempt to create the initial "
                                     "directory file within " +
                                     dir + " failed.");
  // The hold has to last until the creation has failed, so it is given up only here.
  CloseFileWithRetries(held);
}

// A free slot still gets its Index and WorkingDirectory, so a caller can use element n - 1 for
// folder n without asking whether it has a name. Two names of three entries leave 9997 slots free.
TEST_F(DataTreeTest, FolderListReadFillsEverySlot) {
  WriteFolders({"Shop", "", "Inventory"});
  FileVariable file;
  TFolderList folders;
  ASSERT_EQ(ReadFolders(file, folders, false), kFileOpenDone);
  EXPECT_EQ(used_, 2);
  EXPECT_EQ(free_, kListSlotCount - 2);
  ASSERT_EQ(folders.size(), static_cast<std::size_t>(kListSlotCount));
  EXPECT_EQ(folders[0].Name, "Shop");
  EXPECT_EQ(folders[1].Name, "");
  EXPECT_EQ(folders[1].Index, 2);
  EXPECT_EQ(folders[1].WorkingDirectory, root_.Path() + "/Data/Data_0002");
  EXPECT_EQ(folders[9998].WorkingDirectory, root_.Path() + "/Data/Data_9999");
}

// A missing list is an answer and not a passing fault, so no pause is made, whether or not the
// caller wants to hold the list.
TEST_F(DataTreeTest, MissingFolderListGivesNotFoundWithoutWaiting) {
  FileVariable file;
  TFolderList folders;
  EXPECT_EQ(ReadFolders(file, folders, false), kFileOpenNotFound);
  EXPECT_EQ(ReadFolders(file, folders, true), kFileOpenNotFound);
  EXPECT_EQ(sleeper_.Count(), 0);
}

// Another computer's user shortens the list while it is read (a share that
// does not carry our hold to them, sshfs): the read, ending before the size
// the list had, is made again at the size it has now.
TEST_F(DataTreeTest, AListShortenedWhileItIsReadIsReadAgain) {
  // The two names take 32 and 9 bytes, which with 9999 end bytes makes 10040. The list that
  // replaces this one has 10003, so a read that counts on the first size runs out 37 bytes early.
  WriteFolders({"A folder with a rather long name", "Inventory"});
  FileVariable file;
  TFolderList folders;
  posix::FaultInjector faults;
  // The change is made just before a read call, when the size has already been taken. Made any
  // earlier, it would simply be read as the current list.
  faults.Before(posix::Call::Read, [&] { WriteFolders({"Shop"}); });
  ASSERT_EQ(ReadFolders(file, folders, false), kFileOpenDone);
  EXPECT_EQ(used_, 1);
  EXPECT_EQ(folders[0].Name, "Shop");
  EXPECT_EQ(folders[1].Name, "");
  // One pause means one retry: the second attempt took the new size and succeeded.
  EXPECT_EQ(sleeper_.Pauses(), std::vector<int>{1000});
}

// The size of the open list cannot be read: the failure names the list, and
// is retried only when it can pass.
TEST_F(DataTreeTest, AFailedLookAtTheOpenListsSizeNamesTheList) {
  WriteFolders({"Shop"});
  FileVariable file;
  TFolderList folders;
  // How many status calls a good read makes is counted rather than written down, so the fault
  // below still hits the last one if the read gains or loses a call.
  int looks = 0;
  {
    posix::FaultInjector counter;
    ASSERT_EQ(ReadFolders(file, folders, false), kFileOpenDone);
    looks = counter.Calls(posix::Call::Status);
  }
  // EIO may pass, so it is retried through 17 pauses before the error is raised. EACCES will not
  // change by waiting and is raised with no pause.
  for (const auto& [error, pauses] : {std::pair{EIO, 17}, std::pair{EACCES, 0}}) {
    SCOPED_TRACE(posix::ErrorText(error));
    // The sleeper is shared by the two rounds, and the 17 pauses of the first would otherwise be
    // counted in the second.
    sleeper_.Clear();
    posix::FaultInjector faults;
    // The last look of the read is the size of the open list.
    faults.Fail(posix::Call::Status, error, 1 << 30, looks - 1);
    try {
      ReadFolders(file, folders, false);
      ADD_FAILURE() << "a failed look at the list's size was taken for an answer";
    } catch (const KvError& e) {
      // rfind with position 0 finds the text only at the very start, so this checks that the
      // message begins with it and leaves open what follows.
      EXPECT_EQ(e.Message().rfind("The size of the following file could not be read: \r\n" +
                                      GetFolderListPath(root_.Path()) +
                                      "\r\n\r\nStandard exception message: " + posix::ErrorText(error),
                                  0),
                0u)
          << e.Message();
    }
    EXPECT_EQ(sleeper_.Count(), pauses);
    // The failure comes after the list was opened, so the read has to close it on the way out or
    // the list would stay held.
    EXPECT_FALSE(file.IsOpen());
  }
}

// The old list has 31 bytes of names and the new one 12, so the file must shrink from 10030 to
// 10011 bytes. Old bytes left at the end would show in the comparison of the whole file.
TEST_F(DataTreeTest, HeldListKeepsOthersOutUntilWrittenAndLeavesExactlyTheNewLength) {
  std::vector<std::string> names(2);
  names[0] = "A rather long folder name";
  names[1] = "Second";
  WriteFolders(names);

  FileVariable held;
  TFolderList folders;
  ASSERT_EQ(ReadFolders(held, folders, true), kFileOpenDone);
  ASSERT_TRUE(held.IsOpen());

  // Another reader waits out every probe and is told the list is in use.
  FileVariable other;
  TFolderList seen;
  EXPECT_EQ(ReadFolders(other, seen, false), kFileOpenInUse);
  // The other reader pauses once for each probe of the retry policy and then returns
  // kFileOpenInUse; it does not throw.
  EXPECT_EQ(sleeper_.Count(), CurrentRetryPolicy().probes);

  folders[0].Name = "A";
  folders[2].Name = "Third";
  // The first flag says that the list is already held through this FileVariable, the second that
  // it is to be closed after writing. Closing is what lets the other reader in below.
  ASSERT_EQ(WriteFolderList(held, folders, root_.Path(), true, true), kFileOpenDone);
  EXPECT_FALSE(held.IsOpen());
  const std::string expected =
      "A" + kFF + "Second" + kFF + "Third" + kFF + std::string(kListSlotCount - 3, '\xFF');
  EXPECT_EQ(test::ReadFileBytes(GetFolderListPath(root_.Path())), expected);

  ASSERT_EQ(ReadFolders(other, seen, false), kFileOpenDone);
  EXPECT_EQ(seen[2].Name, "Third");
}

// A write that breaks off part way (a network error, a full disk) must not
// leave a list whose names have slid into other slots: the old list stays.
TEST_F(DataTreeTest, ListWriteThatFailsPartWayLeavesTheOldList) {
  std::vector<std::string> names(3);
  names[1] = "Second";
  names[2] = "Third";
  WriteFolders(names);
  const std::string before = test::ReadFileBytes(GetFolderListPath(root_.Path()));

  FileVariable held;
  TFolderList folders;
  ASSERT_EQ(ReadFolders(held, folders, true), kFileOpenDone);
  // Slot 1 was free. A new list cut off inside this name would have lost the end bytes that keep
  // "Second" in slot 2 and "Third" in slot 3.
  folders[0].Name = "First";
  {
    posix::FaultInjector faults;
    // Three bytes of the new list arrive, then every write fails.
    faults.Shorten(posix::Call::Write, 3);
    // The count is far higher than the write needs, so that no retry can finish the list after
    // all.
    faults.Fail(posix::Call::Write, EIO, 1000);
    EXPECT_THROW(WriteFolderList(held, folders, root_.Path(), true, true), KvInOutError);
  }
  // The caller gets an exception and no longer a hold, so it must read the list again before
  // another attempt.
  EXPECT_FALSE(held.IsOpen());
  EXPECT_EQ(test::ReadFileBytes(GetFolderListPath(root_.Path())), before);
  // The unfinished new list has to be removed as well, or it would lie beside the real one in the
  // shared folder.
  EXPECT_EQ(ListFolderEntries(root_.Path()).size(), 2u) << "folders.txt and Data, no leftover";
}

// The list stays held from the read through the write to the close: the new
// list takes the name while the old one is still held, and the writer then
// holds the new one.
TEST_F(DataTreeTest, WrittenListStaysHeldAndKeepsItsPermissions) {
  WriteFolders({"Shop"});
  const std::string path = GetFolderListPath(root_.Path());
  const auto shared = std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                      std::filesystem::perms::group_read | std::filesystem::perms::group_write;
  // The new list is a new file that takes over the name, so the group's right to write must be
  // carried over. Otherwise the other users could no longer change the list.
  std::filesystem::permissions(path, shared);

  FileVariable held;
  TFolderList folders;
  ASSERT_EQ(ReadFolders(held, folders, true), kFileOpenDone);
  folders[1].Name = "Yard";
  ASSERT_EQ(WriteFolderList(held, folders, root_.Path(), true, false), kFileOpenDone);
  ASSERT_TRUE(held.IsOpen());
  // After the exchange the variable must refer to the file now at the name. A hold on the replaced
  // file would keep nobody out.
  EXPECT_TRUE(NameStillNamesOpenFile(held));
  EXPECT_TRUE(FileIsLockedInShareExclusiveMode(path));
  EXPECT_EQ(std::filesystem::status(path).permissions(), shared);

  folders[2].Name = "Annex";
  // A second write through the same variable shows that the hold taken over is a working one. This
  // time the last flag asks for the close, and the lock goes with it.
  ASSERT_EQ(WriteFolderList(held, folders, root_.Path(), true, true), kFileOpenDone);
  EXPECT_FALSE(held.IsOpen());
  EXPECT_FALSE(FileIsLockedInSomeSharingMode(path));
  EXPECT_EQ(test::ReadFileBytes(path),
            "Shop" + kFF + "Yard" + kFF + "Annex" + kFF + std::string(kListSlotCount - 3, '\xFF'));
}

// A name that cannot be stored is refused before the list on disk is touched, but the hold ends
// all the same, as it does when the writing itself fails.
TEST_F(DataTreeTest, RefusedNameLeavesTheHeldListUnchangedAndReleased) {
  WriteFolders({"Shop"});
  FileVariable held;
  TFolderList folders;
  ASSERT_EQ(ReadFolders(held, folders, true), kFileOpenDone);
  folders[1].Name = "x\xFFy";
  EXPECT_THROW(WriteFolderList(held, folders, root_.Path(), true, true), KvError);
  EXPECT_FALSE(held.IsOpen());
  EXPECT_EQ(test::ReadFileBytes(GetFolderListPath(root_.Path())),
            "Shop" + kFF + std::string(kListSlotCount - 1, '\xFF'));
}

// With the first flag false the variable need not be open: the call opens the list itself and
// creates it if there is none.
TEST_F(DataTreeTest, WriteWithoutHoldCreatesTheList) {
  TFolderList folders(kListSlotCount);
  folders[8].Name = "Inventory";
  FileVariable file;
  ASSERT_EQ(WriteFolderList(file, folders, root_.Path(), false, true), kFileOpenDone);
  EXPECT_FALSE(file.IsOpen());
  // Slot 9 is used, so eight end bytes stand before the name. Of the 9991 after it, the first ends
  // the name and the other 9990 are the free slots 10 to 9999.
  EXPECT_EQ(test::ReadFileBytes(GetFolderListPath(root_.Path())),
            std::string(8, '\xFF') + "Inventory" + std::string(kListSlotCount - 8, '\xFF'));
}

TEST(ListSort, NaturalOrderCaseIgnoredFreeSlotsFirst) {
  TJobList jobs(kListSlotCount);
  // Index is set to the slot number before sorting, because the position no longer tells it
  // afterwards. It is the only way back from a sorted entry to its job.
  for (int i = 0; i < kListSlotCount; ++i) jobs[static_cast<std::size_t>(i)].Index = i + 1;
  jobs[0].Name = "Job 10";
  jobs[4].Name = "job 9";
  jobs[100].Name = "Beam";
  jobs[9998].Name = "alpha";
  SortJobsByName(jobs);
  // Four names are used, so the free slots fill elements 0 to 9994 and the names start at 9995.
  // Plain byte order would put "Beam" before "alpha" and "Job 10" before "job 9".
  const std::size_t firstUsed = kListSlotCount - 4;
  for (std::size_t i = 0; i < firstUsed; ++i) ASSERT_TRUE(jobs[i].Name.empty()) << i;
  EXPECT_EQ(jobs[firstUsed].Name, "alpha");
  EXPECT_EQ(jobs[firstUsed].Index, 9999);
  EXPECT_EQ(jobs[firstUsed + 1].Name, "Beam");
  EXPECT_EQ(jobs[firstUsed + 2].Name, "job 9");
  EXPECT_EQ(jobs[firstUsed + 2].Index, 5);
  EXPECT_EQ(jobs[firstUsed + 3].Name, "Job 10");
  EXPECT_EQ(jobs[firstUsed + 3].Index, 1);
}

TEST_F(DataTreeTest, StillExistsChecksCompareTheExactName) {
  WriteFolders({"Shop", "Yard"});
  test::CreateFolderDirectory(root_.Path(), 2);
  TJobList jobs(kListSlotCount);
  // Element 11 is job 12, the number the checks below ask for.
  jobs[11].Name = "Job A";
  FileVariable file;
  ASSERT_EQ(WriteJobDirectory(file, jobs, root_.Path(), 2, false, true), kFileOpenDone);

  test::ScriptedUserMessages messages;
  messages.AnswerAllWithDefault();
  EXPECT_FALSE(SelectedFolderNoLongerExists(root_.Path(), "Yard", 2));
  EXPECT_FALSE(SelectedJobNoLongerExists(root_.Path(), 2, "Job A", 12));
  EXPECT_TRUE(messages.Shown().empty());

  // Slot 2 still holds "Yard", but the check respects case, unlike the sorting, so "yard" counts
  // as renamed.
  EXPECT_TRUE(SelectedFolderNoLongerExists(root_.Path(), "yard", 2));
  // The name exists in slot 12, but only the given slot is looked at. Slot 13 is free, so the job
  // counts as gone.
  EXPECT_TRUE(SelectedJobNoLongerExists(root_.Path(), 2, "Job A", 13));
  ASSERT_EQ(messages.Texts().size(), 2u);
  EXPECT_EQ(
      messages.Texts()[0],
      "The selected folder no longer exists.\r\n\r\nIt is possible that another network user has renamed or "
      "deleted it.");
  EXPECT_EQ(
      messages.Texts()[1],
      "The selected job no longer exists.  It is possible that another network user has renamed or deleted "
      "it.");
  EXPECT_EQ(messages.Shown()[0].kind, MessageKind::Error);
  EXPECT_EQ(messages.Beeps(), 0);

  // A list that cannot be read: the open error, and not "gone".
  messages.Clear();
  // Folder 5 was never made, so there is no list to judge by. The answer is false, which here
  // means only "not known to be gone"; the user has already been told of the failure.
  EXPECT_FALSE(SelectedJobNoLongerExists(root_.Path(), 5, "Job A", 12));
  ASSERT_EQ(messages.Texts().size(), 1u);
  EXPECT_NE(messages.Texts()[0].find("Directry"), std::string::npos);
  EXPECT_NE(messages.Texts()[0].find("The file was not found."), std::string::npos);
  EXPECT_GT(messages.Beeps(), 0);
}

TEST_F(DataTreeTest, MaximumFoldersAndJobInUseMessages) {
  test::ScriptedUserMessages messages;
  messages.AnswerAllWithDefault();
  ShowMaximumFoldersReachedMessage();
  ShowJobInUseMessage();
  ASSERT_EQ(messages.Shown().size(), 2u);
  EXPECT_EQ(
      messages.Texts()[0],
      "The maximum number of folders\r\npermitted by Kelvatro\r\nhas already been reached.\r\n\r\nPlease try "
      "again after deleting \r\none or more unnecessary folders.");
  EXPECT_EQ(messages.Shown()[0].buttons, std::vector<MessageButton>{MessageButton::Cancel});
  EXPECT_EQ(messages.Texts()[1],
            "This Job could not be accessed.  It is probably being used by another network user.");
  // Only one of the two messages sounds a beep, so the count is 1 and not 2.
  EXPECT_EQ(messages.Beeps(), 1);
}

TEST_F(DataTreeTest, FolderDropDownListsUsedFoldersInNaturalOrder) {
  std::vector<std::string> names(12);
  names[0] = "Folder 10";
  names[3] = "folder 9";
  names[8] = "Inventory";
  WriteFolders(names);

  QComboBox combo;
  TFolderList folders;
  // Slot 9 is "Inventory". It is found in the list, so it is selected though it stands last, and
  // the job number is kept.
  int folderNumber = 9;
  int jobNumber = 12;
  LoadFolderComboBox(root_.Path(), combo, folders, folderNumber, jobNumber);
  ASSERT_EQ(combo.count(), 3);
  EXPECT_EQ(combo.itemText(0), "folder 9");
  EXPECT_EQ(combo.itemText(1), "Folder 10");
  EXPECT_EQ(combo.itemText(2), "Inventory");
  // The selection gives the folder's slot number and not its place in the box: the third item
  // stands for folder 9.
  EXPECT_EQ(GetSelectedFolderIndex(combo), 9);
  EXPECT_EQ(folderNumber, 9);
  EXPECT_EQ(jobNumber, 12);
  // Only the box is sorted. The folders handed back stay in slot order, so element n - 1 is still
  // folder n.
  EXPECT_EQ(folders[3].Name, "folder 9");

  // The chosen folder has gone: both numbers drop to 0, the first item is chosen.
  folderNumber = 2;
  LoadFolderComboBox(root_.Path(), combo, folders, folderNumber, jobNumber);
  EXPECT_EQ(folderNumber, 0);
  EXPECT_EQ(jobNumber, 0);
  EXPECT_EQ(GetSelectedFolderIndex(combo), 4);
}

TEST_F(DataTreeTest, FolderDropDownStaysEmptyWhenTheListCannotBeRead) {
  QComboBox combo;
  // The old item carries the very number asked for. If the box were not emptied before the failed
  // read, folder 3 would seem to be selected still.
  combo.addItem("stale", 3);
  TFolderList folders;
  int folderNumber = 3;
  int jobNumber = 1;
  test::ScriptedUserMessages messages;
  messages.AnswerAllWithDefault();
  LoadFolderComboBox(root_.Path(), combo, folders, folderNumber, jobNumber);
  EXPECT_EQ(combo.count(), 0);
  // Folder numbers start at 1, so 0 is free to mean that nothing is selected.
  EXPECT_EQ(GetSelectedFolderIndex(combo), 0);
  ASSERT_EQ(messages.Texts().size(), 1u);
  EXPECT_EQ(messages.Texts()[0],
            "An error occurred when trying to open the file folders.txt.\r\n\r\nThe file was not found.\r\n");
}

TEST(SelectedJob, ListBoxGivesTheNumberOfTheSelectedItemOrZero) {
  QListWidget list;
  EXPECT_EQ(GetSelectedJobIndex(list), 0);
  // The list widget given as parent takes ownership of the item and deletes it, so the test must
  // not.
  auto* item = new QListWidgetItem("Job A", &list);
  item->setData(Qt::UserRole, 12);
  // Having an item is not enough. Until one is made current the answer stays 0.
  EXPECT_EQ(GetSelectedJobIndex(list), 0);
  list.setCurrentItem(item);
  EXPECT_EQ(GetSelectedJobIndex(list), 12);
}

TEST_F(DataTreeTest, EnterFolderDirectoryMakesItCurrent) {
  test::CreateFolderDirectory(root_.Path(), 4);
  // The current folder belongs to the whole process, so it is noted here and restored at the end.
  // Later tests would otherwise run inside a temporary folder.
  const std::string before = QDir::currentPath().toStdString();
  TFolder folder;
  folder.WorkingDirectory = GetFolderDirectory(root_.Path(), 4);
  EnterFolderDirectory(folder);
  // The bare name is looked up in the current folder, so it is found only if the folder was really
  // entered.
  EXPECT_TRUE(FileExists("Directry").Present());
  ChangeDirectoryWithRetries(before);
}

// A member renamed the folder away and put a link at its name, leading to a
// folder of their own: the opening enters nothing, names the link, and the
// current folder stays.
TEST_F(DataTreeTest, EnterFolderDirectoryEntersNoLinkAtTheFoldersName) {
  test::CreateFolderDirectory(root_.Path(), 4);
  // Stands for the folder of another user. It exists and can be entered, so only the check for a
  // link can stop the opening.
  test::TempFolder theirs;
  const std::string folderPath = GetFolderDirectory(root_.Path(), 4);
  std::filesystem::rename(folderPath, folderPath + " moved");
  std::filesystem::create_directory_symlink(theirs.Path(), folderPath);
  const std::filesystem::path before = std::filesystem::current_path();
  TFolder folder;
  folder.WorkingDirectory = folderPath;
  try {
    EnterFolderDirectory(folder);
    ADD_FAILURE() << "the link was entered";
  } catch (const KvFolderMovedError& e) {
    // ELOOP is what POSIX gives when a path is opened without following links and its last part is
    // one.
    EXPECT_EQ(e.ErrorCode(), ELOOP);
    EXPECT_NE(std::string(e.what()).find(folderPath), std::string::npos) << e.what();
  }
  EXPECT_EQ(std::filesystem::current_path(), before);
  // Has an effect only if the check above failed: the tests that follow then still start in the
  // right folder.
  std::filesystem::current_path(before);
}

}  // namespace
}  // namespace kv
