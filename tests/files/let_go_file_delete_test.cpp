// Deleting a file just let go of, where open files cannot be deleted: a
// refusal is looked at again while our own close may still be on its way,
// one that lasts leaves the file to its holder, and any other failure goes
// by the file layer's retry rule, naming the file.
#include "files/let_go_file_delete.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "files/opened_folder.h"
#include "platform/posix_io.h"
#include "support/error_message_of.h"
#include "support/fake_sleeper.h"
#include "support/temp_folder.h"

namespace kv {
namespace {

TEST(LetGoFileDelete, ARefusalIsLookedAtAgainAndAnyOtherFailureGoesByTheRetryRule) {
  struct Case {
    const char* name;
    bool fileThere;
    int error;
    int times;  // failed deletes before the file system answers
    LetGoDelete outcome;
    std::vector<int> pauses;
    const char* reason;  // non-empty: raised with it, the file kept
  };
  const std::vector<int> everyPoll(17, 100);
  const Case cases[] = {
      {"deleted at once", true, 0, 0, LetGoDelete::Deleted, {}, ""},
      {"our own close late", true, EBUSY, 2, LetGoDelete::Deleted, {100, 100}, ""},
      {"another open holds it", true, EBUSY, 1 << 20, LetGoDelete::KeptByHolder, everyPoll, ""},
      {"nothing at the name", false, 0, 0, LetGoDelete::Absent, {}, ""},
      {"a share that fails for a moment", true, EIO, 1, LetGoDelete::Deleted, {2500}, ""},
      {"no right to delete it", true, EACCES, 1 << 20, LetGoDelete::Deleted, {}, "Permission denied"},
      {"a share that keeps failing", true, EIO, 1 << 20, LetGoDelete::Deleted, std::vector<int>(17, 2500),
       "Input/output error"},
  };
  // By its path, and by its name in the folder as opened.
  for (const bool byName : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (byName ? ", by its name in the opened folder" : ", by its path"));
      test::TempFolder folder;
      const std::string path = folder / "Job_0003.Lck";
      if (c.fileThere) test::WriteFileBytes(path, "");
      const OpenedFolder opened(folder.Path());
      ASSERT_TRUE(opened.Opened());
      test::FakeSleeper sleeper;
      posix::FaultInjector faults;
      if (c.error != 0) faults.Fail(posix::Call::Unlink, c.error, c.times);
      const std::string failure = "Could not delete the file " + path + ".";
      const auto remove = [&] {
        return byName ? DeleteFileLetGoAt(opened.Descriptor(), "Job_0003.Lck", failure)
                      : DeleteFileLetGo(path, failure);
      };
      if (c.reason[0] != '\0') {
        const std::string message = test::MessageOf([&] { remove(); });
        EXPECT_EQ(message.rfind(failure + "\r\n\r\nStandard exception message: " + c.reason, 0), 0u)
            << message;
        EXPECT_TRUE(std::filesystem::exists(path));
      } else {
        EXPECT_EQ(remove(), c.outcome);
        EXPECT_EQ(std::filesystem::exists(path), c.outcome == LetGoDelete::KeptByHolder);
      }
      EXPECT_EQ(sleeper.Pauses(), c.pauses);
    }
  }
}

}  // namespace
}  // namespace kv
