// The entry form filled from import lines: automatic runs of the hidden form
// through the import hook, placeholders shown and removed again, the
// detailing-list options form asked once per import, and overlong imported
// texts refused, not cut.
#include "main/import_line_population.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "exchange/forms/sds2_import_options_form.h"
#include "main/material_entry_form.h"
#include "main/window_test_support.h"
#include "shared/forms/qt_text.h"
#include "store/new_material_item.h"
#include "support/scripted_user_messages.h"

namespace kv::test {
namespace {

using F = TEntryField;

// Feeds delimited import fields through an entry form that stays hidden, and checks the resulting
// item, the error code, the messages and whether the form had to appear. SetUp gives the job its
// price units and grades, then installs the hook that fills the form's controls. Import puts the
// fields into the shared state and a newly initialised line into the form, then starts a run. An
// accepted line ends the run at once; a refused one leaves the form open until the test presses OK
// or Cancel, and finished is set then.
class ImportLinePopulationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int type = 1; type <= kMaterialTypeCount; ++type) job.Settings.priceUnits[type] = puCWT;
    for (int type = 1; type <= kTypesWithDefaultGrade; ++type) {
      job.Settings.defaultGradePrefixes[type] = 'A';
      job.Settings.defaultGrades[type] = 36;
    }
    state.StartImport();
    state.ImportFileFormat = kImportFormatDelimited;
    form.UsageMode = TEnterEditImportMode::ImportExternalItem;
    // The hook is made once, yet it has to see the fields Import stores later, so it must work on
    // the fixture's own state and not on a snapshot of it.
    form.PopulateGUIControlsFromImportLine = ImportLinePopulation(job, state);
  }
  // The type is set before the initialisation because price units and default grades are held per
  // type. What is filled in here stays when an import line leaves a field out.
  TMaterialItem NewLine(int type) {
    TMaterialItem item;
    item.MaterialType = type;
    InitializeNewMaterialItem(item, job.Settings.defaultSequence, job.Settings.defaultGradePrefixes,
                              job.Settings.defaultGrades, job.Settings.defaultGradeSuffixes,
                              job.Settings.priceUnits);
    return item;
  }
  // One line of the import through the hidden form; true when accepted
  // without the form showing.
  bool Import(int type, std::vector<std::string> fields) {
    state.DelimitedFields = std::move(fields);
    form.MaterialItem = NewLine(type);
    // Cleared before the run starts, because the callback can fire inside StartAutomaticRun;
    // cleared afterwards, it would make an accepted line look unfinished.
    finished = false;
    form.StartAutomaticRun([this] { finished = true; });
    return finished && !form.UserCanceled && !form.isVisible();
  }
  std::string Text(F field) { return QStringToAnsi(form.Edit(field)->text()); }

  ScriptedUserMessages messages;
  OpenJob job;
  TImportLineState state;
  // Declared after job because it is built from it; members are destroyed in reverse, so the form
  // also goes first.
  TfrmEnterEditMaterialItem form{job};
  bool finished = false;  // the run of the last line has ended
};

TEST_F(ImportLinePopulationTest, AValidLineIsEnteredWithoutShowingTheForm) {
  state.ImportDefaultSequence = "7";
  // Fields are taken by position. The length 20'-0 is 240 inches, held in sixteenths as 240 x 16 =
  // 3840, and c=1/2 becomes 8. The size 14X22 becomes 1400 and 220, that is hundredths and tenths.
  ASSERT_TRUE(Import(kTypeW, {"1A", "2",   "W", "14X22", "20'-0", "H123", "A992", "c=1/2", "NS", "$12.50",
                              "",   "1.5", "2", "0.5",   "0.25",  "",     "",     "",      "",   ""}));
  const TMaterialItem& item = form.MaterialItem;
  EXPECT_EQ(item.PieceMark, "1A");
  EXPECT_EQ(item.Quantity, 2);
  EXPECT_EQ(item.Desc1, 1400);
  EXPECT_EQ(item.Desc2, 220);
  EXPECT_EQ(item.ItemLength, 3840);
  EXPECT_EQ(item.Grade, 992);
  EXPECT_EQ(item.Camber, 8);
  EXPECT_EQ(item.MillMark, "H123");
  EXPECT_EQ(item.Remarks, "NS");
  EXPECT_EQ(item.WholePrice, 12);
  EXPECT_EQ(item.DecimalPrice, 50);
  EXPECT_EQ(item.WholeCrane, 0);
  EXPECT_EQ(item.DecimalCrane, 25);
  EXPECT_EQ(item.Sequence, "7");  // the line gives none
  EXPECT_TRUE(messages.Texts().empty());

  // A line without a grade keeps the default grade of the initialised line.
  ASSERT_TRUE(Import(kTypePlate, {"p1", "1", "PL", "12X1/2", "2'-0"}));
  EXPECT_EQ(form.MaterialItem.GradePrefix, 'A');
  EXPECT_EQ(form.MaterialItem.Grade, 36);
  EXPECT_EQ(form.MaterialItem.Desc2, 192);  // thickness before width
}

