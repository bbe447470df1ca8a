// Files and folders the platform's calls create get the group's rights by
// their own mode where their folder passes them on (setgid and
// group-writable), whatever the umask and whether or not the folder has a
// default ACL; anywhere else the umask holds.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/group_access.h"
#include "platform/posix_io.h"
#include "support/file_modes.h"
#include "support/required_tools.h"
#include "support/temp_folder.h"

namespace kv::test {
namespace {

class ScopedUmask {
 public:
  explicit ScopedUmask(mode_t mask) : old_(::umask(mask)) {}
  ~ScopedUmask() { ::umask(old_); }
  ScopedUmask(const ScopedUmask&) = delete;
  ScopedUmask& operator=(const ScopedUmask&) = delete;

 private:
  mode_t old_;
};

enum class Folder { SharedNoAcl, SharedWithAcl, Plain, Private, GroupWritableNoSetgid };

const char* NameOf(Folder folder) {
  switch (folder) {
    case Folder::SharedNoAcl:
      return "shared, no ACL";
    case Folder::SharedWithAcl:
      return "shared, default ACL";
    case Folder::Plain:
      return "plain";
    case Folder::Private:
      return "private";
    case Folder::GroupWritableNoSetgid:
      return "group-writable, not setgid";
  }
  return "";
}

std::string MakeFolder(const TempFolder& root, Folder kind) {
  const std::string path = root / NameOf(kind);
  EXPECT_EQ(::mkdir(path.c_str(), 0700), 0);
  switch (kind) {
    case Folder::SharedNoAcl:
      EXPECT_EQ(::chmod(path.c_str(), 02775), 0);
      break;
    case Folder::SharedWithAcl:
      EXPECT_EQ(::chmod(path.c_str(), 0755), 0);
      EXPECT_EQ(GrantGroupAccessToPath(path), 0);
      break;
    case Folder::Plain:
      EXPECT_EQ(::chmod(path.c_str(), 0755), 0);
      break;
    case Folder::Private:
      break;
    case Folder::GroupWritableNoSetgid:
      EXPECT_EQ(::chmod(path.c_str(), 0775), 0);
      break;
  }
  return path;
}

// Creates one item of each kind in folder and answers their modes.
struct CreatedModes {
  std::string opened;     // Open with create
  std::string exclusive;  // Open with create, must be new
  std::string openedAt;   // OpenAt with create
  std::string folder;     // MakeDirectory
};

CreatedModes CreateEachKind(const std::string& folder) {
  CreatedModes modes;
  const unsigned create = posix::kOpenRead | posix::kOpenWrite | posix::kOpenCreate;
  const posix::Result opened = posix::Open(folder + "/opened", create);
  EXPECT_TRUE(opened.Ok());
  posix::Close(static_cast<int>(opened.value));
  const posix::Result exclusive = posix::Open(folder + "/exclusive", create | posix::kOpenExclusive);
  EXPECT_TRUE(exclusive.Ok());
  posix::Close(static_cast<int>(exclusive.value));
  const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const posix::Result openedAt = posix::OpenAt(folderFd, "openedAt", create);
  EXPECT_TRUE(openedAt.Ok());
  posix::Close(static_cast<int>(openedAt.value));
  ::close(folderFd);
  EXPECT_TRUE(posix::MakeDirectory(folder + "/folder").Ok());
  modes.opened = test::ModeText(folder + "/opened");
  modes.exclusive = test::ModeText(folder + "/exclusive");
  modes.openedAt = test::ModeText(folder + "/openedAt");
  modes.folder = test::ModeText(folder + "/folder");
  return modes;
}

TEST(GroupSharedCreation, EachKindOfItemGetsTheModeItsFolderGives) {
  struct Case {
    Folder folder;
    mode_t umask;
    std::string file;
    std::string folderMode;
  };
  const Case cases[] = {
      // The umask of the issue: the group's writes come back, others' stay away.
      {Folder::SharedNoAcl, 022, "0664", "2775"},
      {Folder::SharedWithAcl, 022, "0664", "2775"},
      // A umask that gives others nothing keeps them out; the group still works.
      {Folder::SharedNoAcl, 077, "0660", "2770"},
      // With no umask at all nobody but the group gets writes.
      {Folder::SharedNoAcl, 0, "0664", "2775"},
      // Elsewhere the umask decides, as it always did.
      {Folder::Plain, 022, "0644", "0755"},
      {Folder::Private, 077, "0600", "0700"},
      {Folder::Private, 022, "0644", "0755"},
      // Without setgid a new item may not even be of the folder's group.
      {Folder::GroupWritableNoSetgid, 022, "0644", "0755"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(NameOf(c.folder)) + ", umask 0" + std::to_string(c.umask));
    TempFolder root;
    const std::string folder = MakeFolder(root, c.folder);
    const ScopedUmask mask(c.umask);
    const CreatedModes modes = CreateEachKind(folder);
    EXPECT_EQ(modes.opened, c.file);
    EXPECT_EQ(modes.exclusive, c.file);
    EXPECT_EQ(modes.openedAt, c.file);
    EXPECT_EQ(modes.folder, c.folderMode);
  }
}

// The mode a new item gets is the one setup's grant gives the tree, so a
// later grant finds nothing to change.
TEST(GroupSharedCreation, NewItemsMatchWhatTheGrantGives) {
  TempFolder root;
  const std::string folder = MakeFolder(root, Folder::SharedNoAcl);
  const ScopedUmask mask(022);
  const CreatedModes before = CreateEachKind(folder);
  ASSERT_EQ(GrantGroupAccessToTree(folder, {}), 0);
  EXPECT_EQ(test::ModeText(folder + "/opened"), before.opened);
  EXPECT_EQ(test::ModeText(folder + "/folder"), before.folder);
  EXPECT_EQ(GroupSharedMode(0700, true), 02770u);
  EXPECT_EQ(GroupSharedMode(0755, false), 0775u);
  EXPECT_EQ(GroupSharedMode(0646, false), 0664u);
}

// A file of another group in the shared folder (brought in from elsewhere)
// is not the group's to change; nor is a link, whose target lies elsewhere.
TEST(GroupSharedCreation, ItemsOfAnotherGroupAndLinkTargetsAreLeftAlone) {
  if (::geteuid() != 0) KV_SKIP_OR_FAIL_FOR_MISSING_TOOL("needs root to give a file another group");
  TempFolder root;
  const std::string folder = MakeFolder(root, Folder::SharedNoAcl);
  const ScopedUmask mask(022);
  const std::string foreign = folder + "/foreign";
  WriteFileBytes(foreign, "x");
  ASSERT_EQ(::chmod(foreign.c_str(), 0644), 0);
  ASSERT_EQ(::chown(foreign.c_str(), 0, 64120), 0);
  const posix::Result opened = posix::Open(foreign, posix::kOpenWrite | posix::kOpenCreate);
  ASSERT_TRUE(opened.Ok());
  posix::Close(static_cast<int>(opened.value));
  EXPECT_EQ(test::ModeText(foreign), "0644");

  const std::string target = root / "target";
  WriteFileBytes(target, "x");
  ASSERT_EQ(::chmod(target.c_str(), 0644), 0);
  ASSERT_EQ(::symlink(target.c_str(), (folder + "/link").c_str()), 0);
  const posix::Result followed = posix::Open(folder + "/link", posix::kOpenWrite | posix::kOpenCreate);
  ASSERT_TRUE(followed.Ok());
  posix::Close(static_cast<int>(followed.value));
  EXPECT_EQ(test::ModeText(target), "0644");
}

}  // namespace
}  // namespace kv::test
