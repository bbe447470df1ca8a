// The install dialog: which place it offers after probing, the network
// client's fallback, and a whole installation from media.
#include "setup/forms/install_dialog.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <cerrno>
#include <filesystem>
#include <functional>

#include "files/environment.h"
#include "files/system_folder.h"
#include "setup/installation_fixture.h"
#include "setup/unattended_installation.h"
#include "store/forms/site_information_fields.h"
#include "store/site_info.h"
#include "support/bindfs_mount.h"
#include "support/event_loop_wait.h"
#include "support/fake_sleeper.h"
#include "support/required_tools.h"
#include "support/scripted_user_messages.h"
#include "support/temp_folder.h"

namespace kv::test {
namespace {

// Every place is probed by a child of its own, each with its time limit.
constexpr int kProbesTimeoutMs = 30000;

bool HasAcl(const std::string& path, const char* which) {
  return ::lgetxattr(path.c_str(), which, nullptr, 0) > 0;
}

bool KeepsAcls(const std::string& path) {
  return ::lgetxattr(path.c_str(), "system.posix_acl_default", nullptr, 0) >= 0 ||
         (errno != ENOTSUP && errno != EOPNOTSUPP);
}

void PlaceSystem(const TempFolder& place, int version) {
  ASSERT_EQ(::mkdir((place / "Morvane").c_str(), 0755), 0);
  WriteFileBytes(place / "Morvane/Ver.Txt", std::to_string(version) + "\r\nx\r\ny\r\n");
}

class InstallDialogTest : public ::testing::Test {
 protected:
  void SetUp() override { InitializeOperatingSystemValues(); }
  TfrmInstallOru::Environment Environment(std::vector<TInstallPlace> local,
                                          std::vector<TInstallPlace> remote) {
    TfrmInstallOru::Environment environment;
    environment.SourceFolder = media.folder.Path();
    environment.ProbeProgram = std::string(KV_TEST_HELPERS_DIR) + "/kv_probe_system_version";
    environment.ListPlaces = [local, remote](bool wantLocal, bool wantRemote) {
      std::vector<TInstallPlace> places;
      if (wantLocal) places.insert(places.end(), local.begin(), local.end());
      if (wantRemote) places.insert(places.end(), remote.begin(), remote.end());
      return places;
    };
    environment.SystemInUse = [](const std::string&) { return false; };
    environment.BackupFolder = [this] { return documents.Path(); };
    environment.CreateShortcuts = [this](const std::string& target, const std::string& name, bool menu,
                                         bool desktop) {
      shortcuts.push_back(target + " " + name + (menu ? " menu" : "") + (desktop ? " desktop" : ""));
      return std::vector<TEntryNotMade>{};
    };
    return environment;
  }

