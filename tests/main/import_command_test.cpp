// Data Exchange > Import External Data in the main window, offscreen: a
// delimited file of 1,000 lines enters a new job exactly as typing the same
// lines would, a bad line goes through the visible entry form, the bad-line
// dialog and its placeholder into the summary form, and the progress
// window's Cancel stops the run and keeps what was imported.
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QTimer>

#include "main/main_window_fixture.h"
#include "main/material_entry_form.h"
#include "main/material_list_model.h"
#include "processing/material_entry_texts.h"
#include "shared/clock.h"
#include "store/new_material_item.h"

namespace kv::test {
namespace {

constexpr int kFolder = 1;

// What a user types for one line of the file.
struct TypedLine {
  // One of kTypeW, kTypePlate or kTypeC; FileLine writes any other type as a channel.
  int type;
  // size1 and size2 are depth and weight for a beam or channel, but thickness and width for a
  // plate.
  std::string mark, quantity, size1, size2, length;
};

// Makes line i from i alone, so separate calls for the file text and for the typed item agree. The
// type cycles with i % 3: i = 4 gives a plate marked B4, quantity 1 + 4 % 7 = 5, size 1/2 by 12,
// length 2'-4.
TypedLine LineNumber(int i) {
  const std::string mark = "B" + std::to_string(i);
  // Runs from 1 to 7, so no line has a zero quantity.
  const std::string quantity = std::to_string(1 + i % 7);
  switch (i % 3) {
    case 0:
      return {kTypeW, mark, quantity, "14", "22", std::to_string(10 + i % 20) + "'-6"};
    case 1:
      // The remainder keeps the inches between 0 and 11, below a full foot.
      return {kTypePlate, mark, quantity, "1/2", "12", "2'-" + std::to_string(i % 12)};
    default:
      return {kTypeC, mark, quantity, "8", "11.5", std::to_string(5 + i % 9) + "'-0 1/2"};
  }
}

std::string FileLine(const TypedLine& t) {
  const char* code = t.type == kTypeW ? "W" : t.type == kTypePlate ? "PL" : "C";
  return t.mark + "," + t.quantity + "," + code + "," + t.size1 + "X" + t.size2 + "," + t.length;
}

// The line the entry form makes of the typed boxes.
TMaterialItem Typed(const OpenJob& job, const TypedLine& t) {
  const OpenJobSettings& s = job.Settings;
  TMaterialItem item;
  item.MaterialType = t.type;
  // The type is set before this, and the texts are taken from the item after it, so a box the user
  // leaves alone keeps the job's default.
  InitializeNewMaterialItem(item, s.defaultSequence, s.defaultGradePrefixes, s.defaultGrades,
                            s.defaultGradeSuffixes, s.priceUnits);
  TMaterialEntryTexts texts =
      MaterialEntryTextsOfItem(item, s.inchesOnly, s.metric, s.priceUnits,
                               EntryFormShowsValuesOf(item, TEnterEditImportMode::AddNewItem));
  texts.PieceMark = t.mark;
  texts.Quantity = t.quantity;
  texts.Length = t.length;
  if (t.type == kTypePlate) {
    texts.Thickness = t.size1;
    texts.Width = t.size2;
  } else {
    texts.BeamChannelDepth = t.size1;
    texts.BeamChannelWeight = t.size2;
  }
  const TMaterialEntryResult result =
      ValidateMaterialEntry(texts, MaterialEntryContextOf(job, TEnterEditImportMode::AddNewItem, item));
  // An ASSERT cannot stand in a function that returns a value, so a rejected line is reported here
  // by its mark and the run goes on.
  EXPECT_EQ(result.ErrorCode, 0) << t.mark;
  return result.Item;
}

// Answers the import dialog with a file.
std::function<void(QWidget*)> ImportFile(const std::string& file) {
  // The path is captured by value because the function runs later, when the dialog is up.
  return [file](QWidget* dialog) {
    Child<QLineEdit>(dialog, "edtFileName")->setText(QString::fromStdString(file));
    Child<QPushButton>(dialog, "btnImport")->click();
  };
}

class ImportCommandTest : public MainWindowTest {
 protected:
  // The empty job 6 must be on disk before the window starts, because the driver then opens it by
  // name.
  void OpenNewJob() {
    CreateFixtureJob(root.Path(), kFolder, 6, "New 6", 'E', {});
    SeedQuietSettings();
    ModalDriver driver;
    driver.Then("TitleScreen", CloseTitleScreen)
        .Then(
            "OpenJobForm", [](QWidget* w) { TypeJobAndOpen(w, QStringLiteral("New 6")); }, ListsReady);
    Start(driver, LauncherEnvironment());
    // A failure here leaves only this helper, not the test that called it.
    ASSERT_EQ(window->ListModel()->rowCount(), 0);
  }

