// Every form of the setup program, shown offscreen at the default font and
// at a larger one: each text must show whole, and on the smallest screen
// each form must fit it. A setup form the walk does not know fails the
// test, so a new one cannot be left out.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFont>
#include <QFormLayout>
#include <QLineEdit>
#include <functional>
#include <map>
#include <memory>

#include "setup/forms/install_dialog.h"
#include "setup/forms/set_file_permissions_form.h"
#include "setup/forms/setup_main_window.h"
#include "setup/forms/whole_system_backup_form.h"
#include "store/forms/site_information_fields.h"
#include "support/event_loop_wait.h"
#include "support/form_text_fit.h"
#include "support/scripted_user_messages.h"
#include "support/window_manager_run.h"

namespace kv::test {
namespace {

// Each form as its caller fills it, by class name. Forms that start their
// work as they show are checked before their first event runs.
std::map<std::string, std::function<std::unique_ptr<QWidget>()>> SetupForms() {
  std::map<std::string, std::function<std::unique_ptr<QWidget>()>> forms;
  forms["TfrmBackUpEntireSystemToArchive"] = [] {
    auto form = std::make_unique<TfrmBackUpEntireSystemToArchive>();
    form->DirectoryToBackUp = "/srv/Morvane";
    form->ArchiveDriveAndPath = "/home/shop/Documents";
    form->ArchiveFileNameWithoutDriveAndPathInfo = "Oru172BackupSunDec13of2026at6_32_42_PM.Zip";
    return form;
  };
  forms["TfrmSetFilePermissions"] = [] {
    auto form = std::make_unique<TfrmSetFilePermissions>();
    form->DestinationDriveAndPath = "/srv/Morvane";
    return form;
  };
  forms["TfrmInstallOru"] = [] {
    TfrmInstallOru::Environment environment;
    environment.SourceFolder = "/media/shop/KELVATRO";
    // The longest caption a place gets: an sshfs mount, whose locks stay on
    // this computer.
    environment.ListPlaces = [](bool, bool) {
      return std::vector<TInstallPlace>{
          {"/home/shop/sshfs/nas.shop.example:srv-share-of-the-shop", true, true}};
    };
    return std::make_unique<TfrmInstallOru>(environment);
  };
  forms["TfrmShell"] = [] {
    TfrmInstallOru::Environment environment;
    environment.SourceFolder = "/media/shop/KELVATRO";
    return std::make_unique<TfrmShell>(environment);
  };
  return forms;
}

TEST(SetupFormTextFit, EveryFormClassIsWalked) {
  std::set<std::string> missing = FormClassesInAreas({"setup"});
  for (const auto& entry : SetupForms()) missing.erase(entry.first);
  std::string names;
  for (const std::string& name : missing) names += name + " ";
  EXPECT_TRUE(missing.empty()) << "forms the walk does not know: " << names;
}

TEST(SetupFormTextFit, EveryFormShowsItsWholeText) {
  KV_NEEDS_THE_ASKED_WINDOW_MANAGER();
  ScriptedUserMessages messages;
  const QFont defaultFont = QApplication::font();
  for (const int points : {defaultFont.pointSize(), defaultFont.pointSize() * 3 / 2}) {
    QFont font = defaultFont;
    font.setPointSize(points);
    QApplication::setFont(font);
    for (const auto& [name, make] : SetupForms()) {
      SCOPED_TRACE(name + " at " + std::to_string(points) + " points");
      std::unique_ptr<QWidget> form = make();
      form->show();
      WaitForTheWindowManager(form.get());
      EXPECT_EQ(TextThatDoesNotFit(form.get()), "");
      if (points == defaultFont.pointSize() && ShownOnTheSmallestScreen(form.get())) {
        EXPECT_EQ(WindowThatDoesNotFitTheSmallestScreen(form.get()), "");
        EXPECT_EQ(WindowNotCentredOnItsScreen(form.get()), "");
      }
    }
  }
  QApplication::setFont(defaultFont);
}

// What keeps a box of the site information from being read and typed
// into: a box lower than its text, a row over another, a row outside the
// window. Empty when every row reads.
std::string SiteInformationThatCannotBeRead(TfrmInstallOru& dialog) {
  std::string faults;
  QRect above;
  const auto* rows = qobject_cast<QFormLayout*>(dialog.SiteInformation()->layout());
  for (int row = 0; rows != nullptr && row < rows->rowCount(); ++row) {
    QWidget* label = rows->itemAt(row, QFormLayout::LabelRole)->widget();
    auto* box = qobject_cast<QLineEdit*>(rows->itemAt(row, QFormLayout::FieldRole)->widget());
    const std::string name = box->objectName().toStdString();
    if (box->height() < box->minimumSizeHint().height() || label->height() < label->sizeHint().height())
      faults += name + " is " + std::to_string(box->height()) + " pixels high, its label " +
                std::to_string(label->height()) + "; they need " +
                std::to_string(box->minimumSizeHint().height()) + " and " +
                std::to_string(label->sizeHint().height()) + "\n";
    const QRect placed(box->mapTo(&dialog, QPoint(0, 0)), box->size());
    const QRect labelPlaced(label->mapTo(&dialog, QPoint(0, 0)), label->size());
    const QRect both = placed.united(labelPlaced);
    if (both.intersects(above)) faults += name + " lies over the row above it\n";
    if (!dialog.rect().contains(both)) faults += name + " lies outside the window\n";
    above = both;
  }
  return faults;
}

// Notes on places not offered (smbnetfs mounts that list no share), few and
// short or many and long: whatever they say, the window keeps every box of
// the site information readable and fits the smallest screen.
TEST(SetupFormTextFit, TheInstallWindowShowsItsWholeTextWithNotesOnPlacesNotOffered) {
  KV_NEEDS_THE_ASKED_WINDOW_MANAGER();
  ScriptedUserMessages messages;
  for (const int mounts : {2, 12}) {
    SCOPED_TRACE(std::to_string(mounts) + " mounts");
    TfrmInstallOru::Environment environment;
    environment.SourceFolder = "/media/shop/KELVATRO";
    // No program lists their shares: each is left out, with a note.
    environment.ProbeProgram = "/nonexistent/Quillet";
    environment.ListPlaces = [mounts](bool, bool) {
      std::vector<TInstallPlace> places{{"/srv", false}};
      for (int i = 0; i < mounts; ++i)
        places.push_back({"/home/shop/" + std::string(mounts > 2 ? 120 : 0, 'n') + "/smb" + std::to_string(i),
                          true, true, true});
      return places;
    };
    TfrmInstallOru dialog(environment);
    dialog.show();
    ASSERT_TRUE(WaitUntil([&] { return dialog.PlacesProbed(); }, 30000));
    WaitForTheWindowManager(&dialog);
    EXPECT_EQ(SiteInformationThatCannotBeRead(dialog), "");
    EXPECT_EQ(TextThatDoesNotFit(&dialog), "");
    if (ShownOnTheSmallestScreen(&dialog)) {
      EXPECT_EQ(WindowThatDoesNotFitTheSmallestScreen(&dialog), "");
    }
  }
}

}  // namespace
}  // namespace kv::test
