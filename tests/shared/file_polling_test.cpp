// The looks every existence question goes through: what a failed look means,
// by its errno, for each of the questions.
#include "shared/file_polling.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/posix_io.h"
#include "shared/file_folder_ops.h"
#include "shared/kv_error.h"
#include "support/error_message_of.h"
#include "support/fake_sleeper.h"
#include "support/temp_folder.h"

namespace kv {
namespace {

using posix::Call;
using test::FakeSleeper;
using test::MessageOf;
using test::TempFolder;

constexpr int kShortPause = 1000;
constexpr int kRetries = 17;  // pauses between the policy's 18 attempts

// One question, asked of a name that is there (so that an answer after a
// passing error can be told from "absent").
struct Question {
  const char* what;
  std::function<bool(const std::string&)> ask;
  std::string presentName;
};

std::vector<Question> Questions(const TempFolder& folder) {
  return {
      {"file", FileNamePresent, folder / "Ww_0001"},
      {"folder", FolderNamePresent, folder / "Data_0001"},
      {"entry", EntryNamePresent, folder / "Ww_0001"},
      {"size", [](const std::string& name) { return FileSizeByName(name) >= 0; }, folder / "Ww_0001"},
  };
}

void MakeNames(const TempFolder& folder) {
  test::WriteFileBytes(folder / "Ww_0001", "x");
  std::filesystem::create_directory(folder / "Data_0001");
}

enum class Meaning { Absent, Passing, Lasting };

struct ErrorRow {
  int error;
  Meaning meaning;
};

const ErrorRow kErrors[] = {
    {ENOENT, Meaning::Absent},     {ENOTDIR, Meaning::Absent},    {ENAMETOOLONG, Meaning::Absent},
    {ELOOP, Meaning::Absent},      {EIO, Meaning::Passing},       {ESTALE, Meaning::Passing},
    {ETIMEDOUT, Meaning::Passing}, {EACCES, Meaning::Lasting},    {EPERM, Meaning::Lasting},
    {EROFS, Meaning::Lasting},     {EOVERFLOW, Meaning::Lasting},
};

std::string LookFailedStart(const std::string& name) {
  return "It could not be found out whether the following file exists: \r\n" + name +
         "\r\n\r\nStandard exception message: ";
}

// Each errno on each question: failing once, then for every attempt. A name
// that cannot exist is absent at once; an error that can pass is retried
// (once: the answer is the real one) and after the last attempt raised; any
// other error is raised at once, naming the file and the reason.
TEST(Looks, AFailedLookMeansWhatItsErrorSays) {
  TempFolder folder;
  MakeNames(folder);
  for (const Question& question : Questions(folder)) {
    for (const ErrorRow& row : kErrors) {
      const std::string what = std::string(question.what) + " with " + posix::ErrorText(row.error);
      {
        FakeSleeper sleeper;
        posix::FaultInjector faults;
        faults.Fail(Call::Status, row.error, 1);
        if (row.meaning == Meaning::Lasting) {
          const std::string message = MessageOf([&] { question.ask(question.presentName); });
          EXPECT_EQ(message.rfind(LookFailedStart(question.presentName) + posix::ErrorText(row.error), 0), 0u)
              << what << ": " << message;
        } else {
          EXPECT_EQ(question.ask(question.presentName), row.meaning == Meaning::Passing) << what;
        }
        EXPECT_EQ(sleeper.Pauses(), std::vector<int>(row.meaning == Meaning::Passing ? 1u : 0u, kShortPause))
            << what;
      }
      if (row.meaning != Meaning::Passing) continue;
      FakeSleeper sleeper;
      posix::FaultInjector faults;
      faults.Fail(Call::Status, row.error, 1000);
      const std::string message = MessageOf([&] { question.ask(question.presentName); });
      EXPECT_EQ(message.rfind(LookFailedStart(question.presentName) + posix::ErrorText(row.error), 0), 0u)
          << what << ": " << message;
      EXPECT_EQ(sleeper.Pauses(), std::vector<int>(kRetries, kShortPause)) << what;
    }
  }
}

// The same meanings from the system itself, not injected: nothing waits.
TEST(Looks, NamesThatCannotExistAreAbsentAtOnce) {
  TempFolder folder;
  MakeNames(folder);
  ASSERT_EQ(symlink("loop", (folder / "loop").c_str()), 0);
  ASSERT_EQ(symlink("nowhere", (folder / "dangling").c_str()), 0);
  FakeSleeper sleeper;
  const std::string tooLong = folder / std::string(300, 'a');
  for (const Question& question : Questions(folder)) {
    EXPECT_FALSE(question.ask(tooLong)) << question.what;
    EXPECT_FALSE(question.ask(folder / "loop/Ww_0001")) << question.what;
    EXPECT_FALSE(question.ask(folder / "Ww_0001/x")) << question.what;
    EXPECT_FALSE(question.ask(folder / "Bb_0001")) << question.what;
  }
  EXPECT_TRUE(EntryNamePresent(folder / "dangling")) << "the name is taken";
  EXPECT_FALSE(FileNamePresent(folder / "dangling"));
  EXPECT_FALSE(FileNamePresent(folder / "Data_0001"));
  EXPECT_FALSE(FolderNamePresent(folder / "Ww_0001"));
  EXPECT_TRUE(EntryNamePresent(folder / "Data_0001"));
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
