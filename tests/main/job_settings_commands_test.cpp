// The main window's commands for the open job's default grades and default
// sequence, and the job-wide conversions run from its Material List menu:
// what the dialogs store, what the user is told, which item files are
// rewritten (the others keep their bytes and their inode) and which rows are
// selected afterwards.
#include <sys/stat.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QItemSelectionModel>
#include <QTableView>
#include <QTableWidget>

#include "files/file_folder_ops.h"
#include "main/default_sequence_form.h"
#include "main/main_window_fixture.h"
#include "main/material_list_model.h"
#include "platform/posix_io.h"
#include "store/default_grades.h"
#include "store/job_paths.h"
#include "store/material_types.h"
#include "support/job_folder_last_look_watch.h"
#include "support/members_link_at_every_call.h"

namespace kv::test {
namespace {

// Drives the main window's job-wide commands through their dialogs and compares the open job in
// memory, the files on disk and the rows of the list. The fixture lays a job down, starts the
// window on it and offers helpers that select rows, take a file's identity and load the lines
// afresh. A test queues its message answers and dialog steps first, because a command runs its
// dialog to the end before it returns. One test stands apart: it builds the sequence dialog
// without a main window and has the folders changed under it.
constexpr int kFolder = 1;
// The slot appears as four digits in file names, so the rename fault further down, which looks for
// Types_0006, has to change with this number.
constexpr int kSlot = 6;
// Lengths and plate, bar and tube sizes are held in sixteenths of an inch, so 240 * kInch is 3840,
// or 20 feet.
constexpr int kInch = 16;

// Fills the same quantity, grade A36 and sequence into each line, so that tests differ only in
// type, size, length and mark. Sizes go in as stored, not as typed: a 1/2 x 4 plate is 8 and 64.
TMaterialItem Line(int type, int desc1, int desc2, int length, const std::string& mark) {
  TMaterialItem line;
  line.MaterialType = type;
  line.PieceMark = mark;
  line.Quantity = 2;
  line.Desc1 = desc1;
  line.Desc2 = desc2;
  line.ItemLength = length;
  line.GradePrefix = 'A';
  line.Grade = 36;
  line.Sequence = "S001";
  return line;
}

// The wall goes into Desc3. It is either sixteenths, where 4 means 1/4 inch, or a gauge code, such
// as the 225 used below for 16 gauge.
TMaterialItem Tube(int type, int side1, int side2, int wall, const std::string& mark) {
  TMaterialItem line = Line(type, side1, side2, 240 * kInch, mark);
  line.Desc3 = wall;
  line.GradePrefix = 'A';
  line.Grade = 500;
  return line;
}

// The identity and bytes of a file: a file that was rewritten (under a
// staging name and renamed over the old one) has a new inode.
struct FileState {
  bool exists = false;
  ino_t inode = 0;
  std::string bytes;
  // Equal states mean that the file was not replaced, even by one with the same bytes. Two missing
  // files also compare equal.
  bool operator==(const FileState&) const = default;
};

// The open job and the window are shared by all helpers, so OpenJobWith has to come before any of
// the others. SelectedRows and SelectRows work on list rows, which match the order of the lines
// the job was created with.
class JobSettingsCommandsTest : public MainWindowTest {
 protected:
  // The job and the settings must be on disk before Start, and the driver's steps queued before
  // it, as the title screen and the open dialog come up during the start. The row count then
  // proves that the job really loaded. The dimension is 'E' for English units or 'M' for metric.
  void OpenJobWith(const TMaterialList& lines, char dimension = 'E') {
    CreateFixtureJob(root.Path(), kFolder, kSlot, "Bridge 6", dimension, lines);
    SeedQuietSettings();
    ModalDriver driver;
    driver.Then("TitleScreen", CloseTitleScreen)
        .Then(
            "OpenJobForm", [](QWidget* w) { TypeJobAndOpen(w, QStringLiteral("Bridge 6")); }, ListsReady);
    Start(driver, LauncherEnvironment());
    ASSERT_EQ(window->ListModel()->rowCount(), static_cast<int>(lines.size()));
  }

  // Drops the job from memory and loads it again, so whatever survives came from its files. The
  // title screen belongs to the start of the program and gets no step here.
  void ReopenJob() {
    window->CloseCurrentJobClick();
    ModalDriver driver;
    driver.Then(
        "OpenJobForm", [](QWidget* w) { TypeJobAndOpen(w, QStringLiteral("Bridge 6")); }, ListsReady);
    window->OpenJobClick();
    ASSERT_TRUE(driver.Done());
  }

