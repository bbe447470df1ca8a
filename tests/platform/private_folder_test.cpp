// A user's private folder on a computer that others use too: refused below
// a folder another user may change (who could swap a folder of their own in
// on the way and have the user's programs run what they left there),
// accepted below the user's own folders, root's, and a sticky folder's entry
// that is the user's; a link on the way is held to the same rule. The user
// and the other user are real ones, so the kernel, not the test, decides
// who may do what.
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/bindfs_mount.h"
#include "support/required_tools.h"
#include "support/shop_users.h"
#include "support/temp_folder.h"

namespace kv::test {
namespace {

enum class Who { User, Other, Root };
// Root's group, as a folder made here has it; the user's own group (each
// user has one); the shop's group, shared by both users.
enum class Group { Root, Users, Shop };
enum class Kind { Folder, Link, File };

// One item of a case's layout, below the case's own folder. A link's target
// may begin with "@", which stands for that folder.
struct Item {
  Kind kind;
  std::string name;
  Who owner;
  mode_t mode = 0;
  std::string target = {};
  Group group = Group::Root;
};

Item Folder(const std::string& name, Who owner, mode_t mode, Group group = Group::Root) {
  return {Kind::Folder, name, owner, mode, {}, group};
}
Item Link(const std::string& name, Who owner, const std::string& target) {
  return {Kind::Link, name, owner, 0, target};
}
Item File(const std::string& name, Who owner) { return {Kind::File, name, owner, 0644}; }

class PrivateFolderOfAUser : public testing::Test {
 protected:
  void SetUp() override {
    if (const std::string why = ShopUsers::Unavailable(); !why.empty()) KV_SKIP_OR_FAIL_FOR_MISSING_TOOL(why);
    users_ = std::make_unique<ShopUsers>();
    ASSERT_TRUE(users_->Made());
    ASSERT_EQ(::chmod(root_.Path().c_str(), 0755), 0);
  }

  uid_t IdOf(Who who) const {
    return who == Who::Root ? 0 : ShopUsers::IdOf(who == Who::User ? users_->First() : users_->Second());
  }

  void Make(const std::string& base, const Item& item) {
    const std::string path = base + "/" + item.name;
    switch (item.kind) {
      case Kind::Folder:
        ASSERT_EQ(::mkdir(path.c_str(), 0700), 0) << path;
        ASSERT_EQ(::chmod(path.c_str(), item.mode), 0) << path;
        break;
      case Kind::Link: {
        const std::string target = item.target.front() == '@' ? base + item.target.substr(1) : item.target;
        ASSERT_EQ(::symlink(target.c_str(), path.c_str()), 0) << path;
        break;
      }
      case Kind::File:
        WriteFileBytes(path, "a file");
        break;
    }
    ASSERT_EQ(::lchown(path.c_str(), IdOf(item.owner), GroupIdOf(item.group)), 0) << path;
  }

  gid_t GroupIdOf(Group group) const {
    const std::string name = group == Group::Users ? users_->First() : users_->Group();
    const ::group* entry = group == Group::Root ? nullptr : ::getgrnam(name.c_str());
    return entry ? entry->gr_gid : 0;
  }

  // The errno EnsurePrivateFolder answers the user for folder.
  int EnsureAsTheUser(const std::string& folder, bool parents) {
    const ShopUsers::Run run = ShopUsers::RunAs(
        users_->First(), root_ / "home of the user", KV_TEST_HELPERS_DIR "/kv_ensure_private_folder",
        {QString::fromStdString(folder), parents ? "parents" : "no-parents"}, 30000);
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    return run.output.empty() ? -1 : std::stoi(run.output);
  }

