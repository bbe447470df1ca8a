// Saves of a job on an SMB share (Debian's Samba on 127.0.0.1, reached
// through smbnetfs) while a second client of the share, another computer,
// holds the job's files open, as its backup of the folder reads them: the
// server refuses to replace a file another client holds open, and smbnetfs
// tells that refusal as EEXIST. Skipped, with the reason, where samba,
// smbnetfs, root or /dev/fuse is missing; with KV_REQUIRE_TEST_TOOLS=1 that
// fails instead.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "platform/posix_io.h"
#include "shared/file_folder_ops.h"
#include "store/data_tree.h"
#include "store/helpers/store_fixtures.h"
#include "store/job_paths.h"
#include "store/job_save.h"
#include "support/fake_sleeper.h"
#include "support/required_tools.h"
#include "support/smb_share.h"

namespace kv::test {
namespace {

TTypesPresent AllTypes() {
  TTypesPresent all;
  all.fill(true);
  return all;
}

// Each of the job's files that a save replaces, held open by the other
// computer while one save after another is made here; the hold ends during
// the save's pauses. Every save finishes and the job reads as saved last.
TEST(JobSaveOnAnSmbShare, ASaveFinishesWhileAnotherComputerHoldsItsFilesOpen) {
  SmbShare share;
  if (!share.Ready()) KV_SKIP_OR_FAIL_FOR_MISSING_TOOL(share.Reason());
  const std::string root = share.Path() + "/Shop";
  const std::string rootThere = share.SecondClientPath() + "/Shop";
  ForceDirectoriesWithRetries(root + "/Data");
  CreateFolderDirectory(root, 7);
  TTypesPresent before{};
  {
    FakeSleeper sleeper;
    TMaterialList lines = SampleJobLines();
    SaveJobMaterialFiles(root, 7, 12, 'E', lines, static_cast<int>(lines.size()), before, AllTypes());
  }
  const std::string heldFiles[] = {GetJobTypesPath(root, 7, 12), GetUnsortPath(root, 7, 12),
                                   GetMaterialFilePath(kTypeW, root, 7, 12)};
  for (int save = 0; save < 6; ++save) {
    const std::string& held = heldFiles[save % 3];
    SCOPED_TRACE(held);
    const std::string heldThere = rootThere + held.substr(root.size());
    int fd = ::open(heldThere.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0) << heldThere;
    FakeSleeper sleeper;
    // The backup there has read the file by the save's second try to put
    // its new copy in place.
    posix::FaultInjector calls;
    int tries = 0;
    calls.Watch(posix::Call::Rename, [&](const std::string& from) {
      if (from != held + ".Sav" || ++tries != 2) return;
      ::close(fd);
      fd = -1;
    });
    TMaterialList lines = save % 2 == 0 ? ChangedJobLines() : SampleJobLines();
    EXPECT_NO_THROW(
        SaveJobMaterialFiles(root, 7, 12, 'E', lines, static_cast<int>(lines.size()), before, AllTypes()));
    if (fd >= 0) ::close(fd);
    EXPECT_GE(tries, 2) << "the held file was replaced under its holder";
    TMaterialList loaded;
    int count = -1;
    TMaterialLineCount counts{};
    LoadJobMaterialFiles(root, 7, 12, loaded, count, counts);
    EXPECT_EQ(loaded, lines);
  }
}

}  // namespace
}  // namespace kv::test
