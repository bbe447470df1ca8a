// Where setup offers to install: which places are listed, and the space and
// write tests that decide whether one is usable.
#include "setup/install_places.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QProcess>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include "files/file_folder_ops.h"
#include "platform/posix_io.h"
#include "shared/scope_exit.h"
#include "support/fake_sleeper.h"
#include "support/required_tools.h"
#include "support/scripted_user_messages.h"
#include "support/temp_folder.h"

namespace kv::test {
namespace {

bool AllExist(const std::string&) { return true; }
bool NoneExist(const std::string&) { return false; }

const std::vector<MountEntry> kMounts = {
    {"/", "ext4"},
    {"/boot", "ext4"},
    {"/proc", "proc"},
    {"/run/user/1000", "tmpfs"},
    {"/media/ann/USB STICK", "vfat"},
    {"/mnt/shop", "nfs4"},
    {"/home", "nfs"},
    {"/mnt/disk2", "xfs"},
    {"/srv/nas", "cifs"},
};

std::vector<std::string> Paths(const std::vector<TInstallPlace>& places) {
  std::vector<std::string> paths;
  for (const TInstallPlace& place : places) paths.push_back(place.Path + (place.Remote ? " (network)" : ""));
  return paths;
}

TEST(InstallPlaces, ListsHomeSrvOptDataMountsAndNetworkMounts) {
  EXPECT_EQ(Paths(ListInstallPlaces(kMounts, "/home/ann", true, true, AllExist)),
            (std::vector<std::string>{"/home/ann (network)", "/srv", "/opt", "/media/ann/USB STICK",
                                      "/mnt/shop (network)", "/home (network)", "/mnt/disk2",
                                      "/srv/nas (network)"}));
  // Network places only.
  EXPECT_EQ(Paths(ListInstallPlaces(kMounts, "/home/ann", false, true, AllExist)),
            (std::vector<std::string>{"/home/ann (network)", "/mnt/shop (network)", "/home (network)",
                                      "/srv/nas (network)"}));
  EXPECT_EQ(Paths(ListInstallPlaces(kMounts, "/home/ann", true, false, NoneExist)),
            (std::vector<std::string>{"/media/ann/USB STICK", "/mnt/disk2"}));
  EXPECT_EQ(Paths(ListInstallPlaces({{"/", "ext4"}}, "/home/ann", true, true, AllExist)),
            (std::vector<std::string>{"/home/ann", "/srv", "/opt"}));
  // In a chroot or container "/" need not be a mount point of its own.
  EXPECT_EQ(
      Paths(ListInstallPlaces({{"/proc", "proc"}, {"/mnt/shop", "nfs4"}}, "/home/ann", true, true, AllExist)),
      (std::vector<std::string>{"/home/ann", "/srv", "/opt", "/mnt/shop (network)"}));
}

int ShopAndWwwIn(const std::string& place, std::vector<std::string>& names) {
  EXPECT_EQ(place, "/srv");
  names = {"www", "shop"};
  return 0;
}
int ListingRefused(const std::string&, std::vector<std::string>&) { return EACCES; }

// A serving computer keeps the folders it shares in /srv (/srv/shop): each
// folder directly in /srv is a place of its own, after /srv, by name. Where
// /srv lies on a network file system nothing in it is listed (a hung mount
// would hang the dialog); where it cannot be listed, /srv says why.
TEST(InstallPlaces, TheFoldersInSrvArePlacesWhereSrvIsLocal) {
  const std::vector<MountEntry> local = {{"/", "ext4"}, {"/srv/shop", "xfs"}, {"/mnt/shop", "nfs4"}};
  EXPECT_EQ(Paths(ListInstallPlaces(local, "/home/ann", true, true, AllExist, ShopAndWwwIn)),
            (std::vector<std::string>{"/home/ann", "/srv", "/srv/shop", "/srv/www", "/opt",
                                      "/mnt/shop (network)"}));
  EXPECT_EQ(
      Paths(ListInstallPlaces({{"/", "ext4"}, {"/srv", "nfs4"}}, "", true, true, AllExist, ShopAndWwwIn)),
      (std::vector<std::string>{"/srv (network)", "/opt"}));
  const std::vector<TInstallPlace> refused =
      ListInstallPlaces({{"/", "ext4"}}, "", true, true, AllExist, ListingRefused);
  ASSERT_EQ(Paths(refused), (std::vector<std::string>{"/srv", "/opt"}));
  EXPECT_EQ(refused[0].FoldersNotListed, EACCES);
  EXPECT_EQ(
      FoldersNotListedText(refused[0]),
      "The folders in /srv are not offered: /srv could not be listed (" + posix::ErrorText(EACCES) + ").");
  EXPECT_EQ(refused[1].FoldersNotListed, 0);
}

// The place proposed is the one with the newest system, the later one of a
// tie, but never one the list marks: the same system reached through sshfs
// after an smbnetfs share is proposed through the share.
TEST(InstallPlaces, TheNewestSystemIsProposedOnlyWhereThePlaceIsNotMarked) {
  const TInstallPlace home{"/home/ann"};
  const TInstallPlace share{"/mnt/smb/nas/shop", true, true, false, true};
  const TInstallPlace sshfs{"/mnt/ssh", true, true, false, false};
  const TInstallPlace nfs{"/mnt/nfs", true};
  const struct {
    const char* what;
    std::vector<TInstallPlace> places;
    std::vector<int> versions;
    std::optional<std::size_t> proposed;
  } cases[] = {
      {"the same system through a share and through sshfs", {home, share, sshfs}, {0, 172, 172}, 1},
      {"the newer system", {home, nfs, share}, {0, 172, 150}, 1},
      {"the later one of a tie", {share, nfs}, {172, 172}, 1},
      {"a system through sshfs only", {home, sshfs}, {0, 172}, std::nullopt},
      {"no system", {home, share}, {0, 0}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(PlaceToPropose(c.places, c.versions), c.proposed);
  }
}

// FUSE clients' mounts are network places. Where every computer sees the
// holds at once (smbnetfs, a bindfs view) the place is not marked; where
// other computers see them late (sshfs, from its cache) it is, and so is a
// fixed place such a mount holds. An
// smbnetfs mount holds computers at its top level: its shares are the
// places, unmarked too. This user's gvfs mount is listed as a place where no
// job opens (the dialog says why it is not offered); another user's is left
// out, as the installer cannot enter it.
TEST(InstallPlaces, OnlyPlacesWhoseHoldsStayHereAreMarkedAndGvfsMountsAreNotOffered) {
  const std::string ownRun = "/run/user/" + std::to_string(::geteuid());
  const std::string otherRun = "/run/user/" + std::to_string(::geteuid() + 1000);
  const std::vector<MountEntry> mounts = {
      {"/", "ext4"},
      {"/home/ann", "fuse.sshfs"},
      {"/mnt/shop", "nfs4"},
      {"/mnt/smb", "fuse.smbnetfs"},
      {"/mnt/view", "fuse.bindfs"},
      {"/srv/cifs", "cifs"},
      {ownRun + "/gvfs", "fuse.gvfsd-fuse"},
      {otherRun + "/gvfs", "fuse.gvfsd-fuse"},
      {"/media/ann/NTFS DISK", "fuseblk"},
  };
  std::vector<std::string> captions;
  for (const TInstallPlace& place : ListInstallPlaces(mounts, "/home/ann", true, true, AllExist))
    captions.push_back(InstallPlaceCaption(place) + (place.Remote ? " [network]" : "") +
                       (place.SharesBelow ? " [shares below]" : "") +
                       (place.NoJobOpens ? " [no job opens]" : ""));
  const std::string mark = "   (FUSE: other computers may see job locks too late)";
  EXPECT_EQ(captions, (std::vector<std::string>{
                          "/home/ann" + mark + " [network]", "/srv", "/opt", "/mnt/shop [network]",
                          "/mnt/smb [network] [shares below]", "/mnt/view [network]", "/srv/cifs [network]",
                          ownRun + "/gvfs [network] [no job opens]", "/media/ann/NTFS DISK"}));
  // The shares below an smbnetfs mount are not marked either.
  const TInstallPlace smb =
      ListInstallPlaces({{"/mnt/smb", "fuse.smbnetfs"}}, "", false, true, NoneExist).at(0);
  for (const TInstallPlace& share : SharePlacesBelow(smb, {"/mnt/smb/nas/shop"}))
    EXPECT_EQ(InstallPlaceCaption(share), "/mnt/smb/nas/shop");
  EXPECT_EQ(NoJobOpensText(ownRun + "/gvfs")
                .rfind(ownRun + "/gvfs is not offered: it is the desktop's gvfs mount, "
                                "which refuses to open an existing file for reading and writing",
                       0),
            0u);
}

TEST(InstallPlaces, SpaceAndAccessResults) {
  TempFolder place;
  ScriptedUserMessages messages;
  const std::int64_t free = FreeBytesOfPlace(place.Path());
  ASSERT_GT(free, 0);
  WriteFileBytes(place / "One.Morvane", "archive");
  EXPECT_EQ(CheckDriveSpaceAndAccess(place.Path(), true, false, "", 1), 0);
  EXPECT_EQ(CheckDriveSpaceAndAccess(place.Path(), true, false, "One.Morvane", 10'000'000), 0);
  EXPECT_EQ(CheckDriveSpaceAndAccess(place.Path(), false, false, "Two.Morvane", 1), 4);
  EXPECT_EQ(CheckDriveSpaceAndAccess(place.Path(), false, false, "", -1), free == 0 ? 0 : 2);
  EXPECT_EQ(CheckDriveSpaceAndAccess(place.Path(), false, true, "", -1), free == 0 ? 0 : 1);
  EXPECT_EQ(CheckDriveSpaceAndAccess(place.Path(), false, false, "", std::int64_t{1} << 62), 3);
  EXPECT_EQ(CheckDriveSpaceAndAccess(place / "missing", true, false, "", 1), 6);
  EXPECT_TRUE(messages.Shown().empty());
}

TEST(InstallPlaces, TheWriteTestLeavesNothingBehind) {
  TempFolder place;
  EXPECT_TRUE(DriveRootIsWritable(place.Path()));
  EXPECT_TRUE(ListFolderEntries(place.Path()).empty());
}

// A place the user may not write to: a folder without write rights, or a
// file system mounted read-only. Root passes any folder's rights (CI may run
// as root), so the refusal comes from the system-call seam, as the kernel
// gives it, for whoever runs the test.
TEST(InstallPlaces, APlaceThatRefusesNewFilesFailsTheWriteTest) {
  TempFolder place;
  ScriptedUserMessages messages;
  for (const int refusal : {EACCES, EROFS}) {
    SCOPED_TRACE(refusal);
    posix::FaultInjector faults;
    // The test's own file, made through the place as opened, is a *.Tmp.
    faults.Fail(posix::Call::Open, refusal, 1000, 0, ".Tmp");
    EXPECT_FALSE(DriveRootIsWritable(place.Path()));
    EXPECT_EQ(CheckDriveSpaceAndAccess(place.Path(), true, false, "", 1), 5);
    // Without the write test the same place is fine.
    EXPECT_EQ(CheckDriveSpaceAndAccess(place.Path(), false, false, "", 1), 0);
    EXPECT_GT(faults.Calls(posix::Call::Open), 0);
  }
  EXPECT_TRUE(ListFolderEntries(place.Path()).empty());
  EXPECT_TRUE(messages.Shown().empty());
}

}  // namespace
// A full place (a small tmpfs filled up by the user's file, which is its
// first entry; mounting one needs root) is tested with a file of the test's
// own, as a place with room is: whatever fails, the user's file stays as it
// was, under its own name, and nothing is ever renamed.
TEST(InstallPlaces, AFullPlaceIsTestedWithAFileOfItsOwnAndTheUsersFileStaysWhateverFails) {
  if (::geteuid() != 0) KV_SKIP_OR_FAIL_FOR_MISSING_TOOL("mounting a full file system needs root");
  TempFolder place;
  QProcess mount;
  mount.start("mount", {"-t", "tmpfs", "-o", "size=64k", "tmpfs", QString::fromStdString(place.Path())});
  if (!mount.waitForFinished(30000) || mount.exitStatus() != QProcess::NormalExit || mount.exitCode() != 0)
    KV_SKIP_OR_FAIL_FOR_MISSING_TOOL(
        "tmpfs could not be mounted: " << mount.readAllStandardError().toStdString());
  const ScopeExit unmount([&place] {
    QProcess umount;
    umount.start("umount", {QString::fromStdString(place.Path())});
    umount.waitForFinished(30000);
  });
  {
    std::ofstream filler(place / "Jobs.dat", std::ios::binary);
    const std::string block(4096, 'x');
    for (int i = 0; i < 64 && filler.write(block.data(), block.size()).flush(); ++i) {
    }
  }
  const std::string users = ReadFileBytes(place / "Jobs.dat");
  ASSERT_FALSE(users.empty());
  ASSERT_EQ(FreeBytesOfPlace(place.Path()), 0);

  struct Case {
    const char* what;
    std::function<void(posix::FaultInjector&)> arm;
    bool writable;
  };
  const Case cases[] = {
      {"nothing failing", [](posix::FaultInjector&) {}, true},
      {"renames failing after the first",
       [](posix::FaultInjector& f) { f.Fail(posix::Call::Rename, EIO, 1 << 30, 1); }, true},
      {"no rename flags and no links",
       [](posix::FaultInjector& f) {
         f.Fail(posix::Call::RenameWithFlags, EINVAL, 1 << 30).Fail(posix::Call::Link, EPERM, 1 << 30);
       },
       true},
      {"the new file refused for want of space",
       [](posix::FaultInjector& f) { f.Fail(posix::Call::Open, ENOSPC, 1 << 30, 0, ".Tmp"); }, true},
      {"the new file refused for want of rights",
       [](posix::FaultInjector& f) { f.Fail(posix::Call::Open, EACCES, 1 << 30, 0, ".Tmp"); }, false},
      {"deletes failing", [](posix::FaultInjector& f) { f.Fail(posix::Call::Unlink, EIO, 1 << 30); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedUserMessages messages;
    FakeSleeper sleeper;
    {
      posix::FaultInjector faults;
      c.arm(faults);
      EXPECT_EQ(DriveRootIsWritable(place.Path()), c.writable);
      EXPECT_EQ(faults.Calls(posix::Call::Rename), 0);
    }
    EXPECT_EQ(ReadFileBytes(place / "Jobs.dat"), users);
    // Only the test's own file may be left, where it could not be deleted.
    for (const FolderEntry& entry : ListFolderEntries(place.Path())) {
      if (entry.name == "Jobs.dat") continue;
      EXPECT_EQ(entry.name.substr(entry.name.size() - 4), ".Tmp");
      std::filesystem::remove(place / entry.name);
    }
    EXPECT_TRUE(messages.Shown().empty());
  }
}

}  // namespace kv::test