  TempFolder root_;
  std::unique_ptr<ShopUsers> users_;
};

TEST_F(PrivateFolderOfAUser, IsRefusedBelowAFolderAnotherUserMayChange) {
  const struct {
    const char* what;
    std::vector<Item> layout;
    std::string folder;
    int answer;
  } cases[] = {
      {"the user's home below root's folder",
       {Folder("home", Who::Root, 0755), Folder("home/ann", Who::User, 0755),
        Folder("home/ann/.cache", Who::User, 0755)},
       "home/ann/.cache/kelvatro/temp",
       0},
      {"the user's own folder in root's sticky folder",
       {Folder("tmp", Who::Root, 01777), Folder("tmp/ann", Who::User, 0700)},
       "tmp/ann/kelvatro/temp",
       0},
      {"root's sticky folder as the cache, the user first to make kelvatro",
       {Folder("tmp", Who::Root, 01777)},
       "tmp/kelvatro/temp",
       0},
      {"root's sticky folder as the cache, another user first to make kelvatro",
       {Folder("tmp", Who::Root, 01777), Folder("tmp/kelvatro", Who::Other, 0777)},
       "tmp/kelvatro/temp",
       EPERM},
      {"another user's folder in root's sticky folder",
       {Folder("tmp", Who::Root, 01777), Folder("tmp/cache", Who::Other, 0755),
        Folder("tmp/cache/ann", Who::User, 0700)},
       "tmp/cache/ann/kelvatro",
       EPERM},
      {"another user's sticky folder",
       {Folder("bobs", Who::Other, 01777), Folder("bobs/ann", Who::User, 0700)},
       "bobs/ann/kelvatro",
       EPERM},
      {"another user's folder closed to others",
       {Folder("bob", Who::Other, 0755), Folder("bob/ann", Who::User, 0700)},
       "bob/ann/kelvatro",
       EPERM},
      {"root's folder open to its group",
       {Folder("shop", Who::Root, 0775), Folder("shop/ann", Who::User, 0700)},
       "shop/ann/kelvatro",
       EPERM},
      {"the user's own folder open to her own group",
       {Folder("home", Who::Root, 0755), Folder("home/ann", Who::User, 0775, Group::Users),
        Folder("home/ann/.cache", Who::User, 0775, Group::Users)},
       "home/ann/.cache/kelvatro/temp",
       0},
      {"the user's own folder open to the shop's group",
       {Folder("home", Who::Root, 0755), Folder("home/ann", Who::User, 0775, Group::Shop)},
       "home/ann/kelvatro",
       EPERM},
      {"the user's own folder open to all",
       {Folder("open", Who::User, 0777), Folder("open/cache", Who::User, 0700)},
       "open/cache/kelvatro",
       EPERM},
      {"the user's link to a folder of her own",
       {Folder("home", Who::User, 0755), Folder("home/real", Who::User, 0700),
        Link("home/.cache", Who::User, "@/home/real")},
       "home/.cache/kelvatro/temp",
       0},
      {"the user's link back up and down again",
       {Folder("home", Who::User, 0755), Folder("home/real", Who::User, 0700),
        Link("home/.cache", Who::User, "../home/./real")},
       "home/.cache/kelvatro",
       0},
      {"another user's link in root's sticky folder",
       {Folder("tmp", Who::Root, 01777), Folder("ann", Who::User, 0700),
        Link("tmp/cache", Who::Other, "@/ann")},
       "tmp/cache/kelvatro",
       EPERM},
      {"the user's link through another user's open folder",
       {Folder("bob", Who::Other, 0777), Folder("bob/cache", Who::User, 0700),
        Folder("home", Who::User, 0755), Link("home/.cache", Who::User, "@/bob/cache")},
       "home/.cache/kelvatro",
       EPERM},
      {"the folder itself a link",
       {Folder("home", Who::User, 0755), Folder("home/elsewhere", Who::User, 0700),
        Link("home/temp", Who::User, "@/home/elsewhere")},
       "home/temp",
       ENOTDIR},
      {"the folder itself another user's",
       {Folder("home", Who::User, 0755), Folder("home/temp", Who::Other, 0700)},
       "home/temp",
       EPERM},
      {"a file on the way",
       {Folder("home", Who::User, 0755), File("home/cache", Who::User)},
       "home/cache/temp",
       ENOTDIR},
  };
  int number = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string base = root_ / ("case " + std::to_string(++number));
    ASSERT_EQ(::mkdir(base.c_str(), 0755), 0);
    for (const Item& item : c.layout) ASSERT_NO_FATAL_FAILURE(Make(base, item));
    const std::string folder = base + "/" + c.folder;
    EXPECT_EQ(EnsureAsTheUser(folder, true), c.answer);
    struct stat made {};
    const bool present = ::lstat(folder.c_str(), &made) == 0;
    if (c.answer == 0) {
      ASSERT_TRUE(present);
      EXPECT_EQ(made.st_uid, IdOf(Who::User));
      EXPECT_EQ(made.st_mode & 07777, 0700u);
    } else {
      bool inLayout = false;
      for (const Item& item : c.layout) inLayout = inLayout || item.name == c.folder;
      // Nothing is made below a folder that is refused.
      EXPECT_EQ(present, inLayout);
    }
  }
}

// The user's own group of one may write to her folders only while it is
// hers alone: a user listed in it, or one whose primary group it is (whom
// the group database does not list), may rename what they hold.
TEST_F(PrivateFolderOfAUser, AFolderOpenToTheUsersOwnGroupIsKeptOnlyWhileNoOtherUserIsInIt) {
  const QString usersGroup = QString::fromStdString(users_->First());
  const struct {
    const char* what;
    QStringList otherUsersGroups;
    int answer;
  } cases[] = {
      {"no other user in it", {}, 0},
      // Each case's user stays for the cases after it.
      {"another user's primary group", {"--gid", usersGroup}, EPERM},
      {"another user listed in it too", {"--groups", usersGroup}, EPERM},
  };
  int number = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ++number;
    if (!c.otherUsersGroups.isEmpty()) {
      ASSERT_FALSE(users_->AddUser(number, c.otherUsersGroups).empty());
    }
    const std::string base = root_ / ("case " + std::to_string(number));
    ASSERT_EQ(::mkdir(base.c_str(), 0755), 0);
    for (const Item& item :
         {Folder("home", Who::Root, 0755), Folder("home/ann", Who::User, 0775, Group::Users)})
      ASSERT_NO_FATAL_FAILURE(Make(base, item));
    const std::string folder = base + "/home/ann/kelvatro";
    EXPECT_EQ(EnsureAsTheUser(folder, true), c.answer);
    EXPECT_EQ(::access(folder.c_str(), F_OK) == 0, c.answer == 0);
  }
}

