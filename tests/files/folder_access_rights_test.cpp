// The repair of folder access rights: group access, inherited, never for all.
#include "files/folder_access_rights.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "support/temp_folder.h"

namespace kv {
namespace {

using test::TempFolder;
using test::WriteFileBytes;

// Uses lstat, so a link would report its own mode and not its target's. The mask drops the file
// type but keeps the setgid bit, which the folder checks need.
mode_t ModeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

TEST(FolderAccessRights, GroupGetsTheTreeOthersNeverWrite) {
  TempFolder dir;
  const std::string top = dir / "Morvane";
  ASSERT_EQ(mkdir(top.c_str(), 0700), 0);
  ASSERT_EQ(mkdir((top + "/Data").c_str(), 0707), 0);
  // mkdir filters its mode through the umask (0707 under 022 gives 0705), so chmod sets the exact
  // starting bits.
  ASSERT_EQ(chmod((top + "/Data").c_str(), 0707), 0);
  WriteFileBytes(top + "/Data/folders.txt", "x");
  ASSERT_EQ(chmod((top + "/Data/folders.txt").c_str(), 0606), 0);
  WriteFileBytes(top + "/Oru.Exe", "MZ");
  ASSERT_EQ(chmod((top + "/Oru.Exe").c_str(), 0700), 0);
  ASSERT_EQ(mkdir((top + "/.cache").c_str(), 0700), 0);
  WriteFileBytes(dir / "outside.txt", "x");
  ASSERT_EQ(chmod((dir / "outside.txt").c_str(), 0600), 0);
  ASSERT_EQ(symlink((dir / "outside.txt").c_str(), (top + "/Data/link").c_str()), 0);

  EXPECT_TRUE(GrantEveryoneFullAccess(top + "/"));

  EXPECT_EQ(ModeOf(top), 02770u);
  // From 0707 the group gains rwx, others drop from 7 to 5 by losing write, and setgid adds 02000
  // so new entries inherit the folder's group.
  EXPECT_EQ(ModeOf(top + "/Data"), 02775u);
  // Files get no setgid: 0606 becomes 0664.
  EXPECT_EQ(ModeOf(top + "/Data/folders.txt"), 0664u);
  EXPECT_EQ(ModeOf(top + "/Oru.Exe"), 0770u);
  EXPECT_EQ(ModeOf(top + "/.cache"), 0700u) << "names beginning with a full stop are skipped";
  EXPECT_EQ(ModeOf(dir / "outside.txt"), 0600u) << "a link is never followed";
  // The folder passes its rights on: a default ACL where the file system has them.
  char acl[64];
  const ssize_t n = getxattr(top.c_str(), "system.posix_acl_default", acl, sizeof acl);
  if (n < 0) {
    EXPECT_TRUE(errno == ENOTSUP || errno == EOPNOTSUPP || errno == ENODATA);
  } else {
    // The attribute holds a 4-byte header and 8 bytes per entry; owner, group and others make 28
    // bytes.
    EXPECT_EQ(n, 4 + 3 * 8);
  }
}

TEST(FolderAccessRights, FailuresAndSinglePaths) {
  TempFolder dir;
  EXPECT_FALSE(GrantEveryoneFullAccess(""));
  EXPECT_FALSE(GrantEveryoneFullAccess("   "));
  EXPECT_FALSE(GrantEveryoneFullAccess(dir / "missing"));
  WriteFileBytes(dir / "one.txt", "x");
  ASSERT_EQ(chmod((dir / "one.txt").c_str(), 0602), 0);
  EXPECT_TRUE(GrantAccessToFileOrFolderTree(dir / "one.txt"));
  // From 0602, others held only write, so losing it leaves them 0.
  EXPECT_EQ(ModeOf(dir / "one.txt"), 0660u);
}

}  // namespace
}  // namespace kv