  // Every line, the last included, ends in CR LF. The returned path is also what the tests expect
  // in the summary message.
  std::string WriteImportFile(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    const std::string file = root / "list.csv";
    WriteFileBytes(file, text);
    return file;
  }

  ScriptedUserMessages messages;
};

TEST_F(ImportCommandTest, AThousandDelimitedLinesEnterAsTyped) {
  OpenNewJob();
  std::vector<std::string> lines;
  TMaterialList typed;
  for (int i = 0; i < 1000; ++i) {
    lines.push_back(FileLine(LineNumber(i)));
    // Needs the open job, whose defaults fill the boxes that are not typed.
    typed.push_back(Typed(window->Job(), LineNumber(i)));
  }
  const std::string file = WriteImportFile(lines);
  // Answers and dialog steps are queued first, since the results are read as soon as RunCommand
  // returns.
  messages.Answer(MessageButton::Ok);
  ModalDriver driver;
  driver.Then("ImportData", ImportFile(file));
  window->RunCommand("ImportExternalData");
  EXPECT_TRUE(driver.Done());

  ASSERT_EQ(messages.Texts().size(), 1u);
  EXPECT_EQ(messages.Texts()[0],
            "The import operation of external file " + file +
                " is complete.\r\n\r\n"
                "The external file contained 1000 lines, and they were all successfully imported.");
  const TMaterialList& job = window->Job().MaterialList();
  // Equal sizes make typed[i] valid for every i in the loop below.
  ASSERT_EQ(job.size(), typed.size());
  ASSERT_EQ(window->ListModel()->rowCount(), 1000);
  for (std::size_t i = 0; i < job.size(); ++i) {
    ASSERT_EQ(job[i].PieceMark, typed[i].PieceMark) << i;
    // A job read back from its files pads the sequence to its four
    // characters; that is storage, not a difference in the line.
    TMaterialItem imported = job[i];
    TMaterialItem expected = typed[i];
    imported.Sequence = TrimSpaces(imported.Sequence);
    expected.Sequence = TrimSpaces(expected.Sequence);
    ASSERT_TRUE(MaterialItemsAreEqual(imported, expected, false)) << i;
  }
  EXPECT_FALSE(window->MainFormGUIDisabled());
}

TEST_F(ImportCommandTest, ABadLineThroughTheFormTheBadLineDialogAndTheSummaryForm) {
  OpenNewJob();
  // Good lines on both sides of the bad one show that the import carries on after it.
  const std::string file =
      WriteImportFile({FileLine(LineNumber(0)), "B1,2,W,banana,20'-0", FileLine(LineNumber(2))});
  messages.AnswerAllWithDefault();
  // The entry form comes up (not modal) for the bad size: the user cancels it.
  QTimer cancelForm;
  cancelForm.setInterval(5);
  QObject::connect(&cancelForm, &QTimer::timeout, [&] {
    // The search also finds hidden forms, so only a visible one gets the click.
    for (auto* form : window->findChildren<TfrmEnterEditMaterialItem*>())
      if (form->isVisible()) Child<QPushButton>(form, "btnCancel")->click();
  });
  // Started before the command, because the form has to be cancelled while RunCommand is still
  // running.
  cancelForm.start();
  std::string report;
  ModalDriver driver;
  driver.Then("ImportData", ImportFile(file))
      .Then("frmImportHandleBadItem",
            [](QWidget* dialog) {
              EXPECT_TRUE(Child<QCheckBox>(dialog, "cbAddPlaceHolderItem")->isChecked());
              Child<QPushButton>(dialog, "btnOk")->click();
            })
      .Then("frmImportErrorSummary", [&report](QWidget* form) {
        // The text is copied out before the click that closes the form.
        report = Child<QPlainTextEdit>(form, "Memo1")->toPlainText().toStdString();
        Child<QPushButton>(form, "btnExit")->click();
      });
  window->RunCommand("ImportExternalData");
  EXPECT_TRUE(driver.Done());
  const TMaterialList& job = window->Job().MaterialList();
  // Two good lines and the placeholder, which takes the bad line's position.
  ASSERT_EQ(job.size(), 3u);
  EXPECT_EQ(job[0].PieceMark, "B0");
  EXPECT_EQ(job[1].MaterialType, kTypeMiscItem);
  // A Miscellaneous Item keeps its description in the remarks, its weight
  // packed behind it.
  EXPECT_EQ(TrimSpaces(job[1].Remarks.substr(0, 24)), "ERROR: IMPORT LINE 2");
  EXPECT_EQ(job[2].PieceMark, "B2");
  EXPECT_NE(
      report.find("Lines containing errors that were not manually corrected during the import process: 1"),
      std::string::npos);
  EXPECT_NE(report.find("      Line #2 "), std::string::npos);
}

TEST_F(ImportCommandTest, CancelInTheProgressWindowKeepsTheLinesImportedSoFar) {
  OpenNewJob();
  std::vector<std::string> lines;
  for (int i = 0; i < 300; ++i) lines.push_back(FileLine(LineNumber(i)));
  const std::string file = WriteImportFile(lines);
  // Every reading of the clock is a progress step.
  ManualClock clock(TLocalDateTime{2026, 3, 9, 8, 0, 0, 0});
  clock.SetStepPerSteadyReading(1000);
  ScopedClock scoped(clock);
  QTimer cancel;
  // A zero interval fires on each pass of the event loop, so the cancel comes soon after progress
  // reaches 10.
  cancel.setInterval(0);
  QObject::connect(&cancel, &QTimer::timeout, [&] {
    for (QWidget* top : QApplication::topLevelWidgets()) {
      auto* progress = qobject_cast<QProgressDialog*>(top);
      if (progress && progress->objectName() == QStringLiteral("ImportProgress") && progress->isVisible() &&
          progress->value() >= 10)
        progress->cancel();
    }
  });
  cancel.start();
  messages.Answer(MessageButton::Ok);
  ModalDriver driver;
  driver.Then("ImportData", ImportFile(file));
  window->RunCommand("ImportExternalData");
  cancel.stop();
  ASSERT_EQ(messages.Texts().size(), 1u);
  const std::string summary = messages.Texts()[0];
  // Searching backwards from position 0 can match only at the start, so this checks how the
  // message begins.
  EXPECT_EQ(
      summary.rfind(
          "An attempt was made to import external file " + file + ".  The import operation was canceled", 0),
      0u);
  const std::size_t imported = window->Job().MaterialList().size();
  // The exact count depends on when the timer fires, so it is only bounded here; the summary and
  // the list must then match the job's own count.
  EXPECT_GE(imported, 10u);
  EXPECT_LT(imported, 300u);
  EXPECT_NE(summary.find("   Lines successfully imported: " + std::to_string(imported) + "\r\n"),
            std::string::npos);
  EXPECT_EQ(window->ListModel()->rowCount(), static_cast<int>(imported));
}

}  // namespace
}  // namespace kv::test
