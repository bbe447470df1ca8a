// The backup window of the setup program: it backs up at once when shown,
// closes itself, and says whether the system was backed up.
#include "setup/forms/whole_system_backup_form.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QProgressBar>

#include "support/form_text_fit.h"
#include "support/scripted_user_messages.h"
#include "support/temp_folder.h"

namespace kv::test {
namespace {

// The folders and the scripted messages are declared before the form, so they are built first and
// are still there when the form is destroyed. SetUp gives the form its source, target folder and
// archive name, which must be in place before a test runs it.
class WholeSystemBackupFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFileBytes(system / "Ver.Txt", "172\r\n1.72\r\n");
    WriteFileBytes(system / "Oru.Exe", std::string(20000, 'e'));
    form.DirectoryToBackUp = system.Path();
    form.ArchiveDriveAndPath = documents.Path();
    form.ArchiveFileNameWithoutDriveAndPathInfo = "Oru172Backup.Zip";
  }

  TempFolder system;
  TempFolder documents;
  ScriptedUserMessages messages;
  TfrmBackUpEntireSystemToArchive form;
};

TEST_F(WholeSystemBackupFormTest, BacksUpAsSoonAsShownAndClosesItself) {
  form.show();
  // The text fit is measured on a plain show(). The window is then hidden because exec() shows it
  // again and returns only once it closes itself.
  EXPECT_EQ(TextThatDoesNotFit(&form), "");
  form.hide();
  form.exec();
  EXPECT_TRUE(form.SystemSuccessfullyBackedUp);
  EXPECT_EQ(::access((documents / "Oru172Backup.Zip").c_str(), F_OK), 0);
  ASSERT_EQ(messages.Shown().size(), 1u);
  EXPECT_EQ(messages.Shown()[0].kind, MessageKind::Information);
  EXPECT_EQ(form.Gauge()->value(), 100);
}

TEST_F(WholeSystemBackupFormTest, RefusingToReplaceAnArchiveMeansNotBackedUp) {
  WriteFileBytes(documents / "Oru172Backup.Zip", "earlier");
  // The answer is queued beforehand because the question comes up inside exec(). Two messages
  // follow: the question, then the notice that nothing was backed up.
  messages.Answer(MessageButton::No);
  form.exec();
  EXPECT_FALSE(form.SystemSuccessfullyBackedUp);
  EXPECT_EQ(ReadFileBytes(documents / "Oru172Backup.Zip"), "earlier");
  EXPECT_EQ(messages.Shown().size(), 2u);
}

TEST_F(WholeSystemBackupFormTest, TheWindowCannotBeClosedBeforeTheBackupEnds) {
  form.show();
  // QWidget::close() returns false when the window refuses the close event.
  EXPECT_FALSE(form.close());
  EXPECT_TRUE(form.isVisible());
}

}  // namespace
}  // namespace kv::test
