// The Site Information dialog: it shows what SiteInfo.Txt holds, writes what
// was typed on OK and nothing on Cancel, and a write that fails leaves the
// saved file whole and the typed text in the boxes.
#include "store/forms/site_information_form.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <cerrno>
#include <filesystem>

#include "platform/posix_io.h"
#include "store/forms/site_information_fields.h"
#include "store/site_info.h"
#include "support/fake_sleeper.h"
#include "support/scripted_user_messages.h"
#include "support/temp_folder.h"

namespace kv::test {
namespace {

const char kSaved[] =
    "CompanyName=Harrow Steel\r\nCompanyAddress=12 Mill Lane\r\nCompanyCityStateZip=Corvale, OH 44101\r\n"
    "CompanyPhone=555-0100\r\nCompanyFax=\r\n";

TOruSystemInfo SavedInformation(const TempFolder& root) {
  TOruSystemInfo info;
  EXPECT_TRUE(ReadSiteInformation(root.Path(), info));
  return info;
}

std::size_t FilesIn(const TempFolder& root) {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(root.Path())) ++count;
  return count;
}

TEST(SiteInformationForm, ShowsTheSavedTextAndWritesWhatWasTypedOnOk) {
  TempFolder root;
  WriteFileBytes(root / "SiteInfo.Txt", kSaved);
  TfrmSiteInformation dialog(root.Path(), SavedInformation(root));
  TSiteInformationFields* fields = dialog.Fields();
  EXPECT_EQ(fields->CompanyName()->text(), QStringLiteral("Harrow Steel"));
  EXPECT_EQ(fields->CompanyCityStateZip()->text(), QStringLiteral("Corvale, OH 44101"));
  EXPECT_EQ(fields->CompanyFax()->text(), QString());

  // Windows-1252 in the file: a u-umlaut typed as Unicode.
  fields->CompanyName()->setText(QStringLiteral("Br\u00FCnner Steel Works  "));
  fields->CompanyFax()->setText(QStringLiteral("555-0101"));
  dialog.show();
  dialog.OkButton()->click();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(dialog.Information().CompanyName, "Br\xFCnner Steel Works");
  const TOruSystemInfo saved = SavedInformation(root);
  EXPECT_EQ(saved.CompanyName, "Br\xFCnner Steel Works");
  EXPECT_EQ(saved.CompanyAddress, "12 Mill Lane");
  EXPECT_EQ(saved.CompanyFax, "555-0101");

  // Opened again on the file, it shows what was saved.
  TfrmSiteInformation again(root.Path(), saved);
  EXPECT_EQ(again.Fields()->CompanyName()->text(), QStringLiteral("Br\u00FCnner Steel Works"));
}

TEST(SiteInformationForm, CancelWritesNothing) {
  TempFolder root;
  TfrmSiteInformation dialog(root.Path(), {});
  dialog.Fields()->CompanyName()->setText(QStringLiteral("Not Kept"));
  dialog.show();
  dialog.CancelButton()->click();
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
  EXPECT_EQ(FilesIn(root), 0u);
}

// The write is crash-safe: whichever step fails, the saved file stays whole,
// no temporary file is left, and the dialog stays open with the typed text.
TEST(SiteInformationForm, AFailedWriteKeepsTheSavedFileAndTheTypedText) {
  struct Row {
    const char* name;
    posix::Call call;
    int error;
  } rows[] = {
      {"disk full", posix::Call::Write, ENOSPC},
      {"rename refused", posix::Call::Rename, EACCES},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TempFolder root;
    WriteFileBytes(root / "SiteInfo.Txt", kSaved);
    ScriptedUserMessages messages;
    FakeSleeper sleeper;
    TfrmSiteInformation dialog(root.Path(), SavedInformation(root));
    dialog.Fields()->CompanyName()->setText(QStringLiteral("New Name"));
    dialog.show();
    {
      posix::FaultInjector faults;
      faults.Fail(row.call, row.error, 1000);
      dialog.OkButton()->click();
    }
    ASSERT_EQ(messages.Texts().size(), 1u);
    EXPECT_EQ(messages.Texts()[0].rfind("The site information could not be saved.", 0), 0u);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.Fields()->CompanyName()->text(), QStringLiteral("New Name"));
    EXPECT_EQ(ReadFileBytes(root / "SiteInfo.Txt"), kSaved);
    EXPECT_EQ(FilesIn(root), 1u);

    // The next OK, with the fault gone, saves.
    dialog.OkButton()->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(SavedInformation(root).CompanyName, "New Name");
  }
}

}  // namespace
}  // namespace kv::test