  InstallationMedia media;
  TempFolder documents;
  ScriptedUserMessages messages;
  FakeSleeper sleeper;
  std::vector<std::string> shortcuts;
};

// The dialog shown, and its places probed.
void ShowAndProbe(TfrmInstallOru& dialog) {
  dialog.show();
  ASSERT_TRUE(WaitUntil([&] { return dialog.PlacesProbed(); }, kProbesTimeoutMs));
}

TEST_F(InstallDialogTest, ThePlaceWithTheNewestSystemIsOffered) {
  TempFolder empty, older, current;
  PlaceSystem(older, 150);
  PlaceSystem(current, 172);
  TfrmInstallOru dialog(
      Environment({{empty.Path(), false}, {current.Path(), false}}, {{older.Path(), true}}));
  ShowAndProbe(dialog);
  ASSERT_EQ(dialog.Drives()->count(), 3);
  EXPECT_EQ(dialog.Drives()->currentText().toStdString(), current.Path());
  EXPECT_EQ(dialog.HighestVersionFound(), 172);
  EXPECT_EQ(dialog.InstallationType(), TInstallationTypes::Full);
}

// The same system reached through a share whose server carries the holds
// and, later in the list, through a FUSE client that may show them late:
// the full installation and the network client both propose the share,
// never the place the list marks.
TEST_F(InstallDialogTest, APlaceTheListMarksIsNeverProposed) {
  TempFolder share, late;
  for (const TempFolder* place : {&share, &late})
    ASSERT_EQ(InstallNewSystemUnattended(media.folder.Path(), *place / "Morvane"), 0);
  TfrmInstallOru dialog(
      Environment({}, {{share.Path(), true, true, false, true}, {late.Path(), true, true, false, false}}));
  ShowAndProbe(dialog);
  ASSERT_EQ(dialog.Drives()->count(), 2);
  EXPECT_EQ(dialog.Drives()->currentText().toStdString(), share.Path());
  EXPECT_EQ(dialog.HighestVersionFound(), 172);
  dialog.NetworkClientInstall()->click();
  ASSERT_EQ(dialog.InstallationType(), TInstallationTypes::NetworkClient);
  EXPECT_EQ(dialog.Drives()->currentText().toStdString(), share.Path());
}

TEST_F(InstallDialogTest, ANetworkClientNeedsACurrentSystemElseFallsBack) {
  TempFolder outdated;
  PlaceSystem(outdated, 150);
  TfrmInstallOru dialog(Environment({}, {{outdated.Path(), true}}));
  messages.Answer(MessageButton::Ok);
  dialog.NetworkClientInstall()->click();
  ASSERT_EQ(messages.Texts().size(), 1u);
  EXPECT_EQ(
      messages.Texts()[0],
      "This option requires the current version of Kelvatro to be loaded on at least one network drive.  No "
      "such system was found.\r\n\r\nOne or more outdated Kelvatro systems were found, but only current "
      "versions are acceptable for this function.");
  EXPECT_TRUE(dialog.FullInstall()->isChecked());
  EXPECT_EQ(dialog.InstallationType(), TInstallationTypes::Full);
}

// The second user of the computer that holds the system: the option finds
// it in this computer's own places too, and makes only that user's entries.
TEST_F(InstallDialogTest, ANetworkClientFindsACurrentSystemInThisComputersOwnPlaces) {
  TempFolder shop, outdated;
  const std::string system = shop / "Morvane";
  ASSERT_EQ(InstallNewSystemUnattended(media.folder.Path(), system), 0);
  PlaceSystem(outdated, 150);
  const std::string versionFile = ReadFileBytes(system + "/Ver.Txt");
  TfrmInstallOru dialog(Environment({{shop.Path(), false}}, {{outdated.Path(), true}}));
  dialog.NetworkClientInstall()->click();
  EXPECT_TRUE(messages.Shown().empty()) << messages.Texts()[0];
  ASSERT_EQ(dialog.Drives()->count(), 1);
  EXPECT_EQ(dialog.Drives()->currentText().toStdString(), shop.Path());
  EXPECT_EQ(dialog.InstallationType(), TInstallationTypes::NetworkClient);
  // The entries write no site, before the installation and after it.
  EXPECT_FALSE(dialog.SiteInformationBox()->isEnabled());

  messages.Answer(MessageButton::No);  // no backup of the system
  dialog.InstallButton()->click();
  EXPECT_EQ(dialog.StatusLine()->text().toStdString(),
            "Installation is complete!  Kelvatro's shortcuts start the system in " + system + ".");
  EXPECT_FALSE(dialog.SiteInformationBox()->isEnabled());
  EXPECT_FALSE(dialog.SiteInformation()->CompanyName()->isEnabled());
  EXPECT_EQ(shortcuts, std::vector<std::string>{system + " Kelvatro menu desktop"});
  EXPECT_EQ(ReadFileBytes(system + "/Ver.Txt"), versionFile);
}

TEST_F(InstallDialogTest, InstallsASystemFromTheMedia) {
  TempFolder place;
  TfrmInstallOru dialog(Environment({{place.Path(), false}}, {}));
  dialog.InstallButton()->click();
  EXPECT_TRUE(messages.Shown().empty()) << (messages.Texts().empty() ? "" : messages.Texts()[0]);
  EXPECT_EQ(dialog.StatusLine()->text().toStdString(),
            "Installation is complete!  Kelvatro is installed in " + place / "Morvane" + ".");
  EXPECT_FALSE(dialog.InstallButton()->isEnabled());
  EXPECT_EQ(dialog.CancelOrOkButton()->text(), QStringLiteral("Ok"));
  EXPECT_TRUE(IsValidSystemFolder(place / "Morvane"));
  EXPECT_EQ(shortcuts, std::vector<std::string>{place / "Morvane" + " Kelvatro menu desktop"});
}

// A FUSE client's mount whose holds other computers may see late says so in
// the list; the installation goes there without a question. The system goes
// to the place, whatever the list shows.
TEST_F(InstallDialogTest, AFuseMountIsMarkedAndInstalledToWithoutAQuestion) {
  TempFolder local, folder, views;
  BindfsMount view(folder.Path(), views / "fuse");
  if (!view.Mounted()) KV_SKIP_OR_FAIL_FOR_MISSING_TOOL(view.SkipReason());
  const std::string fuse = view.Path();
  TfrmInstallOru dialog(Environment({{local.Path(), false}}, {{fuse, true, true}}));
  ASSERT_EQ(dialog.Drives()->count(), 2);
  EXPECT_EQ(dialog.Drives()->itemText(0).toStdString(), local.Path());
  EXPECT_EQ(dialog.Drives()->itemText(1).toStdString(),
            fuse + "   (FUSE: other computers may see job locks too late)");
  dialog.Drives()->setCurrentIndex(1);
  dialog.InstallButton()->click();
  // A view shows modes of its own making, which the end of the installation
  // tells: the one message.
  ASSERT_EQ(messages.Texts().size(), 1u) << ::testing::PrintToString(messages.Texts());
  EXPECT_EQ(messages.Texts()[0].rfind("Setup cannot tell the modes of the programs in " + fuse, 0), 0u)
      << messages.Texts()[0];
  EXPECT_TRUE(IsValidSystemFolder(fuse + "/Morvane"));
  EXPECT_FALSE(std::filesystem::exists(local / "Morvane"));
}

// The window shows its places at once and probes them afterwards, naming
// each on the status line; a place whose probe hangs (a dead mount) is
// given up after the limit, and Cancel closes the window at once.
TEST_F(InstallDialogTest, TheWindowShowsAtOnceNamesThePlaceItProbesAndCancelCloses) {
  TempFolder local, dead;
  PlaceSystem(local, 172);
  const std::string hung = dead / "hang";
  ASSERT_EQ(::mkdir(hung.c_str(), 0755), 0);
  for (const bool cancel : {false, true}) {
    SCOPED_TRACE(cancel ? "cancelled" : "waited for");
    TfrmInstallOru::Environment environment = Environment({{local.Path(), false}}, {{hung, true}});
    environment.ProbeTimeoutMs = 2000;
    TfrmInstallOru dialog(environment);
    ASSERT_EQ(dialog.Drives()->count(), 2);
    // The probes run inside the window's own event loop: a timer there
    // looks at the window while the hung place is probed.
    const QString probing =
        QString::fromStdString("Looking for a Kelvatro system in " + hung + " (place 2 of 2)...");
    bool seen = false;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
      if (seen || dialog.StatusLine()->text() != probing) return;
      seen = true;
      EXPECT_TRUE(dialog.isVisible());
      EXPECT_FALSE(dialog.InstallButton()->isEnabled());
      EXPECT_FALSE(dialog.Drives()->isEnabled());
      EXPECT_FALSE(dialog.NetworkClientInstall()->isEnabled());
      EXPECT_TRUE(dialog.CancelOrOkButton()->isEnabled());
      if (cancel) {
        dialog.CancelOrOkButton()->click();
        EXPECT_FALSE(dialog.isVisible());
      }
    });
    look.start(10);
    dialog.show();
    ASSERT_TRUE(WaitUntil([&] { return dialog.PlacesProbed(); }, kProbesTimeoutMs));
    EXPECT_TRUE(seen);
    if (cancel) {
      EXPECT_EQ(dialog.result(), QDialog::Rejected);
      EXPECT_FALSE(dialog.isVisible());
      continue;
    }
    EXPECT_TRUE(dialog.InstallButton()->isEnabled());
    EXPECT_TRUE(dialog.Drives()->isEnabled());
    EXPECT_EQ(dialog.StatusLine()->text(), QString());
    EXPECT_EQ(dialog.Drives()->currentText().toStdString(), local.Path());
  }
}