// An access ACL in the form of its extended attribute: the owner rwx, the
// named entries given, the owning group and others nothing, and the mask.
struct AclEntry {
  unsigned tag;  // 0x02 a named user, 0x08 a named group
  unsigned id;
  unsigned perm;  // read 4, write 2, search 1
};
std::string AccessAcl(const std::vector<AclEntry>& named, unsigned mask) {
  std::string acl;
  auto le = [&acl](unsigned value, int bytes) {
    for (int i = 0; i < bytes; ++i) acl += static_cast<char>((value >> (8 * i)) & 0xFF);
  };
  le(2, 4);  // the version of the layout
  auto entry = [&](unsigned tag, unsigned perm, unsigned id) {
    le(tag, 2);
    le(perm, 2);
    le(id, 4);
  };
  entry(0x01, 7, 0xFFFFFFFFu);
  for (const AclEntry& e : named)
    if (e.tag == 0x02) entry(e.tag, e.perm, e.id);
  entry(0x04, 0, 0xFFFFFFFFu);
  for (const AclEntry& e : named)
    if (e.tag == 0x08) entry(e.tag, e.perm, e.id);
  entry(0x10, mask, 0xFFFFFFFFu);
  entry(0x20, 0, 0xFFFFFFFFu);
  return acl;
}

