// Working on the list in the main window: inserting at the insertion point
// with the captions and status labels kept right, the line limits, editing,
// Repeat Previous Entry, deleting, the program's own clipboard within a job
// and between jobs, the keys of these commands and the auto-save after
// lines entered through the visible entry form.
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableView>
#include <QTest>
#include <numeric>

#include "main/main_window_fixture.h"
#include "main/material_entry_form.h"
#include "main/material_list_model.h"
#include "processing/material_entry_texts.h"
#include "reports/forms/report_dialog.h"
#include "shared/clock.h"
#include "shared/forms/choose_paste_method_form.h"
#include "store/job_save.h"
#include "support/material_lines.h"

namespace kv::test {
namespace {

// The same folder number goes into creating the fixture jobs and into LoadJobMaterialFiles, so a
// test that reads lines back from disk looks at the job it opened.
constexpr int kFolder = 1;

// Builds a W line that the entry form accepts unchanged, which is why a driver step can be a bare
// PressOk. The 1400 by 220 pair has to stay a known shape: 225 in place of 220 serves as the
// unknown one in PastedLineChecks.
TMaterialItem WLine(const std::string& mark, int quantity = 2) {
  TMaterialItem line;
  line.MaterialType = kTypeW;
  line.PieceMark = mark;
  line.Quantity = quantity;
  line.Desc1 = 1400;
  line.Desc2 = 220;
  line.ItemLength = 3840;
  line.GradePrefix = 'A';
  line.Grade = 36;
  return line;
}

TMaterialList WLines(const std::vector<std::string>& marks) {
  TMaterialList lines;
  for (const std::string& mark : marks) lines.push_back(WLine(mark));
  return lines;
}

// Reduces a list to its piece marks, so one comparison shows both which lines are there and their
// order. It serves for the job's lines, the clipboard and lines read back from disk alike.
std::vector<std::string> Marks(const TMaterialList& lines) {
  std::vector<std::string> marks;
  for (const TMaterialItem& line : lines) marks.push_back(line.PieceMark);
  return marks;
}

// Takes the form as its only argument so that it can be handed to ModalDriver::Then directly as
// the whole step.
void PressOk(QWidget* form) { Child<QPushButton>(form, "btnOk")->click(); }
void PressCancel(QWidget* form) { Child<QPushButton>(form, "btnCancel")->click(); }

// Each test works on two jobs in one folder: an empty "Canopy" in slot 3, made in SetUp, and the
// job that OpenJobWith writes and opens, by default in slot 6. Commands then go through the
// window, by key, button or direct call, and the results are read from the job, the list model and
// the labels.
class ListEditingTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    // Canopy has no lines, so a test that switches to it with OpenOtherJob starts from zero rows.
    CreateFixtureJob(root.Path(), kFolder, 3, "Canopy", 'E', {});
  }

  // Writes the job's files first, then starts the window and lets the driver get past the title
  // screen and open the job by name. Tests that read the files back use slot 6, so they depend on
  // the default slot. The row count at the end confirms that the intended job was loaded.
  void OpenJobWith(const TMaterialList& lines, const char* name = "Bridge 6", int slot = 6) {
    CreateFixtureJob(root.Path(), kFolder, slot, name, 'E', lines);
    SeedQuietSettings();
    ModalDriver driver;
    driver.Then("TitleScreen", CloseTitleScreen)
        .Then(
            "OpenJobForm", [name](QWidget* w) { TypeJobAndOpen(w, QString::fromLatin1(name)); }, ListsReady);
    Start(driver, LauncherEnvironment());
    ASSERT_EQ(window->ListModel()->rowCount(), static_cast<int>(lines.size()));
  }

  // Switches jobs in the running window, which lets a test see what is carried over, such as the
  // cut lines or the previous entry. The driver is a local, so the function waits for its script
  // to end before returning.
  void OpenOtherJob(const char* name) {
    ModalDriver driver;
    driver.Then(
        "OpenJobForm", [name](QWidget* w) { TypeJobAndOpen(w, QString::fromLatin1(name)); }, ListsReady);
    window->OpenJobClick();
    ASSERT_TRUE(WaitUntil([&] { return driver.Done(); }));
  }

  QItemSelectionModel* Selection() const { return window->ListView()->selectionModel(); }