// An smbnetfs mount's top level holds the network's computers: a name looked
// for there is looked up as a computer. Its share folders are offered in
// its place (a computer's hidden shares and a workgroup's links to its
// computers passed over) and probed; a mount whose shares cannot be listed
// is left out, and the notes below the places say why.
// The shares below an smbnetfs mount are offered unmarked: their server
// carries the holds for every computer. This user's gvfs mount is not
// offered, and the dialog says why beside the smbnetfs mount that listed no
// share.
TEST_F(InstallDialogTest, AnSmbnetfsMountOffersItsShareFoldersAndNeverItsRootNorAGvfsMount) {
  TempFolder mount, unlisted, gvfs;
  const std::string computer = mount / "127.0.0.1:4450";
  for (const std::string& folder : {computer, computer + "/shop", computer + "/IPC$", mount / "WORKGROUP"})
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
  ASSERT_EQ(::symlink("../127.0.0.1:4450", (mount / "WORKGROUP/127.0.0.1:4450").c_str()), 0);
  ASSERT_EQ(::mkdir((computer + "/shop/Morvane").c_str(), 0755), 0);
  WriteFileBytes(computer + "/shop/Morvane/Ver.Txt", "172\r\nx\r\ny\r\n");
  ASSERT_EQ(::mkdir((gvfs / "Morvane").c_str(), 0755), 0);
  WriteFileBytes(gvfs / "Morvane/Ver.Txt", "172\r\nx\r\ny\r\n");
  const TInstallPlace smbnetfs{mount.Path(), true, true, true, true};
  const TInstallPlace empty{unlisted.Path(), true, true, true, true};
  const TInstallPlace desktop{gvfs.Path(), true, true, false, false, true};
  TfrmInstallOru dialog(Environment({}, {smbnetfs, empty, desktop}));
  EXPECT_EQ(dialog.Drives()->count(), 0);
  ShowAndProbe(dialog);
  ASSERT_EQ(dialog.Drives()->count(), 1);
  EXPECT_EQ(dialog.Drives()->itemText(0).toStdString(), computer + "/shop");
  EXPECT_EQ(dialog.HighestVersionFound(), 172);
  EXPECT_EQ(dialog.StatusLine()->text(), QString());
  EXPECT_TRUE(dialog.PlacesNotOffered()->isVisible());
  EXPECT_EQ(dialog.PlacesNotOffered()->toPlainText().toStdString(),
            NoShareFoldersText(unlisted.Path()) + "\n\n" + NoJobOpensText(gvfs.Path()));
}

