// The looks every existence question goes through: names that cannot exist,
// links, and looks from an open folder.
#include "files/file_polling.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "files/file_folder_ops.h"
#include "platform/posix_io.h"
#include "shared/kv_error.h"
#include "support/error_message_of.h"
#include "support/fake_sleeper.h"
#include "support/look_questions.h"
#include "support/temp_folder.h"

namespace kv {
namespace {

using posix::Call;
using test::FakeSleeper;
using test::MessageOf;
using test::TempFolder;

std::string LookFailedStart(const std::string& name) {
  return "It could not be found out whether the following file exists: \r\n" + name +
         "\r\n\r\nStandard exception message: ";
}

// What an errno means for a look is tried in call_failure_test.cpp; here the
// same meanings from the system itself, not injected: nothing waits.
TEST(Looks, NamesThatCannotExistAreAbsentAtOnce) {
  TempFolder folder;
  test::MakeLookedAtNames(folder);
  ASSERT_EQ(symlink("loop", (folder / "loop").c_str()), 0);
  ASSERT_EQ(symlink("nowhere", (folder / "dangling").c_str()), 0);
  FakeSleeper sleeper;
  const std::string tooLong = folder / std::string(300, 'a');
  for (const test::LookQuestion& question : test::LookQuestions(folder)) {
    EXPECT_FALSE(question.ask(tooLong)) << question.what;
    EXPECT_FALSE(question.ask(folder / "loop/Ww_0001")) << question.what;
    EXPECT_FALSE(question.ask(folder / "Ww_0001/x")) << question.what;
    EXPECT_FALSE(question.ask(folder / "Bb_0001")) << question.what;
  }
  EXPECT_TRUE(EntryNamePresent(folder / "dangling").Present()) << "the name is taken";
  EXPECT_FALSE(FileNamePresent(folder / "dangling").Present());
  EXPECT_FALSE(FileNamePresent(folder / "Data_0001").Present());
  EXPECT_FALSE(FolderNamePresent(folder / "Ww_0001").Present());
  EXPECT_TRUE(EntryNamePresent(folder / "Data_0001").Present());
  EXPECT_TRUE(sleeper.Pauses().empty());
}

// A look from an open folder, as the tree delete makes it, keeps the rule:
// an entry it may not look at stops the delete at once, naming its path.
TEST(Looks, ALookInAnOpenFolderRaisesAtOnceNamingThePath) {
  TempFolder folder;
  const std::string tree = folder / "tree";
  std::filesystem::create_directories(tree + "/sub");
  test::WriteFileBytes(tree + "/sub/Ww_0001", "x");
  FakeSleeper sleeper;
  posix::FaultInjector faults;
  faults.Fail(Call::Status, EACCES, 1, 0, "Ww_0001");
  const std::string message = MessageOf([&] { DeleteFolderTree(tree); });
  EXPECT_EQ(message.rfind(LookFailedStart(tree + "/sub/Ww_0001") + posix::ErrorText(EACCES), 0), 0u)
      << message;
  EXPECT_TRUE(sleeper.Pauses().empty());
  EXPECT_TRUE(std::filesystem::exists(tree + "/sub/Ww_0001"));
}

}  // namespace
}  // namespace kv