  // Replaces the selection and puts the focus on the last row given: {2, 6} selects both rows and
  // makes 6 the current one. The order of the argument therefore matters for the focus, though not
  // for the selection.
  void SelectRows(const std::vector<int>& rows) {
    Selection()->clear();
    for (int row : rows) {
      Selection()->select(window->ListModel()->index(row, 0),
                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    if (!rows.empty()) {
      // NoUpdate moves the current index without touching the selection; a selecting flag here
      // could drop the rows chosen in the loop.
      Selection()->setCurrentIndex(window->ListModel()->index(rows.back(), 0), QItemSelectionModel::NoUpdate);
    }
  }

  // The selection model does not promise rows in list order, so they are sorted to make
  // comparisons with a literal vector stable.
  std::vector<int> SelectedRows() const {
    std::vector<int> rows;
    for (const QModelIndex& index : Selection()->selectedRows()) rows.push_back(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
  }

  void Check(const char* radio) {
    window->findChild<QRadioButton*>(QString::fromLatin1(radio))->setChecked(true);
  }
  QString Label(const char* name) const {
    return window->findChild<QLabel*>(QString::fromLatin1(name))->text();
  }
  // A misspelt or renamed control is reported as a test failure with its name and counts as
  // disabled, so the test can go on. Note that isEnabled is also false while a parent of the
  // control is disabled.
  bool ControlEnabled(const char* name) const {
    auto* control = window->findChild<QWidget*>(QString::fromLatin1(name));
    EXPECT_NE(control, nullptr) << name;
    return control && control->isEnabled();
  }

  // The list and the job agree: one row per line, captions 1, 2, 3 ... and
  // the piece marks in the same order.
  void ExpectListShowsTheJob() {
    const TMaterialList& lines = window->Job().MaterialList();
    // Checked before the loop, and fatally, because the loop uses the same index for the model's
    // rows and the job's lines.
    ASSERT_EQ(window->ListModel()->rowCount(), static_cast<int>(lines.size()));
    for (int row = 0; row < static_cast<int>(lines.size()); ++row) {
      // Column 0 is the caption, column 1 the piece mark and column 2 the quantity. The mark is
      // trimmed because the list text may carry padding that the job's line does not have.
      const QStringList texts = window->ListModel()->RowTexts(row);
      ASSERT_EQ(texts[0], QString::number(row + 1));
      ASSERT_EQ(texts[1].trimmed().toStdString(), lines[static_cast<std::size_t>(row)].PieceMark) << row;
    }
    // Counts the lines again by material type and compares with the totals the job keeps itself,
    // so an insert or delete that forgets to adjust those totals fails here even if the rows look
    // right.
    TMaterialLineCount counts{};
    for (const TMaterialItem& line : lines) ++counts[static_cast<std::size_t>(line.MaterialType)];
    EXPECT_EQ(window->Job().MaterialLines(), counts);
  }

  // Sends the key to the list view, since the shortcuts under test are the ones that work while
  // the list has the focus.
  void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    window->ListView()->setFocus();
    QTest::keyClick(window->ListView(), static_cast<Qt::Key>(key), modifiers);
  }

  // Supplies the answers to questions and input prompts and records the texts shown. Questions are
  // recorded as well as refusals, and the texts pile up until Clear, so a test either clears first
  // or looks at back().
  ScriptedUserMessages messages;
};

TEST_F(ListEditingTest, LinesLandAtTheInsertionPointAndTheCaptionsFollow) {
  OpenJobWith(WLines({"A0", "A1", "A2", "A3", "A4", "A5", "A6", "A7", "A8", "A9"}));
  EXPECT_EQ(Label("lblLineCount"), QStringLiteral("10"));
  // expectedRow is a zero-based index into the job's lines, while nextInsertion is the one-based
  // number shown in the label.
  struct Case {
    const char* radio;
    std::vector<int> selected;
    const char* mark;
    int expectedRow;
    const char* nextInsertion;  // the label after the insertion
  };
  // The cases build on each other, from 10 lines to 13. Below {2, 6} goes after the last selected
  // row, at index 7, and the next line would be number 9. Above {2, 6} goes before the first, at
  // index 2, and since the new line is then selected the next number is 3. At the end of 12 lines
  // the index is 12 and the next number 14.
  const Case cases[] = {
      {"rbInsertBelowCurrentSelection", {2, 6}, "N1", 7, "9"},
      {"rbInsertAboveCurrentSelection", {2, 6}, "N2", 2, "3"},
      {"rbAddToEndOfList", {4}, "N3", 12, "14"},
  };
  for (const Case& c : cases) {
    Check(c.radio);
    SelectRows(c.selected);
    // With true the line goes in without the entry form; with false the form comes up and needs a
    // driver step.
    ASSERT_TRUE(window->InsertNewPreInitializedMaterialItem(WLine(c.mark), true));
    EXPECT_EQ(window->Job().MaterialList()[static_cast<std::size_t>(c.expectedRow)].PieceMark, c.mark);
    EXPECT_EQ(SelectedRows(), std::vector<int>{c.expectedRow});
    EXPECT_EQ(Selection()->currentIndex().row(), c.expectedRow);
    EXPECT_EQ(Label("lblLineAtWhichNextItemWillBeInserted"), QString::fromLatin1(c.nextInsertion)) << c.mark;
    ExpectListShowsTheJob();
  }
  EXPECT_EQ(Label("lblLineCount"), QStringLiteral("13"));
  // Three inserted lines make three unsaved changes; opening the job counted none.
  EXPECT_EQ(window->Job().UnsavedChangeCount(), 3);
  EXPECT_TRUE(window->Job().PreviousEntryAvailable());
  EXPECT_EQ(window->Job().PreviousEntryItem().PieceMark, "N3");

  // No selection and no focus: the top, even with "Add to end of list".
  Selection()->clear();
  Selection()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
  ASSERT_TRUE(window->InsertNewPreInitializedMaterialItem(WLine("TOP"), true));
  // rbAddToEndOfList is still checked from the last case, so a line at index 0 shows that the
  // missing focus outweighs the radio button.
  EXPECT_EQ(window->Job().MaterialList().front().PieceMark, "TOP");
  ExpectListShowsTheJob();
  EXPECT_TRUE(messages.Texts().empty());
}

TEST_F(ListEditingTest, TheFirstLineOfAnEmptyJobAndTheStatusLabels) {
  OpenJobWith({});
  EXPECT_EQ(Label("lblLineRangeInView"), QStringLiteral("N/A"));
  EXPECT_FALSE(ControlEnabled("btnCopyByPieceMarkToClipboard"));
  ModalDriver driver;
  // The step is registered before the insert because the call below brings up the form and does
  // not return until it has been answered.
  driver.Then("frmEnterEditMaterialItem", PressOk);
  ASSERT_TRUE(window->InsertNewPreInitializedMaterialItem(WLine("B1"), false));
  ASSERT_TRUE(driver.Done());
  EXPECT_EQ(Label("lblLineCount"), QStringLiteral("1"));
  // The range in view is waited for, unlike the line count, which is already right when the insert
  // returns.
  ASSERT_TRUE(WaitUntil([&] { return Label("lblLineRangeInView") == QStringLiteral("1..1"); }));
  EXPECT_EQ(Label("lblLineAtWhichNextItemWillBeInserted"), QStringLiteral("2"));
  // The commands that need lines are there after the first line.
  EXPECT_TRUE(ControlEnabled("btnCopyByPieceMarkToClipboard"));
}

// Fills the job to a limit and tries one more W line, expecting a refusal, an unchanged list and
// exactly one message.
TEST_F(ListEditingTest, LimitsRefuseBeforeTheFormWithTheirMessage) {
  OpenJobWith(WLines({"B1"}));
  struct Case {
    int wLines;
    int jobLines;
    const char* message;
  };
  // The first case reaches only the limit per material type. The second reaches both, with 35000 W
  // lines and 15000 plates making 50000, and expects the message about the job, so the job's limit
  // has to be tested before that of the type.
  const Case cases[] = {
      {35000, 35000,
       "No further W Shapes can be added.  Adding another one would exceed the maximum of 35000 lines per "
       "material "
       "type."},
      {35000, 50000,
       "No new items can be added.  Adding another item would cause the job to exceed the maximum of 50000 "
       "material lines per job."},
  };
  for (const Case& c : cases) {
    messages.Clear();
    window->Job().ClearLines();
    window->Job().InsertLines(0, CopiesOf(c.wLines, WLine("B1")));
    // The plates make up the difference between the two numbers, which is zero copies in the first
    // case and 15000 in the second.
    window->Job().InsertLines(c.wLines, CopiesOf(c.jobLines - c.wLines, MaterialLine(kTypePlate, "p1")));
    const std::size_t before = window->Job().MaterialList().size();
    // No form may come up: a visible run would wait for a user here.
    EXPECT_FALSE(window->InsertNewPreInitializedMaterialItem(WLine("B2"), false));
    EXPECT_EQ(window->Job().MaterialList().size(), before);
    EXPECT_EQ(messages.Texts(), std::vector<std::string>{c.message});
  }
  // ClearLines and InsertLines change the lines without counting as unsaved changes, and neither
  // does a refused insertion. EnterLines is the call that counts.
  EXPECT_EQ(window->Job().UnsavedChangeCount(), 0);
}

// The status labels follow the job's lines whatever changes them, not only
// the window's own commands.
TEST_F(ListEditingTest, TheStatusLabelsFollowEveryChangeOfTheLines) {
  OpenJobWith(WLines({"B1", "B2"}));
  ASSERT_EQ(Label("lblLineCount"), QStringLiteral("2"));
  // Goes to the job directly, past the window's commands. The labels are read straight afterwards
  // without waiting, so the update has to happen within the call.
  window->Job().InsertLines(2, {WLine("B3"), WLine("B4")});
  EXPECT_EQ(Label("lblLineCount"), QStringLiteral("4"));
  // The indexes refer to the list as it stands before the call: 0, 1 and 2 of four lines go
  // together and B4 remains.
  window->Job().RemoveLines({0, 1, 2});
  EXPECT_EQ(Label("lblLineCount"), QStringLiteral("1"));
  window->Job().ClearLines();
  EXPECT_EQ(Label("lblLineCount"), QStringLiteral("0"));
  EXPECT_EQ(Label("lblLineRangeInView"), QStringLiteral("N/A"));
  EXPECT_EQ(Label("lblLineAtWhichNextItemWillBeInserted"), QStringLiteral("1"));
}

// Runs through three uses of the entry form: an edit confirmed unchanged, an edit of the quantity,
// and a repeat of that edited line in another job.
TEST_F(ListEditingTest, EditingCountsOnlyAChangeAndRepeatPreviousEntryCarriesAcrossJobs) {
  OpenJobWith(WLines({"B1", "B2"}));
  EXPECT_FALSE(ControlEnabled("btnRepeatPreviousEntry"));
  SelectRows({0});
  {
    // Each form gets a driver in its own block, so a finished script is gone before the next one
    // is set up.
    ModalDriver driver;
    driver.Then("frmEnterEditMaterialItem", PressOk);
    window->findChild<QPushButton*>("btnEditSelectedItem")->click();
    ASSERT_TRUE(WaitUntil([&] { return driver.Done(); }));
  }
  // Pressing OK without changing anything is not an unsaved change, yet the line still becomes the
  // previous entry and enables the button.
  EXPECT_EQ(window->Job().UnsavedChangeCount(), 0);
  EXPECT_TRUE(window->Job().PreviousEntryAvailable());
  EXPECT_TRUE(ControlEnabled("btnRepeatPreviousEntry"));

  // F2 edits the one selected line; a changed quantity is one change.
  {
    ModalDriver driver;
    driver.Then("frmEnterEditMaterialItem", [](QWidget* form) {
      Child<QLineEdit>(form, "edtQuantity")->setText(QStringLiteral("7"));
      PressOk(form);
    });
    Key(Qt::Key_F2);
    ASSERT_TRUE(WaitUntil([&] { return driver.Done(); }));
  }
  EXPECT_EQ(window->Job().UnsavedChangeCount(), 1);
  EXPECT_EQ(window->Job().MaterialList()[0].Quantity, 7);
  EXPECT_EQ(window->ListModel()->RowTexts(0)[2].trimmed(), QStringLiteral("7"));
  ExpectListShowsTheJob();

  // F2 with two lines selected says why not.
  SelectRows({0, 1});
  Key(Qt::Key_F2);
  EXPECT_EQ(messages.Texts().back(),
            "Sorry...the F2 shortcut for editing an item only applies when a single material list item is "
            "selected.  Select exactly one list item, and try again.");

  // The previous entry goes with the user into another job; F5 repeats it
  // through the visible form, at the insertion point.
  OpenOtherJob("Canopy");
  EXPECT_EQ(window->ListModel()->rowCount(), 0);
  {
    ModalDriver driver;
    driver.Then("frmEnterEditMaterialItem", PressOk);
    Key(Qt::Key_F5);
    ASSERT_TRUE(WaitUntil([&] { return driver.Done(); }));
  }
  ASSERT_EQ(window->Job().MaterialList().size(), 1u);
  // The repeated line is B1 with quantity 7, so the previous entry is the line as last edited and
  // not as it was first loaded.
  EXPECT_EQ(window->Job().MaterialList()[0].PieceMark, "B1");
  EXPECT_EQ(window->Job().MaterialList()[0].Quantity, 7);
}

TEST_F(ListEditingTest, DeletingAsksRefusesShippedMarksAndSelectsTheNextRow) {
  OpenJobWith(WLines({"B1", "B2", "B3", "B4", "B5", "B6"}));
  // The list of marks and the count are set together because the count decides how many marks
  // apply; other tests lift the refusal by setting only the count to 0. Marks are stored at a
  // fixed width, hence the conversion.
  window->Job().Shipping.ShippedMarks = {ToFixedChars<kPieceMarkWidth>("B3")};
  window->Job().Shipping.ShippedMarkCount = 1;

  // A shipped mark among three rows: nothing goes, the single-mark text.
  SelectRows({1, 2, 4});
  messages.Answer(MessageButton::Yes);
  Key(Qt::Key_Delete);
  // The question comes first and the refusal second, so the shipped marks are looked at only after
  // the user has said Yes.
  ASSERT_EQ(messages.Texts().size(), 2u);
  EXPECT_EQ(messages.Texts()[0],
            "All selected items will be deleted.  Are you sure you want to delete them?");
  // rfind with position 0 and result 0 tests for a prefix, which leaves the rest of the message
  // unchecked.
  EXPECT_EQ(messages.Texts()[1].rfind("The item cannot be deleted.\r\n\r\nPiece Mark B3 appears", 0), 0u);
  EXPECT_EQ(window->Job().MaterialList().size(), 6u);
  EXPECT_EQ(window->Job().UnsavedChangeCount(), 0);

  // No keeps the lines.
  messages.Clear();
  SelectRows({0});
  messages.Answer(MessageButton::No);
  Key(Qt::Key_F3);
  EXPECT_EQ(
      messages.Texts(),
      std::vector<std::string>{"Are you sure you want to delete the selected item from the material list?"});
  EXPECT_EQ(window->Job().MaterialList().size(), 6u);

  // Yes: the rows go, the row now at the first index is selected.
  SelectRows({0, 3});
  messages.Answer(MessageButton::Yes);
  window->findChild<QPushButton*>("btnDeleteSelectedItems")->click();
  // Rows 0 and 3 of six are B1 and B4. After they go, index 0 holds B2, which becomes the selected
  // row, and the change count rises by one per deleted line.
  EXPECT_EQ(Marks(window->Job().MaterialList()), (std::vector<std::string>{"B2", "B3", "B5", "B6"}));
  EXPECT_EQ(SelectedRows(), std::vector<int>{0});
  EXPECT_EQ(window->Job().UnsavedChangeCount(), 2);
  ExpectListShowsTheJob();

  // The last rows: the new last row is selected and focused.
  SelectRows({2, 3});
  messages.Answer(MessageButton::Yes);
  Key(Qt::Key_Delete);
  EXPECT_EQ(Marks(window->Job().MaterialList()), (std::vector<std::string>{"B2", "B3"}));
  // The first deleted index was 2, but only rows 0 and 1 are left, so the selection falls back to
  // the new last row.
  EXPECT_EQ(SelectedRows(), std::vector<int>{1});
  EXPECT_EQ(Selection()->currentIndex().row(), 1);
  EXPECT_EQ(Label("lblLineCount"), QStringLiteral("2"));

  // Without a selection the keys say why not.
  messages.Clear();
  Selection()->clear();
  Key(Qt::Key_Delete);
  Key(Qt::Key_F3);
  EXPECT_EQ(
      messages.Texts(),
      (std::vector<std::string>{
          "Sorry...the Delete key shortcut for deleting items only applies when one or more material list "
          "items are selected.  Make a list selection, and try again.",
          "Sorry...the F3 shortcut for deleting items only applies when one or more material list items are "
          "selected.  Make a list selection, and try again."}));
}

// A ticket printed from the window adds its marks to the history at once:
// the shipped mark can no longer be deleted, without reopening the job.
TEST_F(ListEditingTest, AMarkShippedOnAPrintedTicketCannotBeDeletedRightAfter) {
  OpenJobWith(WLines({"B1", "B2"}));
  ASSERT_EQ(window->Job().Shipping.ShippedMarkCount, 0);
  // The answer is queued before the ticket is started, as the question comes up while the driver
  // is working through the forms.
  messages.Answer(MessageButton::Yes);  // store the ticket in the history
  ModalDriver driver;
  driver
      .Then(
          "frmShippingTicketMarksAndQuantities",
          [](QWidget* w) {
            Child<QComboBox>(w, "cbMarks")->setEditText(QStringLiteral("B2"));
            // One piece of B2 out of a quantity of 2 is shipped; a partly shipped mark is enough
            // to block deletion.
            Child<QLineEdit>(w, "edtQuantity")->setText(QStringLiteral("1"));
            Child<QPushButton>(w, "btnAddMarkAndQuantity")->click();
            Child<QPushButton>(w, "btnDone")->click();
          },
          [](QWidget* w) { return Child<QPushButton>(w, "btnDone")->isVisible(); })
      .Then("frmShippingHistoryUpdate", [](QWidget* w) { Child<QPushButton>(w, "btnUpdate")->click(); })
      .Then("ShippingTicketForm", [](QWidget* w) {
        for (QRadioButton* button : w->findChildren<QRadioButton*>())
          if (button->text() == QStringLiteral("Text File")) button->setChecked(true);
        // The text file's own form waits for its Close; the ticket is stored at Print.
        qobject_cast<TReportDialog*>(w)->Renderers.TextFile = [](TPrintJob&, const std::string&,
                                                                 const std::string&, bool) {};
        Child<QPushButton>(w, "btnPrint")->click();
      });
  window->ShippingTicketClick(false);
  ASSERT_TRUE(WaitUntil([&] { return driver.Done(); }));
  // The count was 0 when the job was opened, so this 1 comes from the ticket alone. It makes sure
  // the deletion below is refused for the right reason.
  ASSERT_EQ(window->Job().Shipping.ShippedMarkCount, 1);

  messages.Clear();
  SelectRows({1});
  messages.Answer(MessageButton::Yes);
  Key(Qt::Key_Delete);
  ASSERT_EQ(messages.Texts().size(), 2u);
  EXPECT_EQ(messages.Texts()[1].rfind("The item cannot be deleted.\r\n\r\nPiece Mark B2 appears", 0), 0u);
  EXPECT_EQ(Marks(window->Job().MaterialList()), (std::vector<std::string>{"B1", "B2"}));
}

// Follows a cut from one job into another: the lines leave the list, stay on the clipboard across
// the change of job and go in as a block.
TEST_F(ListEditingTest, CutLinesMoveToAnotherJobAndKeepTheirOrder) {
  OpenJobWith(WLines({"B1", "B2", "B3", "B4", "B5"}));
  SelectRows({1, 3, 4});
  Key(Qt::Key_X, Qt::ControlModifier);
  EXPECT_EQ(Marks(window->Job().MaterialList()), (std::vector<std::string>{"B1", "B3"}));
  EXPECT_EQ(Marks(window->Job().ClipboardItems), (std::vector<std::string>{"B2", "B4", "B5"}));
  EXPECT_TRUE(window->Job().ClipboardHoldsCutItems);
  // The first cut row was 1, and B3 has moved up into it, so the selection follows the same rule
  // as after deleting.
  EXPECT_EQ(SelectedRows(), std::vector<int>{1});
  EXPECT_TRUE(ControlEnabled("btnPasteAtInsertionPoint"));
  ExpectListShowsTheJob();

  // A copy now would lose the cut lines: No keeps them.
  messages.Answer(MessageButton::No);
  Key(Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(
      messages.Texts().back().rfind("The clipboard currently contains one or more items that were cut", 0),
      0u);
  EXPECT_EQ(window->Job().ClipboardItemCount, 3);

  // Writing the job on the way out keeps the cut.
  OpenOtherJob("Canopy");
  ASSERT_EQ(window->ListModel()->rowCount(), 0);
  TMaterialList written;
  int count = 0;
  TMaterialLineCount counts{};
  // Reads slot 6 from disk, since the window now shows Canopy. B1 and B3 alone prove that the job
  // was written without the cut lines, while the clipboard still holds them.
  LoadJobMaterialFiles(root.Path(), kFolder, 6, written, count, counts);
  EXPECT_EQ(Marks(written), (std::vector<std::string>{"B1", "B3"}));

  ASSERT_TRUE(window->InsertNewPreInitializedMaterialItem(WLine("C1"), true));
  ASSERT_TRUE(window->InsertNewPreInitializedMaterialItem(WLine("C2"), true));
  // All at once above the first line: the block keeps its order and "above"
  // is checked again afterwards.
  Check("rbInsertAboveCurrentSelection");
  // Row 1 is C2, so the three lines have to land between C1 and C2.
  SelectRows({1});
  int offered = 0;
  // Stands in for the dialog: it is given the number of lines on the clipboard and returns true
  // for one at a time, false for all at once.
  window->ChoosePasteMethod = [&](int lines) {
    offered = lines;
    return false;
  };
  messages.Clear();
  Key(Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(offered, 3);
  EXPECT_EQ(Marks(window->Job().MaterialList()), (std::vector<std::string>{"C1", "B2", "B4", "B5", "C2"}));
  EXPECT_TRUE(window->findChild<QRadioButton*>("rbInsertAboveCurrentSelection")->isChecked());
  // The first paste ends the state of having been cut but leaves the items on the clipboard. That
  // is why they can be pasted again below, giving the same marks twice in one job.
  EXPECT_FALSE(window->Job().ClipboardHoldsCutItems);
  EXPECT_EQ(window->Job().ClipboardItemCount, 3);
  // The pasted block takes rows 1 to 3, and only its last line ends up selected.
  EXPECT_EQ(SelectedRows(), std::vector<int>{3});
  // C1 and C2 make two changes and the three pasted lines three more.
  EXPECT_EQ(window->Job().UnsavedChangeCount(), 5);
  // Pasting has to leave the window usable again; the same is expected after a refused paste.
  EXPECT_FALSE(window->MainFormGUIDisabled());
  ExpectListShowsTheJob();
  EXPECT_TRUE(messages.Texts().empty());

  // Pasted again at the end; nothing asks any more.
  Check("rbAddToEndOfList");
  Key(Qt::Key_Insert, Qt::ShiftModifier);
  EXPECT_EQ(Marks(window->Job().MaterialList()),
            (std::vector<std::string>{"C1", "B2", "B4", "B5", "C2", "B2", "B4", "B5"}));
  ExpectListShowsTheJob();
}

TEST_F(ListEditingTest, AllAtOnceRefusalsLeaveTheJobAlone) {
  OpenJobWith(WLines({"B1", "B2", "B3"}));
  SelectRows({0, 2});
  window->findChild<QPushButton*>("btnCopySelectedItemsToClipboard")->click();
  EXPECT_FALSE(window->Job().ClipboardHoldsCutItems);
  window->ChoosePasteMethod = [](int) { return false; };

  // The marks are given as B3, B1 while the message is expected to name B1, B3, so its order does
  // not come from the shipped marks.
  window->Job().Shipping.ShippedMarks = {ToFixedChars<kPieceMarkWidth>("B3"),
                                         ToFixedChars<kPieceMarkWidth>("B1")};
  window->Job().Shipping.ShippedMarkCount = 2;
  window->btnPasteAtInsertionPointClick();
  ASSERT_EQ(messages.Texts().size(), 1u);
  EXPECT_NE(messages.Texts()[0].find("following Piece Marks:\r\nB1, B3\r\n"), std::string::npos);

  window->Job().Shipping.ShippedMarkCount = 0;
  // W shapes up to one below their limit, after the three lines.
  window->Job().InsertLines(3, CopiesOf(34996, WLine("F")));
  window->btnPasteAtInsertionPointClick();
  EXPECT_EQ(messages.Texts().back(),
            "Pasting these clipboard items into the material list would cause the W Shapes to exceed the "
            "maximum of "
            "35000 lines per material type.");
  std::vector<int> fillers(34996);
  // The fillers were put in at index 3, so they occupy 3 to 34998, and removing exactly those
  // brings back the three original lines.
  std::iota(fillers.begin(), fillers.end(), 3);
  window->Job().RemoveLines(fillers);
  EXPECT_EQ(Marks(window->Job().MaterialList()), (std::vector<std::string>{"B1", "B2", "B3"}));
  // The bulk insert and removal do not count as changes, so 0 here means that neither refused
  // paste counted one.
  EXPECT_EQ(window->Job().UnsavedChangeCount(), 0);
  EXPECT_FALSE(window->MainFormGUIDisabled());
}

TEST_F(ListEditingTest, OneAtATimeEachLineThroughTheFormAndACancelledOneIsSkipped) {
  OpenJobWith(WLines({"B1", "B2", "B3"}));
  SelectRows({0, 1, 2});
  window->btnCopySelectedItemsToClipboardClick();
  window->ChoosePasteMethod = [](int) { return true; };
  ModalDriver driver;
  // One step for each clipboard line, in order: B1 is accepted, B2 is cancelled and B3 gets the
  // new mark B9.
  driver.Then("frmEnterEditMaterialItem", PressOk)
      .Then("frmEnterEditMaterialItem", PressCancel)
      .Then("frmEnterEditMaterialItem", [](QWidget* form) {
        Child<QLineEdit>(form, "edtPieceMark")->setText(QStringLiteral("B9"));
        PressOk(form);
      });
  Check("rbInsertAboveCurrentSelection");
  SelectRows({0});
  window->btnPasteAtInsertionPointClick();
  ASSERT_TRUE(WaitUntil([&] { return driver.Done(); }));
  // Both accepted lines stand above the old first row in clipboard order. The second goes after
  // the first although "above" is selected, and the cancelled line leaves no gap.
  EXPECT_EQ(Marks(window->Job().MaterialList()), (std::vector<std::string>{"B1", "B9", "B1", "B2", "B3"}));
  EXPECT_EQ(window->Job().PreviousEntryItem().PieceMark, "B9");
  EXPECT_TRUE(window->findChild<QRadioButton*>("rbInsertAboveCurrentSelection")->isChecked());
  ExpectListShowsTheJob();
}

TEST_F(ListEditingTest, ThePasteMethodDialogOffersByTheCount) {
  // The two counts sit on either side of the point where the preset choice changes: 15 lines
  // suggest one at a time, 16 suggest all at once.
  for (int lines : {15, 16}) {
    TfrmChoosePasteMethod dialog;
    dialog.NumClipboardItems = lines;
    // show() is used so the test keeps control and can press keys itself. The number of items is
    // set beforehand because the title, the instructions and the preset choice depend on it.
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(),
              QStringLiteral("Choose Paste Method for %1 Items on Clipboard").arg(lines));
    EXPECT_EQ(Child<QLabel>(&dialog, "lblInstructions")->text(),
              QStringLiteral(
                  "Please choose how the %1 items on the clipboard will be pasted into the material list:")
                  .arg(lines));
    // Esc does not close it; only Ok answers.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_TRUE(dialog.isVisible());
    Child<QPushButton>(&dialog, "btnOk")->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.PasteOneAtATimeWithReview, lines < 16);
  }
  // A click on a choice's text chooses it.
  TfrmChoosePasteMethod dialog;
  dialog.NumClipboardItems = 3;
  dialog.show();
  // Three items preset one at a time, so the false below can only come from the click on the
  // label.
  QTest::mouseClick(Child<QLabel>(&dialog, "lblPasteAllAtOnceWithoutReview"), Qt::LeftButton);
  Child<QPushButton>(&dialog, "btnOk")->click();
  EXPECT_FALSE(dialog.PasteOneAtATimeWithReview);
}

TEST_F(ListEditingTest, CopyByPieceMarkAsksUntilFoundOrCancelled) {
  OpenJobWith(WLines({"B1", "B12", "C4"}));
  // Blanks around the mark are trimmed; case counts; an empty answer asks again.
  messages.AnswerInput("b12").AnswerInput("   ").AnswerInput("  B12 ");
  Key(Qt::Key_F6);
  EXPECT_EQ(
      messages.Texts(),
      (std::vector<std::string>{
          "Piece Mark b12 does not exist in the material list.",
          "The item with Piece Mark B12 has been successfully copied to the clipboard.  It is now available "
          "for use with the Paste function."}));
  ASSERT_EQ(messages.InputsShown().size(), 3u);
  EXPECT_EQ(messages.InputsShown()[0].first.caption, "Copy to Clipboard by Piece Mark");
  EXPECT_EQ(messages.InputsShown()[0].first.prompt,
            "Please specify the Piece Mark of the item you wish to copy to the clipboard.");
  EXPECT_EQ(messages.InputsShown()[0].second, "");
  // The second prompt starts with the rejected answer filled in, so the user can correct it; the
  // first started empty.
  EXPECT_EQ(messages.InputsShown()[1].second, "b12");
  EXPECT_EQ(Marks(window->Job().ClipboardItems), std::vector<std::string>{"B12"});
  EXPECT_TRUE(ControlEnabled("btnPasteAtInsertionPoint"));

  messages.Clear();
  messages.CancelInput();
  window->btnCopyByPieceMarkToClipboardClick();
  EXPECT_TRUE(messages.Texts().empty());
  // Cancelling the prompt leaves the clipboard with what the previous copy put there.
  EXPECT_EQ(Marks(window->Job().ClipboardItems), std::vector<std::string>{"B12"});
}

TEST_F(ListEditingTest, KeysThatDoNotApplySayWhyAndNothingReachesTheDesktopClipboard) {
  OpenJobWith({});
  // A known text is placed on the desktop clipboard and compared at the end, after the copies
  // below, to show that the program keeps its own clipboard apart.
  QGuiApplication::clipboard()->setText(QStringLiteral("desktop text"));
  Key(Qt::Key_F5);
  Key(Qt::Key_F6);
  // Ctrl+V with an empty clipboard does nothing.
  Key(Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(
      messages.Texts(),
      (std::vector<std::string>{
          "Sorry...no item has been entered or edited in this session.  Thus, the Repeat Previous Entry "
          "function is not yet available.",
          "Sorry...the material list does not contain any items.  Thus, the Copy by Piece Mark to Clipboard "
          "function is not yet available."}));

  ASSERT_TRUE(window->InsertNewPreInitializedMaterialItem(WLine("B1"), true));
  ASSERT_TRUE(window->InsertNewPreInitializedMaterialItem(WLine("B2"), true));
  // Ctrl+C copies only with a selection; Ctrl+Shift+C does nothing.
  Selection()->clear();
  Key(Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(window->Job().ClipboardItemCount, 0);
  SelectRows({1});
  Key(Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(window->Job().ClipboardItemCount, 0);
  Key(Qt::Key_Insert, Qt::ControlModifier);
  EXPECT_EQ(Marks(window->Job().ClipboardItems), std::vector<std::string>{"B2"});
  // Ctrl+A selects every row and focuses the last.
  Selection()->clear();
  Key(Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(SelectedRows(), (std::vector<int>{0, 1}));
  EXPECT_EQ(Selection()->currentIndex().row(), 1);
  Key(Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(window->Job().ClipboardItemCount, 2);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("desktop text"));
  // Still the two messages from F5 and F6: the paste with nothing to paste, the copy without a
  // selection and Ctrl+Shift+C were silent.
  EXPECT_EQ(messages.Texts().size(), 2u);
}

// Repeat Previous Entry brings the last line up in the visible form; the
// test gives it a new mark.
TEST_F(ListEditingTest, AutoSaveAfterVisibleEntriesOnly) {
  // The clock is replaced before the job is opened, so the time of the last save is measured on it
  // as well. It stands still until Advance is called, which keeps the 900-second rule out of the
  // counting part of the test.
  ManualClock clock(TLocalDateTime{2026, 3, 9, 8, 0, 0, 0});
  ScopedClock scoped(clock);
  OpenJobWith(WLines({"B1"}));
  // F5 needs a previous entry, so a line has to be inserted automatically before the first call;
  // A1 does that below.
  const auto insertVisibly = [&](const char* mark) {
    ModalDriver driver;
    driver.Then("frmEnterEditMaterialItem", [mark](QWidget* form) {
      Child<QLineEdit>(form, "edtPieceMark")->setText(QString::fromLatin1(mark));
      PressOk(form);
    });
    Key(Qt::Key_F5);
    ASSERT_TRUE(WaitUntil([&] { return driver.Done(); }));
  };
  // Counts the lines in the files of slot 6, which is how the test tells a real save from a count
  // that was merely reset.
  const auto linesOnDisk = [&] {
    TMaterialList lines;
    int count = 0;
    TMaterialLineCount counts{};
    LoadJobMaterialFiles(root.Path(), kFolder, 6, lines, count, counts);
    return lines.size();
  };
  // Unsaved changes that leave the list as it was: lines entered and taken out.
  const auto makeUnsavedChanges = [&](int count) {
    window->Job().MarkJobSaved();
    const int end = static_cast<int>(window->Job().MaterialList().size());
    window->Job().EnterLines(end, CopiesOf(count, WLine("X")));
    std::vector<int> entered(static_cast<std::size_t>(count));
    std::iota(entered.begin(), entered.end(), end);
    window->Job().RemoveLines(entered);
  };
  // Automatic entries never save, however many.
  makeUnsavedChanges(60);
  ASSERT_TRUE(window->InsertNewPreInitializedMaterialItem(WLine("A1"), true));
  EXPECT_EQ(window->Job().UnsavedChangeCount(), 61);
  EXPECT_EQ(linesOnDisk(), 1u);

  // The 50th change through the visible form saves.
  makeUnsavedChanges(48);
  insertVisibly("B2");
  EXPECT_EQ(window->Job().UnsavedChangeCount(), 49);
  insertVisibly("B3");
  EXPECT_EQ(window->Job().UnsavedChangeCount(), 0);
  EXPECT_EQ(linesOnDisk(), 4u);

  // One change more than 900 seconds after the last save saves too.
  clock.Advance(900 * 1000);
  insertVisibly("B4");
  EXPECT_EQ(window->Job().UnsavedChangeCount(), 1);
  clock.Advance(1000);
  insertVisibly("B5");
  EXPECT_EQ(window->Job().UnsavedChangeCount(), 0);
  EXPECT_EQ(linesOnDisk(), 6u);
}

TEST_F(ListEditingTest, RedundantMainMembersGoUnlessTheirMarkWasShipped) {
  TMaterialList lines = WLines({"B1", "M1", "B2", "M2", "B3"});
  OpenJobWith(lines);
  window->Job().Shipping.ShippedMarks = {ToFixedChars<kPieceMarkWidth>("M2")};
  window->Job().Shipping.ShippedMarkCount = 1;
  // Rows 1 and 3 are M1 and M2. Only M2 was shipped, yet M1 stays as well, so the removal is all
  // or nothing.
  std::vector<int> marked = {1, 3};
  window->DeleteSDS2MainMembers(marked);
  // The single message is the refusal, so this command does not ask for confirmation as the Delete
  // key does.
  EXPECT_EQ(messages.Texts().size(), 1u);
  EXPECT_EQ(messages.Texts()[0].rfind("A problem occurred while trying to delete a Main Member", 0), 0u);
  EXPECT_EQ(window->Job().MaterialList().size(), 5u);

  window->Job().Shipping.ShippedMarkCount = 0;
  window->DeleteSDS2MainMembers(marked);
  EXPECT_EQ(Marks(window->Job().MaterialList()), (std::vector<std::string>{"B1", "B2", "B3"}));
  // The last remaining row, B3, is selected here, whereas deleting by key selects the row at the
  // first deleted index, which would be 1.
  EXPECT_EQ(SelectedRows(), std::vector<int>{2});
  EXPECT_EQ(window->Job().UnsavedChangeCount(), 2);
  ExpectListShowsTheJob();
}

// A paste all at once checks each line without the form; the form itself
// must come to the same answer for every kind of line, valid or not.
TEST(PastedLineChecks, AgreeWithTheHiddenEntryForm) {
  ScriptedUserMessages messages;
  // The form may ask questions about some of these lines, and nobody is there to answer them.
  messages.AnswerAllWithDefault();
  // The lines are run under both dimension systems, with the metric flag set to match, as the two
  // paths could differ in just one of them.
  for (const char dimension : {'E', 'M'}) {
    OpenJob job;
    job.Settings.dimensionSystem = dimension;
    job.Settings.metric = dimension == 'M';
    // Material types are numbered from 1, so the loop includes kMaterialTypeCount itself and
    // leaves index 0 alone.
    for (int type = 1; type <= kMaterialTypeCount; ++type) job.Settings.priceUnits[type] = puCWT;
    job.Shipping.ShippedMarks = {ToFixedChars<kPieceMarkWidth>("S1")};
    job.Shipping.ShippedMarkCount = 1;
    // Starts from WLine, so quantity, length and grade stay the same and the lines differ only in
    // type, dimensions and mark.
    auto line = [](int type, int desc1, int desc2, int desc3, const std::string& mark) {
      TMaterialItem item = WLine(mark);
      item.MaterialType = type;
      item.Desc1 = desc1;
      item.Desc2 = desc2;
      item.Desc3 = desc3;
      return item;
    };
    TMaterialItem misc = line(kTypeMiscItem, 0, 0, 0, "m1");
    misc.Remarks = "ANCHOR BOLT ASSY        12.5";
    // In the lines below that set it, Camber carries a price unit such as puEach.
    misc.Camber = puEach;
    TMaterialItem member = line(kTypeMainMember, 0, 0, 0, "C1");
    member.Remarks = "Column C1";
    member.Camber = puEach;
    // The one line with prices of its own, so that the comparison of finished items also covers
    // the price fields.
    TMaterialItem priced = line(kTypePlate, 8, 64, 0, "p2");
    priced.WholePrice = 12;
    priced.DecimalPrice = 5;
    priced.WholeShop = 3;
    priced.Camber = 2;
    // Valid and invalid lines are mixed on purpose: the check also has to give the form's error
    // code for a bad shape, swapped legs, a shipped mark or a missing one.
    const TMaterialItem lines[] = {
        WLine("B1"),
        line(kTypeW, 1400, 225, 0, "B2"),  // no such W shape
        line(kTypeC, 1200, 207, 0, "c1"),
        priced,
        line(kTypeBar, 64, 8, 0, "b1"),
        line(kTypeAngle, 64, 48, 6, "a1"),
        line(kTypeAngle, 48, 64, 6, "a2"),  // legs the wrong way round
        line(kTypeTube, 64, 32, 4, "t1"),
        line(kTypeRoundHSS, 400, 237, 0, "r1"),
        line(kTypePipe, 400, 2, 0, "pp1"),
        line(kTypePipe, 400, 40, 0, "pp2"),
        line(kTypeRebar, 5, 0, 0, "rb1"),
        line(kTypeBolt, 12, 0, 0, "bt1"),
        line(kTypeBarGrating, 20, 3, 12, "g1"),
        misc,
        member,
        line(kTypeW, 1400, 220, 0, "S1"),  // a shipped mark entered again
        line(kTypeW, 1400, 220, 0, ""),    // no mark
    };
    // One form serves the whole table, so the mode and the item are set again before each run.
    TfrmEnterEditMaterialItem form(job);
    for (const TMaterialItem& item : lines) {
      const TMaterialEntryResult checked = CheckLineAsEntered(job, TEnterEditImportMode::AddNewItem, item);
      form.UsageMode = TEnterEditImportMode::AddNewItem;
      form.MaterialItem = item;
      bool finished = false;
      form.StartAutomaticRun([&finished] { finished = true; });
      // Compared before looking at finished, so rejected lines are held to the same error code as
      // accepted ones.
      EXPECT_EQ(form.ItemErrorCode, checked.ErrorCode) << dimension << " " << item.PieceMark;
      // When the callback has not run, the form did not accept the line. It is cancelled so that
      // the next item starts afresh, and there is no finished item to compare.
      if (!finished) {
        form.btnCancelClick();
        continue;
      }
      EXPECT_EQ(checked.ErrorCode, 0);
      // An equal error code is not enough for an accepted line: whatever the form fills in or
      // changes in the item, the check without the form has to produce too.
      EXPECT_EQ(form.MaterialItem, checked.Item) << dimension << " " << item.PieceMark;
    }
  }
}

}  // namespace
}  // namespace kv::test