// The permissions box left unchecked: the group works in the data, and only
// whoever installed may change the programs every user starts.
TEST_F(InstallDialogTest, ADefaultInstallationLeavesTheProgramsToTheInstallerAndTheDataToTheGroup) {
  TempFolder place;
  TfrmInstallOru dialog(Environment({{place.Path(), false}}, {}));
  dialog.InstallButton()->click();
  ASSERT_TRUE(messages.Shown().empty()) << messages.Texts()[0];
  const std::string system = place / "Morvane";
  const bool acls = KeepsAcls(system);
  const struct {
    const char* name;
    bool groupWrites;
  } cases[] = {
      {"", true},
      {"folders.txt", true},
      {"Estimate.Def", true},
      {"Data", true},
      {"Data/Data_0001", true},
      {"Data/Data_0001/Directry", true},
      {"Data/Data_0009/Ww_0001", true},
      {"OruUsers", true},
      {"Oru.Exe", false},
      {"Remove.Exe", false},
      {"Dravik.Exe", false},
      {"Oru32", false},
      {"Oru32/Oru32.Exe", false},
      {"Oru64", false},
      {"Oru64/Oru64.Exe", false},
      {"Shadow", false},
      {"Shadow/Oru64", false},
      {"Shadow/Oru64/Oru64.Exe", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = std::string(c.name).empty() ? system : system + "/" + c.name;
    struct stat st {};
    ASSERT_EQ(::lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(st.st_mode & S_IWUSR);
    EXPECT_FALSE(st.st_mode & S_IWOTH);
    EXPECT_EQ((st.st_mode & S_IWGRP) != 0, c.groupWrites);
    // No entry beyond the mode bits could give anybody else writes.
    EXPECT_FALSE(HasAcl(path, "system.posix_acl_access"));
    if (S_ISDIR(st.st_mode)) {
      // A data folder hands the group's rights on to what is made in it; a
      // program folder hands on no writes.
      if (c.groupWrites) {
        EXPECT_TRUE(st.st_mode & S_ISGID);
      }
      EXPECT_EQ(HasAcl(path, "system.posix_acl_default"), c.groupWrites && acls);
    }
  }
}

// The shop typed into a new installation is the system's site information;
// a reinstallation keeps what the system has, whatever is typed then.
TEST_F(InstallDialogTest, ANewInstallationWritesTheSiteAndAReinstallationKeepsIt) {
  TempFolder place;
  const std::string target = place / "Morvane";
  {
    TfrmInstallOru dialog(Environment({{place.Path(), false}}, {}));
    EXPECT_TRUE(dialog.SiteInformationBox()->isEnabled());
    dialog.SiteInformation()->CompanyName()->setText(QStringLiteral("Harrow Steel"));
    dialog.SiteInformation()->CompanyAddress()->setText(QStringLiteral("12 Mill Lane"));
    dialog.SiteInformation()->CompanyCityStateZip()->setText(QStringLiteral("Corvale, OH 44101"));
    dialog.SiteInformation()->CompanyPhone()->setText(QStringLiteral("555-0100"));
    dialog.InstallButton()->click();
    ASSERT_TRUE(dialog.StatusLine()->text().startsWith(QStringLiteral("Installation is complete!")))
        << dialog.StatusLine()->text().toStdString();
  }
  const std::string written = ReadFileBytes(target + "/SiteInfo.Txt");
  TOruSystemInfo info;
  ASSERT_TRUE(ReadSiteInformation(target, info));
  EXPECT_EQ(info.CompanyName, "Harrow Steel");
  EXPECT_EQ(info.CompanyCityStateZip, "Corvale, OH 44101");
  EXPECT_EQ(info.CompanyPhone, "555-0100");
  EXPECT_EQ(info.CompanyFax, "");

  {
    TfrmInstallOru dialog(Environment({{place.Path(), false}}, {}));
    dialog.SiteInformation()->CompanyName()->setText(QStringLiteral("Someone Else"));
    messages.Answer(MessageButton::No);  // no backup of the installed system
    messages.AnswerAllWithDefault();     // replace the program files
    dialog.InstallButton()->click();
    ASSERT_TRUE(dialog.StatusLine()->text().startsWith(QStringLiteral("Installation is complete!")))
        << dialog.StatusLine()->text().toStdString();
  }
  EXPECT_EQ(ReadFileBytes(target + "/SiteInfo.Txt"), written);
}

}  // namespace
}  // namespace kv::test