// A home of mode 0700 whose access list lets another user write is no
// place for a private folder: that user may rename what it holds (the mode's
// group bits show only the list's mask). A named entry that lets nobody else
// write, or that the mask keeps from writing, is no hindrance; and the rule
// holds on every folder of the way, not only the last.
TEST_F(PrivateFolderOfAUser, AnAccessListThatLetsAnotherUserWriteIsRefusedAsGroupBitsAre) {
  const unsigned other = IdOf(Who::Other);
  const unsigned shop = GroupIdOf(Group::Shop);
  const unsigned own = GroupIdOf(Group::Users);
  const struct {
    const char* what;
    std::string listedFolder;  // the folder given the list
    std::vector<AclEntry> named;
    unsigned mask;
    int answer;
  } cases[] = {
      {"another user given rwx on the user's home", "home/ann", {{0x02, other, 7}}, 7, EPERM},
      {"another user given r-x on the user's home", "home/ann", {{0x02, other, 5}}, 7, 0},
      {"another user given rwx, kept to r-x by the mask", "home/ann", {{0x02, other, 7}}, 5, 0},
      {"the shop's group given rwx on the user's home", "home/ann", {{0x08, shop, 7}}, 7, EPERM},
      {"the user's own group given rwx on her home", "home/ann", {{0x08, own, 7}}, 7, 0},
      {"the user herself named with rwx", "home/ann", {{0x02, IdOf(Who::User), 7}}, 7, 0},
      {"another user given rwx on root's folder above", "home", {{0x02, other, 7}}, 7, EPERM},
  };
  int number = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string base = root_ / ("acl case " + std::to_string(++number));
    ASSERT_EQ(::mkdir(base.c_str(), 0755), 0);
    // As homes are made: the user's, of her own group.
    for (const Item& item :
         {Folder("home", Who::Root, 0755), Folder("home/ann", Who::User, 0700, Group::Users)})
      ASSERT_NO_FATAL_FAILURE(Make(base, item));
    const std::string listed = base + "/" + c.listedFolder;
    const std::string acl = AccessAcl(c.named, c.mask);
    if (::setxattr(listed.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0) {
      if (errno == ENOTSUP || errno == EOPNOTSUPP) GTEST_SKIP() << "the file system here keeps no ACLs";
      FAIL() << listed << ": " << std::strerror(errno);
    }
    const std::string folder = base + "/home/ann/.cache/kelvatro";
    EXPECT_EQ(EnsureAsTheUser(folder, true), c.answer);
    EXPECT_EQ(::access(folder.c_str(), F_OK) == 0, c.answer == 0);
  }
}

// A share's client shows owners and modes of its own making: a view that
// shows another user's folder as the user's own and closed to all is no
// place for a private folder, whether the view is a folder on the way or the
// folder itself. Nothing is made or changed there.
TEST_F(PrivateFolderOfAUser, IsRefusedWhereAViewShowsAnotherUsersFolderAsTheUsers) {
  const std::string others = root_ / "the other user's folder";
  ASSERT_NO_FATAL_FAILURE(Make(root_.Path(), Folder("the other user's folder", Who::Other, 0755)));
  ASSERT_NO_FATAL_FAILURE(Make(root_.Path(), Folder("home", Who::User, 0755)));
  const std::string view = root_ / "home/view";
  BindfsMount mount(others, view,
                    {"--force-user=" + QString::fromStdString(users_->First()),
                     "--force-group=" + QString::fromStdString(users_->First()), "--perms=0700"});
  if (!mount.Mounted()) KV_SKIP_OR_FAIL_FOR_MISSING_TOOL(mount.SkipReason());
  // What the user's programs see there.
  const ShopUsers::Run look = ShopUsers::RunAs(users_->First(), root_ / "home of the user", "/usr/bin/stat",
                                               {"-c", "%U %a", QString::fromStdString(view)}, 30000);
  ASSERT_EQ(look.output, users_->First() + " 700\n");
  for (const std::string& folder : {view + "/kelvatro/temp", view}) {
    SCOPED_TRACE(folder);
    EXPECT_EQ(EnsureAsTheUser(folder, true), EREMOTE);
    EXPECT_TRUE(std::filesystem::is_empty(others));
    struct stat st {};
    ASSERT_EQ(::stat(others.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0755u);
  }
}

// The folders made on the way are the user's alone; without leave to make
// them, a missing one is told.
TEST_F(PrivateFolderOfAUser, TheFoldersMadeOnTheWayAreTheUsersAlone) {
  const std::string home = root_ / "home";
  ASSERT_EQ(::mkdir(home.c_str(), 0755), 0);
  ASSERT_EQ(::chown(home.c_str(), IdOf(Who::User), static_cast<gid_t>(-1)), 0);
  EXPECT_EQ(EnsureAsTheUser(home + "/.cache/kelvatro/temp", false), ENOENT);
  EXPECT_NE(::access((home + "/.cache").c_str(), F_OK), 0);
  EXPECT_EQ(EnsureAsTheUser(home + "/.cache/kelvatro/temp", true), 0);
  for (const char* made : {"/.cache", "/.cache/kelvatro", "/.cache/kelvatro/temp"}) {
    struct stat st {};
    ASSERT_EQ(::stat((home + made).c_str(), &st), 0) << made;
    EXPECT_EQ(st.st_uid, IdOf(Who::User)) << made;
    EXPECT_EQ(st.st_mode & 07777, 0700u) << made;
  }
}

}  // namespace
}  // namespace kv::test
