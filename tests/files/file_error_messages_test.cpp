// The file-error dialogs and the one dialog of the lock probes: exact texts,
// beeps, and that they go through the message seam.
#include "shared/file_error_messages.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "files/share_locks.h"
#include "platform/posix_io.h"
#include "support/fake_sleeper.h"
#include "support/scripted_user_messages.h"
#include "support/temp_folder.h"

namespace kv {
namespace {

// Codes 1, 2 and 3 have sentences of their own, while 0 and 7 share the one for an undetermined
// error. Each row gets fresh scripted messages, so one dialog and two beeps are counted for that
// row alone.
TEST(FileErrorMessages, OpenErrorTextForEachCode) {
  const std::string lead = "An error occurred when trying to open the file folders.txt.\r\n\r\n";
  const std::pair<int, std::string> rows[] = {
      {0, "The nature of the error could not be determined."},
      {1, "The file was not found."},
      {2,
       "The exact nature of the error could not be determined, but improper file attributes or insufficient "
       "user permissions can sometimes cause such errors."},
      {3, "The file is currently being accessed by another user or application."},
      {7, "The nature of the error could not be determined."},
  };
  for (const auto& [code, sentence] : rows) {
    test::ScriptedUserMessages messages;
    ShowFileOpenError("folders.txt", code);
    ASSERT_EQ(messages.Shown().size(), 1u);
    EXPECT_EQ(messages.Shown()[0].text, lead + sentence + "\r\n");
    EXPECT_EQ(messages.Shown()[0].kind, MessageKind::Error);
    EXPECT_EQ(messages.Shown()[0].buttons, std::vector<MessageButton>{MessageButton::Ok});
    EXPECT_EQ(messages.Beeps(), 2);
  }
}

// The beep count runs on through the test: the in-use message adds one and the not-found message
// another, which makes 2. The three calls with false as their last argument must leave it at 2
// while still showing their dialogs.
TEST(FileErrorMessages, InUseAndNotFoundTextsAndBeeps) {
  test::ScriptedUserMessages messages;
  ShowFileInUseMessage("Directry");
  EXPECT_EQ(messages.Beeps(), 1);
  ShowFileNotFoundMessage("/data/import.kss");
  EXPECT_EQ(messages.Beeps(), 2);
  ShowFileOpenError("Directry", 1, false);
  ShowFileInUseMessage("Directry", false);
  ShowFileNotFoundMessage("x", false);
  EXPECT_EQ(messages.Beeps(), 2);
  EXPECT_EQ(messages.Texts(),
            (std::vector<std::string>{
                "The File Directry is being accessed by another user.\r\n\r\nPlease wait, and try again.",
                "The following file could not be found:\r\n/data/import.kss",
                "An error occurred when trying to open the file Directry.\r\n\r\nThe file was not found.\r\n",
                "The File Directry is being accessed by another user.\r\n\r\nPlease wait, and try again.",
                "The following file could not be found:\r\nx",
            }));
}

TEST(FileErrorMessages, ProbeThatCannotCloseItsTestFileSaysSo) {
  test::TempFolder folder;
  const std::string path = folder / "folders.txt";
  test::WriteFileBytes(path, "x");
  test::FakeSleeper sleeper;
  test::ScriptedUserMessages messages;
  posix::FaultInjector faults;
  // Makes the probe's close fail after its open has succeeded, which is the one case in which the
  // probe shows a dialog.
  faults.Fail(posix::Call::Close, EIO);
  // The file could be opened, so it is not locked, whatever the close did;
  // the failed close let it go, so nothing is closed again after a pause.
  EXPECT_FALSE(FileIsLockedInShareExclusiveMode(path));
  // The whole list is compared, so a second dialog would fail the test as surely as a wrong text.
  EXPECT_EQ(messages.Texts(),
            std::vector<std::string>{
                "A test file " + path +
                " was successfully opened by the \"FileIsLockedInShareExclusiveMode\" function, "
                "but it subsequently could not be closed."});
  // Unlike the file-error dialogs above, this one is shown without a beep.
  EXPECT_EQ(messages.Beeps(), 0);
  EXPECT_TRUE(sleeper.Pauses().empty());
  // Probing again shows that the first probe left no hold of its own on the file. The texts and
  // beeps were checked before this call, so they speak of the first probe alone.
  EXPECT_FALSE(FileIsLockedInShareExclusiveMode(path));
}

}  // namespace
}  // namespace kv