  std::string ItemFile(int type) const { return GetMaterialFilePath(type, root.Path(), kFolder, kSlot); }

  // A file that is not there gives the default state with exists false, and does not fail the
  // test, since some tests expect a type's file to appear later.
  FileState StateOf(int type) const {
    FileState state;
    // The word struct is needed because stat also names the function called on the next line.
    struct stat info {};
    if (stat(ItemFile(type).c_str(), &info) != 0) return state;
    state.exists = true;
    state.inode = info.st_ino;
    state.bytes = ReadFileBytes(ItemFile(type));
    return state;
  }

  void SelectRows(const std::vector<int>& rows) {
    QItemSelectionModel* selection = window->ListView()->selectionModel();
    selection->clearSelection();
    for (int row : rows) {
      // Selecting column 0 alone would not do: Rows widens it to the whole row, and selectedRows()
      // reports a row only when all its columns are selected.
      selection->select(window->ListModel()->index(row, 0),
                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
  }

  std::vector<int> SelectedRows() const {
    std::vector<int> rows;
    for (const QModelIndex& index : window->ListView()->selectionModel()->selectedRows())
      rows.push_back(index.row());
    // Qt promises no order for the selected rows; sorting lets tests compare against a plain
    // ascending list.
    std::sort(rows.begin(), rows.end());
    return rows;
  }

  // Goes past the open job and reads the item files, so a change that was made in memory but never
  // saved does not show up. The two counts are required by the loader and are dropped.
  TMaterialList LinesOnDisk() const {
    TMaterialList lines;
    int count = 0;
    TMaterialLineCount counts{};
    LoadJobMaterialFiles(root.Path(), kFolder, kSlot, lines, count, counts);
    return lines;
  }

  // Sets a row of the grades grid as a user would type it.
  static void SetGradeRow(QWidget* form, int type, const QString& text) {
    // Types count from 1 and grid rows from 0; column 1 holds the grade.
    Child<QTableWidget>(form, "ValueListEditor1")->item(type - 1, 1)->setText(text);
  }
};

// Goes through the dialog twice. Yes to the question writes the grades to the job's file and the
// system's, while No leaves the system's file byte for byte as it was.
TEST_F(JobSettingsCommandsTest, GradesTypedOrLoadedAreStoredForTheJobAndOnYesForAllJobs) {
  ScriptedUserMessages messages;
  OpenJobWith({Line(kTypeW, 1400, 225, 3840, "B1")});
  const std::string jobGrades = GetJobGradesPath(root.Path(), kFolder, kSlot);
  const std::string systemGrades = GetDefaultGradesPath(root.Path());
  ASSERT_FALSE(FileExists(jobGrades).Present());

  // "a36" over the stored A36 is a change; it is stored as A36, here for
  // every job too.
  ASSERT_EQ(Job().Settings.defaultGradePrefixes[kTypeW], 'A');
  ASSERT_EQ(Job().Settings.defaultGrades[kTypeW], 36);
  messages.Answer(MessageButton::Yes);
  {
    ModalDriver driver;
    driver.Then("frmSetDefaultGrades", [](QWidget* w) {
      EXPECT_EQ(Child<QTableWidget>(w, "ValueListEditor1")->item(0, 1)->text(), QStringLiteral("A36"));
      SetGradeRow(w, kTypeW, QStringLiteral("a36"));
      SetGradeRow(w, kTypeAngle, QStringLiteral("A572-50"));
      Child<QPushButton>(w, "btbtnOk")->click();
    });
    window->btnDefineGradesClick();
  }
  ASSERT_EQ(messages.Texts().size(), 1u);
  // A find from the end limited to position 0 matches only at the start, so the rest of the
  // message is left open.
  EXPECT_EQ(messages.Texts()[0].rfind("One or more default grades have been changed.", 0), 0u);
  EXPECT_EQ(Job().Settings.defaultGrades[kTypeAngle], 572);
  EXPECT_EQ(Job().Settings.defaultGradeSuffixes[kTypeAngle], "-50");
  for (bool systemWide : {false, true}) {
    // Declared inside the loop so that values read from the job's file cannot stand in for a
    // system file that was not read.
    TDefaultGradePrefixList prefixes{};
    TDefaultGradeList grades{};
    TDefaultGradeSuffixList suffixes{};
    bool found = false;
    ReadDefaultGradesFile(root.Path(), kFolder, kSlot, systemWide, found, prefixes, grades, suffixes);
    ASSERT_TRUE(found) << systemWide;
    EXPECT_EQ(prefixes[kTypeW], 'A');
    EXPECT_EQ(grades[kTypeW], 36);
    EXPECT_EQ(grades[kTypeAngle], 572);
  }

  // Canadian defaults and No: only the job's file changes; 44W is stored as
  // no prefix, grade 44, suffix W.
  const std::string systemBefore = ReadFileBytes(systemGrades);
  // Removes the text of the first round before the second one queues its own answer.
  messages.Clear();
  messages.Answer(MessageButton::No);
  {
    ModalDriver driver;
    driver.Then("frmSetDefaultGrades", [](QWidget* w) {
      Child<QPushButton>(w, "btnLoadCanadianDefaults")->click();
      EXPECT_EQ(Child<QTableWidget>(w, "ValueListEditor1")->item(kTypeRebar - 1, 1)->text(),
                QStringLiteral("G60"));
      EXPECT_EQ(Child<QTableWidget>(w, "ValueListEditor1")->item(kTypeMiscItem - 1, 1)->text(), QString());
      Child<QPushButton>(w, "btbtnOk")->click();
    });
    window->btnDefineGradesClick();
  }
  EXPECT_EQ(ReadFileBytes(systemGrades), systemBefore);
  EXPECT_EQ(Job().Settings.defaultGradePrefixes[kTypeW], ' ');
  EXPECT_EQ(Job().Settings.defaultGrades[kTypeW], 44);
  EXPECT_EQ(Job().Settings.defaultGradeSuffixes[kTypeW], "W");
  // The blank Misc Item row seen in the dialog is stored as grade 0.
  EXPECT_EQ(Job().Settings.defaultGrades[kTypeMiscItem], 0);
  TDefaultGradePrefixList prefixes{};
  TDefaultGradeList grades{};
  TDefaultGradeSuffixList suffixes{};
  // Loaded from disk into empty lists, which shows that the grades were written and not just set
  // in the open job.
  LoadDefaultGrades(root.Path(), kFolder, kSlot, prefixes, grades, suffixes);
  EXPECT_EQ(grades[kTypeW], 44);
  EXPECT_EQ(suffixes[kTypeW], "W");
  EXPECT_EQ(grades[kTypeRebar], 60);
}

// OK with a bad row reports it and keeps the dialog open. Cancel then asks a second question
// because rows were changed, and the Yes to it throws the edits away.
TEST_F(JobSettingsCommandsTest, AnInvalidGradeNamesTheFirstBadRowAndStoresNothing) {
  ScriptedUserMessages messages;
  OpenJobWith({Line(kTypeW, 1400, 225, 3840, "B1")});
  const std::string jobGrades = GetJobGradesPath(root.Path(), kFolder, kSlot);
  const TDefaultGradeList gradesBefore = Job().Settings.defaultGrades;
  // Blank is allowed for Misc Items only; the W row is reported, the later
  // bad pipe row is not.
  messages.Answer(MessageButton::Ok).Answer(MessageButton::Yes);
  // The two answers queued above are used in order: Ok closes the error, Yes confirms the loss of
  // the changes.
  ModalDriver driver;
  driver.Then("frmSetDefaultGrades", [](QWidget* w) {
    SetGradeRow(w, kTypeMiscItem, QString());
    SetGradeRow(w, kTypeW, QString());
    SetGradeRow(w, kTypePipe, QStringLiteral("A53 B"));
    Child<QPushButton>(w, "btbtnOk")->click();
    EXPECT_TRUE(w->isVisible());
    Child<QPushButton>(w, "btbtnCancel")->click();
  });
  window->btnDefineGradesClick();
  ASSERT_EQ(messages.Texts().size(), 2u);
  EXPECT_EQ(messages.Shown()[0].kind, MessageKind::Error);
  // The double space after "of" is the blank grade itself, inserted between two spaces.
  EXPECT_EQ(messages.Texts()[0],
            "The grade of  that you have specified for " + MaterialTypeName(kTypeW, true, true, false) +
                " is invalid." + DoubleLineBreak +
                "Grades must be whole numbers, and they can have an optional prefix as long as "
                "that prefix is a letter A..Z.  Suffixes are not permitted.  Some examples of "
                "valid grades are A36, A325, A992, 304 and 6061.");
  EXPECT_EQ(messages.Texts()[1].rfind(
                "Changes have been made to the grades.  If you cancel now, the changes will be "
                "lost.",
                0),
            0u);
  EXPECT_FALSE(FileExists(jobGrades).Present());
  EXPECT_EQ(Job().Settings.defaultGrades, gradesBefore);
}

// Sequences are trimmed, put in capitals and padded to four characters, so "ab" becomes "AB  " and
// " x " becomes "X   ".
TEST_F(JobSettingsCommandsTest, APersistentSequenceOutlivesReopeningTheJobATemporaryOneDoesNot) {
  ScriptedUserMessages messages;
  OpenJobWith({Line(kTypeW, 1400, 225, 3840, "B1")});
  const std::string sequenceFile = GetDefaultSequencePath(root.Path(), kFolder, kSlot);
  auto setSequence = [this](const QString& typed, bool temporary) {
    ModalDriver driver;
    driver.Then("frmSetDefaultSequence", [typed, temporary](QWidget* w) {
      // Checked on each call, also after a temporary sequence was used: the dialog opens set to
      // persistent, so temporary must be picked anew.
      EXPECT_TRUE(Child<QRadioButton>(w, "rbPersistentSequence")->isChecked());
      Child<QLineEdit>(w, "edtDefaultSequence")->setText(typed);
      if (temporary) Child<QRadioButton>(w, "rbTemporarySequence")->setChecked(true);
      Child<QPushButton>(w, "btnOk")->click();
    });
    window->btnSetSequenceClick();
  };

  setSequence(QStringLiteral("ab"), false);
  EXPECT_EQ(FixedCharsToString(Job().Settings.defaultSequence), "AB  ");
  ReopenJob();
  EXPECT_EQ(FixedCharsToString(Job().Settings.defaultSequence), "AB  ");

  // Temporary: in force until the job closes, blank after reopening, though
  // a persistent one was stored before.
  setSequence(QStringLiteral(" x "), true);
  EXPECT_EQ(FixedCharsToString(Job().Settings.defaultSequence), "X   ");
  // Choosing temporary deletes the stored file. Were it left, the old "AB" would come back when
  // the job is reopened.
  EXPECT_FALSE(FileExists(sequenceFile).Present());
  ReopenJob();
  EXPECT_EQ(FixedCharsToString(Job().Settings.defaultSequence), "    ");

  // Cancel keeps what was there.
  setSequence(QStringLiteral("Q1"), false);
  ModalDriver driver;
  driver.Then("frmSetDefaultSequence", [](QWidget* w) {
    // The edit shows the sequence without the padding it has in the settings.
    EXPECT_EQ(Child<QLineEdit>(w, "edtDefaultSequence")->text(), QStringLiteral("Q1"));
    Child<QLineEdit>(w, "edtDefaultSequence")->setText(QStringLiteral("ZZ"));
    Child<QPushButton>(w, "btnCancel")->click();
  });
  window->SetDefaultSequenceClick();
  EXPECT_EQ(FixedCharsToString(Job().Settings.defaultSequence), "Q1  ");
  EXPECT_TRUE(messages.Texts().empty());
}

// A temporary sequence removes the job's sequence file while another member
// of the group renames the job's folder (or Data) away and puts a link to a
// tree of theirs at its name, just before any one call: their sequence file
// is never deleted, and the dialog says the job's folder is no longer the
// one opened unless the member acted once the delete's last look began.
TEST(TemporarySequenceOfMembers, NothingAMembersLinkLeadsToIsDeletedAndTheDialogSaysSo) {
  // Folder 12 gives the name Data_0012, which both the link place below and the expected message
  // spell out.
  constexpr int kSequenceFolder = 12;
  constexpr int kSequenceJob = 2;
  for (const char* linkAt : {"Data/Data_0012", "Data"}) {
    SCOPED_TRACE(std::string("a link at ") + linkAt);
    // Watch and sweep are made anew for each link place, so nothing noted for the first carries
    // over to the second.
    test::JobFolderLastLookWatch lastLook;
    test::MembersLinkSweep sweep;
    // Builds two trees of the same shape, ours with S1 and theirs with T1 in the sequence file.
    // Since the same path exists in both, a delete that followed the link would find a file to
    // remove.
    sweep.lay = [](const std::string& root, const std::string& theirs) {
      for (const std::string& at : {root, theirs}) {
        std::filesystem::create_directories(GetFolderDirectory(at, kSequenceFolder));
        WriteFileBytes(GetDefaultSequencePath(at, kSequenceFolder, kSequenceJob),
                       at == root ? "S1\r\n" : "T1\r\n");
      }
    };
    sweep.linkAt = linkAt;
    lastLook.Watch(sweep, [](const std::string& root) {
      ScriptedUserMessages messages;
      // Whether a message appears depends on the call at which the link is placed, so no fixed
      // number of answers can be queued.
      messages.AnswerAllWithDefault();
      TfrmSetDefaultSequence form(root, kSequenceFolder, kSequenceJob);
      Child<QLineEdit>(&form, "edtDefaultSequence")->setText(QStringLiteral("X"));
      Child<QRadioButton>(&form, "rbTemporarySequence")->setChecked(true);
      Child<QPushButton>(&form, "btnOk")->click();
      // What the dialog told, as what the run raised.
      if (!messages.Texts().empty()) throw KvError(messages.Texts().front());
    });
    // The run without a link is the control: it must say nothing and really delete the file, or
    // the other runs would prove little.
    sweep.undisturbed = [](const std::string& root, const std::string& message) {
      EXPECT_EQ(message, "");
      EXPECT_FALSE(std::filesystem::exists(GetDefaultSequencePath(root, kSequenceFolder, kSequenceJob)));
    };
    sweep.check = [&](const std::string& place, const std::string& message) {
      // Silence is accepted only when the link came during the last look; at any earlier call the
      // message has to name the folder.
      if (message.empty() && lastLook.LinkedDuringLastLook()) return;
      EXPECT_NE(message.find("The job's folder " + place + "/Shop/Data/Data_0012"), std::string::npos)
          << message;
    };
    test::AtEveryCallPutAMembersLink(sweep);
  }
}

// Of the three plates only p1 is converted: p3 has a camber and p4 is no stocked bar size. The
// files of the W and the tube must keep their inode, while the plate file is rewritten and a bar
// file appears.
TEST_F(JobSettingsCommandsTest, PlatesBecomeBarsRewritingOnlyPlatesAndBarsAndTheSelectionComesBack) {
  ScriptedUserMessages messages;
  // A 1/2 x 4 plate is within the width threshold, so the camber is the one thing that holds it
  // back.
  TMaterialItem cambered = Line(kTypePlate, 8, 64, 240, "p3");
  cambered.Camber = 3;
  const TMaterialList lines = {
      Line(kTypeW, 1400, 225, 3840, "B1"),
      Line(kTypePlate, 6, 65, 6 * kInch, "p1"),  // 3/8 x 4 1/16 x 6 in: a bar 3/8 x 6 once swapped
      Tube(kTypeTube, 64, 64, 4, "t1"),
      cambered,
      Line(kTypePlate, 8, 170, 240 * kInch, "p4"),  // 1/2 x 10 5/8 x 20 ft: no stocked bar
  };
  OpenJobWith(lines);
  const FileState wBefore = StateOf(kTypeW);
  const FileState tubeBefore = StateOf(kTypeTube);
  const FileState plateBefore = StateOf(kTypePlate);
  ASSERT_FALSE(StateOf(kTypeBar).exists);
  // Neither row is a plate, so the selection alone would give nothing to convert. The dialog step
  // therefore widens the scope to all items.
  SelectRows({0, 2});

  ModalDriver driver;
  driver.Then("frmPlateAndBarConversionGUI", [](QWidget* w) {
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Convert Plates to Bars"));
    EXPECT_EQ(Child<QComboBox>(w, "cbThresholdWidth")->currentText(), QStringLiteral("12"));
    EXPECT_EQ(Child<QComboBox>(w, "cbThresholdWidth")->count(), 384);
    // Two rows selected: the scope starts limited to them.
    EXPECT_TRUE(Child<QRadioButton>(w, "rbLimitScopeToJustSelectedItems")->isChecked());
    Child<QRadioButton>(w, "rbBroadenScopeToAllItems")->setChecked(true);
    Child<QPushButton>(w, "btnConvert")->click();
  });
  window->ConvertPlatesToBarsAndViceVersa(true);
  ASSERT_TRUE(driver.Done());

  ASSERT_EQ(messages.Texts().size(), 1u);
  EXPECT_EQ(
      messages.Texts()[0],
      "One Plate was converted to a Bar, as it was found in the material list to meet the condition of "
      "having "
      "the Width field less than or equal to the specified threshold of 12\".  The Plate-to-Bar conversion "
      "was "
      "further constrained by the condition that only commonly-available Bar sizes were to be generated." +
          DoubleLineBreak +
          "One Plate was left as a Plate because it has a camber, which a Bar cannot hold.");
  // For p1 the old length and width trade places: 6 inches becomes the bar's width, 96 sixteenths,
  // and 4 1/16 becomes its length, 65. A bar also holds its width before its thickness, so the 6
  // sixteenths move from Desc1 to Desc2.
  TMaterialList expected = lines;
  expected[1].MaterialType = kTypeBar;
  expected[1].Desc1 = 6 * kInch;
  expected[1].Desc2 = 6;
  expected[1].ItemLength = 65;
  EXPECT_EQ(LinesOnDisk(), expected);
  EXPECT_EQ(Job().MaterialList(), expected);
  EXPECT_EQ(Job().MaterialLines()[kTypeBar], 1);
  EXPECT_EQ(Job().MaterialLines()[kTypePlate], 2);
  // The conversion saves its own result, so nothing is left unsaved.
  EXPECT_EQ(Job().UnsavedChangeCount(), 0);
  EXPECT_EQ(StateOf(kTypeW), wBefore);
  EXPECT_EQ(StateOf(kTypeTube), tubeBefore);
  EXPECT_NE(StateOf(kTypePlate), plateBefore);
  EXPECT_TRUE(StateOf(kTypeBar).exists);
  EXPECT_EQ(SelectedRows(), (std::vector<int>{0, 2}));
  EXPECT_FALSE(window->MainFormGUIDisabled());
}

// When the save fails, the lines, the counts per type, the list and the disk must all show the
// state before the conversion, and the window must be usable again.
TEST_F(JobSettingsCommandsTest, AConversionWhoseSaveFailsPutsTheLinesBack) {
  ScriptedUserMessages messages;
  const TMaterialList lines = {Line(kTypePlate, 8, 64, 240, "p1"), Line(kTypeW, 1400, 225, 3840, "B1")};
  OpenJobWith(lines);
  {
    posix::FaultInjector faults;
    // Renames that touch this name fail with ENOSPC, the error for a full disk. The injector lives
    // only in this block, so the checks afterwards run without faults.
    faults.Fail(posix::Call::Rename, ENOSPC, 1000, 0, "/.Types_0006.Sav");
    ModalDriver driver;
    driver.Then("frmPlateAndBarConversionGUI",
                [](QWidget* w) { Child<QPushButton>(w, "btnConvert")->click(); });
    window->ConvertPlatesToBarsAndViceVersa(true);
  }
  // The save's own failure is told; no word of a conversion.
  ASSERT_EQ(messages.Texts().size(), 1u);
  EXPECT_EQ(messages.Shown()[0].kind, MessageKind::Error);
  EXPECT_EQ(Job().MaterialList(), lines);
  EXPECT_EQ(Job().MaterialLines()[kTypePlate], 1);
  EXPECT_EQ(Job().MaterialLines()[kTypeBar], 0);
  EXPECT_EQ(window->ListModel()->rowCount(), 2);
  EXPECT_EQ(LinesOnDisk(), lines);
  EXPECT_FALSE(window->MainFormGUIDisabled());
}

// Pending edits are saved before the dialog is shown, so Cancel stops the conversion but not that
// save: quantity 77 is on disk although nothing was converted.
TEST_F(JobSettingsCommandsTest, CancellingAConversionSavesEarlierChangesAndSaysNothing) {
  ScriptedUserMessages messages;
  OpenJobWith({Line(kTypeBar, 256, 8, 480, "b1"), Line(kTypeW, 1400, 225, 3840, "B1")});
  TMaterialItem changed = Job().MaterialList()[1];
  changed.Quantity = 77;
  Job().ReplaceLine(1, changed);
  // Marks the edit as unsaved; the count returning to 0 below is the sign that the command saved
  // it.
  Job().MarkJobUnsaved();
  ModalDriver driver;
  driver.Then("frmPlateAndBarConversionGUI", [](QWidget* w) {
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Convert Bars to Plates"));
    // One sixteenth above the 12 that the opposite direction starts with.
    EXPECT_EQ(Child<QComboBox>(w, "cbThresholdWidth")->currentText(), QStringLiteral("12 1/16"));
    EXPECT_FALSE(Child<QGroupBox>(w, "grpbxBarValidity")->isVisible());
    Child<QPushButton>(w, "btnCancel")->click();
  });
  window->ConvertPlatesToBarsAndViceVersa(false);
  EXPECT_TRUE(messages.Texts().empty());
  EXPECT_EQ(Job().UnsavedChangeCount(), 0);
  EXPECT_EQ(LinesOnDisk()[1].Quantity, 77);
  EXPECT_EQ(LinesOnDisk()[0].MaterialType, kTypeBar);
  EXPECT_FALSE(window->MainFormGUIDisabled());
}

// Only t1 changes: t2 has no HSS size, the plate is no tube, and t3 has the same size as t1 but
// lies outside the selection. The way back has no size check and restores the original list.
TEST_F(JobSettingsCommandsTest, TSBecomesHSSWithinTheSelectionOnlyForListedSizes) {
  ScriptedUserMessages messages;
  TMaterialItem roundTube = Tube(kTypeRoundTube, 100, 10, 0, "r1");
  roundTube.Desc3 = 0;
  const TMaterialList lines = {
      Tube(kTypeTube, 64, 64, 4, "t1"),                                      // a listed HSS size
      Tube(kTypeTube, kInch, kInch / 2, 225, "t2"),                          // 1 x 1/2 x 16 ga.: no HSS
      Line(kTypePlate, 8, 64, 240, "p1"), Tube(kTypeTube, 64, 64, 4, "t3"),  // listed, but not selected
  };
  OpenJobWith(lines);
  const FileState plateBefore = StateOf(kTypePlate);
  // Three rows are selected, so the dialog starts limited to the selection; with the single row
  // selected later it starts on all items.
  SelectRows({0, 1, 2});
  ModalDriver driver;
  driver.Then("frmTSAndHSSConversionGUI", [](QWidget* w) {
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Convert TS to HSS"));
    EXPECT_TRUE(Child<QRadioButton>(w, "rbLimitScopeToJustSelectedItems")->isChecked());
    EXPECT_TRUE(Child<QCheckBox>(w, "cbCheckHSSForValidSizes")->isChecked());
    Child<QPushButton>(w, "btnConvert")->click();
  });
  window->ConvertTSToHSSAndViceVersa(true);
  ASSERT_EQ(messages.Texts().size(), 1u);
  EXPECT_EQ(messages.Texts()[0], "One TS item was converted to HSS within the current item selection.");
  const TMaterialList onDisk = LinesOnDisk();
  ASSERT_EQ(onDisk.size(), 4u);
  EXPECT_EQ(onDisk[0].MaterialType, kTypeRectHSS);
  EXPECT_EQ(onDisk[1].MaterialType, kTypeTube);
  EXPECT_EQ(onDisk[3].MaterialType, kTypeTube);
  // The plate was in the selection, yet its file is not rewritten, because no line of that type
  // changed.
  EXPECT_EQ(StateOf(kTypePlate), plateBefore);
  EXPECT_EQ(SelectedRows(), (std::vector<int>{0, 1, 2}));

  // And back, whatever the size, over the whole list.
  messages.Clear();
  // Row 3 is a TS item, not the HSS one, so the conversion of row 0 shows that the whole list was
  // covered.
  SelectRows({3});
  ModalDriver back;
  back.Then("frmTSAndHSSConversionGUI", [](QWidget* w) {
    EXPECT_FALSE(Child<QGroupBox>(w, "grpbxHSSValidity")->isVisible());
    EXPECT_TRUE(Child<QRadioButton>(w, "rbBroadenScopeToAllItems")->isChecked());
    Child<QPushButton>(w, "btnConvert")->click();
  });
  window->ConvertTSToHSSAndViceVersa(false);
  ASSERT_EQ(messages.Texts().size(), 1u);
  EXPECT_EQ(messages.Texts()[0],
            "One HSS item was converted to TS in the material list." + DoubleLineBreak +
                "Bear in mind that Round HSS items are in no way affected by this function.  "
                "Only Square/Rectangular HSS items can be converted to TS.");
  EXPECT_EQ(LinesOnDisk(), lines);
  EXPECT_EQ(SelectedRows(), (std::vector<int>{3}));
}

// A refusal must come before the save that the conversion commands make ahead of their dialog.
// Each case therefore leaves an edit pending and checks that it is still pending and not on disk.
TEST_F(JobSettingsCommandsTest, StandardizingIsRefusedForMetricJobsAndJobsWithoutTheTypeBeforeAnySave) {
  struct Case {
    char dimension;
    // Picks the command: true runs the one for bars, false the one for plates. The job has a bar
    // but no plate, so the bar case can be refused only for its metric format.
    bool bars;
    const char* text;
  } cases[] = {
      {'M', true,
       "This job is in a metric format.  Bar descriptions cannot be standardized for metric jobs.  This is "
       "because "
       "metric jobs use English/Imperial Bar thicknesses but have metric widths.  This dimension system "
       "incompatibility renders the function useless."},
      {'E', false,
       "Plate descriptions cannot be standardized since this job does not yet contain any Plates. "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The window of the previous case still has its job open, so it is closed and destroyed before
    // that job's folder is removed.
    if (window) {
      window->close();
      window.reset();
    }
    std::filesystem::remove_all(GetFolderDirectory(root.Path(), kFolder));
    WriteSystemFolder(root.Path());
    ScriptedUserMessages messages;
    OpenJobWith({Line(kTypeBar, 64, 8, 480, "b1"), Line(kTypeW, 1400, 225, 3840, "B1")}, c.dimension);
    TMaterialItem changed = Job().MaterialList()[1];
    changed.Quantity = 77;
    Job().ReplaceLine(1, changed);
    Job().MarkJobUnsaved();
    if (c.bars) {
      window->StandardizeBarDescriptionsClick();
    } else {
      window->StandardizePlateDescriptionsClick();
    }
    ASSERT_EQ(messages.Texts().size(), 1u);
    EXPECT_EQ(messages.Texts()[0], c.text);
    EXPECT_EQ(Job().UnsavedChangeCount(), 1);
    // The file still has the quantity 2 that Line gave it, not the pending 77.
    EXPECT_EQ(LinesOnDisk()[1].Quantity, 2);
  }
}

// Bar b1 is turned round from 8, 64 to 64, 8. Bar b2 stays, because 219 can be the code for 10
// gauge or a width of 219 sixteenths, 13 11/16 inches.
TEST_F(JobSettingsCommandsTest, StandardizingBarsRewritesOnlyTheBarFile) {
  ScriptedUserMessages messages;
  const TMaterialList lines = {
      Line(kTypeBar, 8, 64, 480, "b1"),  // 1/2 x 4 written thickness first
      Line(kTypePlate, 8, 64, 240, "p1"), Line(kTypeBar, 64, 219, 480, "b2"),  // a 10-gauge bar: ambiguous
  };
  OpenJobWith(lines);
  const FileState plateBefore = StateOf(kTypePlate);
  // Only the plate is selected, so b1 being changed shows that the command does not follow the
  // selection.
  SelectRows({1});
  ModalDriver driver;
  driver.Then("frmStandardizeBarDescriptions", [](QWidget* w) {
    EXPECT_TRUE(Child<QRadioButton>(w, "rbBarWidthBeforeThickness")->isChecked());
    Child<QPushButton>(w, "BitBtn1")->click();
  });
  window->StandardizeBarDescriptionsClick();
  ASSERT_EQ(messages.Texts().size(), 1u);
  EXPECT_EQ(
      messages.Texts()[0],
      "One Bar description was standardized." + DoubleLineBreak +
          "There was one Bar for which no decision could be made as to whether the description fields should "
          "be reversed.  This was an ambiguous case that resulted from the manner in which Kelvatro encodes "
          "gauge thicknesses.");
  // Compared as a whole list, so any other field changed by the command, or any change to b2,
  // would show.
  TMaterialList expected = lines;
  expected[0].Desc1 = 64;
  expected[0].Desc2 = 8;
  EXPECT_EQ(LinesOnDisk(), expected);
  EXPECT_EQ(StateOf(kTypePlate), plateBefore);
  EXPECT_EQ(SelectedRows(), (std::vector<int>{1}));
}

}  // namespace
}  // namespace kv::test