TEST_F(ImportLinePopulationTest, AnUnmatchedListValueShowsAsPlaceholderUntilTheLineEnds) {
  QComboBox* rebar = form.List(F::cbRebarSize);
  // Taken before the import, since an unmatched value adds an entry to the list.
  const int builtIn = rebar->count();
  EXPECT_FALSE(Import(kTypeRebar, {"r1", "10", "RB", "#20", "20'-0"}));
  EXPECT_TRUE(form.isVisible());
  EXPECT_EQ(form.ItemErrorCode, 490);
  EXPECT_EQ(rebar->count(), builtIn + 1);
  EXPECT_EQ(rebar->currentText(), QStringLiteral("#20; invalid"));
  ASSERT_EQ(messages.Texts().size(), 1u);

  // The user picks a real size: OK accepts it and the placeholder goes.
  rebar->setCurrentIndex(rebar->findText(QStringLiteral("#6")));
  // Bar #6 is six eighths of an inch, hence the 12 sixteenths expected in Desc1 below.
  form.btnOkClick();
  EXPECT_TRUE(finished);
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(form.MaterialItem.Desc1, 12);
  EXPECT_EQ(rebar->count(), builtIn);

  // Cancel removes it too.
  EXPECT_FALSE(Import(kTypeBolt, {"b1", "4", "SB", "5/16", "0'-2"}));
  QComboBox* bolt = form.List(F::cbBoltDiameter);
  EXPECT_EQ(bolt->currentText(), QStringLiteral("5/16\"; invalid"));
  form.findChild<QPushButton*>("btnCancel")->click();
  EXPECT_TRUE(finished);
  EXPECT_TRUE(form.UserCanceled);
  // Cancelling does not clear the code of the refusal that made the form appear.
  EXPECT_EQ(form.ItemErrorCode, 495);
  EXPECT_EQ(bolt->count(), 11);
}

TEST_F(ImportLinePopulationTest, OverlongImportedRemarksAreRefusedNotCut) {
  EXPECT_FALSE(Import(kTypeW, {"1A", "2", "W", "14X22", "20'-0", "", "", "", std::string(31, 'r')}));
  EXPECT_EQ(form.ItemErrorCode, 303);
  // The control holds all 31 characters, so the user can shorten the text instead of finding its
  // end lost.
  EXPECT_EQ(Text(F::edtRemarks), std::string(31, 'r'));
  form.btnCancelClick();
}

TEST_F(ImportLinePopulationTest, TheDetailingListOptionsAreAskedOncePerImport) {
  // The mark and quantity to watch for equal those of the line imported below, B12 and 2; that
  // match brings up the options form.
  form.RedundantMajorPieceMarkToWatchFor = "B12";
  form.RedundantMajorMarkQuantityToWatchFor = 2;
  {
    ModalDriver driver;
    driver.Then("frmSDS2ImportOptions", [](QWidget* dialog) {
      auto* options = static_cast<TfrmSDS2ImportOptions*>(dialog);
      EXPECT_EQ(options->windowTitle(), QStringLiteral("SDS/2 Import Options"));
      EXPECT_TRUE(
          options->Button(TSDS2MajorMarkCorrectionMode::DeleteMajorMarkIfQuantitiesMatch)->isChecked());
      options->Button(TSDS2MajorMarkCorrectionMode::ConvertMarkOfActualMarkToLowerCase)->click();
      Child<QPushButton>(dialog, "btnOk")->click();
    });
    ASSERT_TRUE(Import(kTypeW, {"B12", "2", "W", "14X22", "20'-0"}));
    EXPECT_TRUE(driver.Done());
  }
  EXPECT_EQ(form.MaterialItem.PieceMark, "b12");
  EXPECT_EQ(state.SDS2CorrectionMode, TSDS2MajorMarkCorrectionMode::ConvertMarkOfActualMarkToLowerCase);
  EXPECT_FALSE(form.MarkPreviousItemForDeletion);
  // No form the second time: the choice holds for the rest of the import.
  ASSERT_TRUE(Import(kTypePlate, {"B12", "2", "PL", "1/2X12", "2'-0"}));
  // The first driver went out of scope with its block, so no step is queued that could answer
  // another options form; the lower-case mark comes from the choice kept in state.
  EXPECT_EQ(form.MaterialItem.PieceMark, "b12");
}

TEST_F(ImportLinePopulationTest, TheOptionsFormsDefaultDeletesTheHeadingLine) {
  form.RedundantMajorPieceMarkToWatchFor = "B12";
  form.RedundantMajorMarkQuantityToWatchFor = 2;
  ModalDriver driver;
  driver.Then("frmSDS2ImportOptions", [](QWidget* dialog) { Child<QPushButton>(dialog, "btnOk")->click(); });
  ASSERT_TRUE(Import(kTypeW, {"B12", "2", "W", "14X22", "20'-0"}));
  EXPECT_EQ(form.MaterialItem.PieceMark, "B12");
  EXPECT_EQ(form.SDS2CorrectionMode, TSDS2MajorMarkCorrectionMode::DeleteMajorMarkIfQuantitiesMatch);
  // With the preset mode the imported line keeps its mark, and the line before it is flagged
  // instead.
  EXPECT_TRUE(form.MarkPreviousItemForDeletion);
}

}  // namespace
}  // namespace kv::test
