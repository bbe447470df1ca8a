// The material entry form: the 24 layouts as the form shows them, typing a
// line with the keyboard in the main window, automatic runs, the function
// keys and their editor.
#include "main/material_entry_form.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <filesystem>
#include <functional>

#include "files/retrying_file_ops.h"
#include "main/function_keys_form.h"
#include "main/main_window_fixture.h"
#include "main/material_entry_layouts.h"
#include "main/material_list_model.h"
#include "shared/forms/qt_text.h"
#include "store/function_key_texts.h"
#include "store/item_errors.h"
#include "store/new_material_item.h"

namespace kv::test {
namespace {

using F = TEntryField;

// The Part's tab order of each type, as control names.
const char* const kTabOrders[25] = {
    "",
    "PieceMark Quantity BeamChannelDepth BeamChannelWeight Length Grade Remarks MillMark Camber Sequence "
    "Price "
    "ShopHours FieldHours EquipmentHours CraneHours",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",  // 2..9 as type 1
    "PieceMark Quantity Thickness Width Length Grade Remarks MillMark Camber Sequence Price ShopHours "
    "FieldHours "
    "EquipmentHours CraneHours",
    "",  // 11 as type 10
    "PieceMark Quantity BearingBarDepthHeight BearingBarWidthThickness MeshType GratingWidth Length Grade "
    "Remarks "
    "MillMark Sequence Price ShopHours FieldHours EquipmentHours CraneHours",
    "PieceMark Quantity Width Thickness Length Grade Remarks MillMark Sequence Price ShopHours FieldHours "
    "EquipmentHours CraneHours",
    "PieceMark Quantity Leg1 Leg2 Thickness Length Grade Remarks MillMark Sequence Price ShopHours "
    "FieldHours "
    "EquipmentHours CraneHours",
    "PieceMark Quantity FaceA FaceB Thickness Length Grade Remarks MillMark Sequence Price ShopHours "
    "FieldHours "
    "EquipmentHours CraneHours",
    "",  // 16 as type 15
    "PieceMark Quantity TubeDiameter TubeWall Length Grade Remarks MillMark Sequence Price ShopHours "
    "FieldHours "
    "EquipmentHours CraneHours",
    "",  // 18 as type 17
    "PieceMark Quantity PipeDiameter PipeStrength Length Grade Remarks MillMark Sequence Price ShopHours "
    "FieldHours "
    "EquipmentHours CraneHours",
    "PieceMark Quantity RodDiameter Length Grade Remarks MillMark Sequence Price ShopHours FieldHours "
    "EquipmentHours "
    "CraneHours",
    "PieceMark Quantity RebarSize Length Grade Remarks MillMark Sequence Price ShopHours FieldHours "
    "EquipmentHours "
    "CraneHours",
    "PieceMark Quantity BoltDiameter Length Grade Remarks MillMark Sequence Price ShopHours FieldHours "
    "EquipmentHours "
    "CraneHours",
    "PieceMark Quantity MiscItemDescription MiscWeight Length Grade MillMark Sequence PriceUnit Price "
    "ShopHours "
    "FieldHours EquipmentHours CraneHours",
    "PieceMark Quantity MainMemberDescription Sequence PriceUnit Price",
};

// The names in the table are bare, but the controls carry a prefix: the five combo boxes named
// here get "cb" and the rest "edt". So "MeshType" becomes "cbMeshType" and "Length" becomes
// "edtLength", which is what objectName() returns.
QStringList ExpectedTabOrder(int type) {
  // A type with an empty entry shares the nearest filled entry below it: 9 walks down to 1, and 16
  // to 15. The type must be at least 1, because entry 0 is empty too and the walk would run off
  // the front of the table.
  int from = type;
  while (std::string(kTabOrders[from]).empty()) --from;
  QStringList names;
  // The split is on a single blank, and the compiler joins the pieces of a long entry. A piece
  // that is not the last must therefore end in a blank, or two names would fuse into one.
  for (const QString& word : QString::fromLatin1(kTabOrders[from]).split(QLatin1Char(' ')))
    names << ((word == QLatin1String("MeshType") || word == QLatin1String("PipeStrength") ||
               word == QLatin1String("RebarSize") || word == QLatin1String("BoltDiameter") ||
               word == QLatin1String("PriceUnit"))
                  ? QStringLiteral("cb")
                  : QStringLiteral("edt")) +
                 word;
  return names;
}

class EntryFormTest : public ::testing::Test {
 protected:
  // Material types count from 1, so priceUnits is filled from index 1. The CWT unit gives the "per
  // CWT" label in the caption test, and the padded text at index 0 belongs to Alt-F1.
  void SetUp() override {
    for (int type = 1; type <= kMaterialTypeCount; ++type) job.Settings.priceUnits[type] = puCWT;
    job.Settings.altFunctionKeyTexts[0] = "BEAM           ";
  }
  // A line as the job would start it, with sequence, grade and price unit taken from the job's
  // settings. A test that changes those settings must do so before it calls this.
  TMaterialItem NewLine(int type) {
    TMaterialItem item;
    item.MaterialType = type;
    InitializeNewMaterialItem(item, job.Settings.defaultSequence, job.Settings.defaultGradePrefixes,
                              job.Settings.defaultGrades, job.Settings.defaultGradeSuffixes,
                              job.Settings.priceUnits);
    return item;
  }
  // The form prepared for a line as a visible run would be, without its loop.
  void Prepare(TfrmEnterEditMaterialItem& form, const TMaterialItem& item,
               TEnterEditImportMode mode = TEnterEditImportMode::AddNewItem) {
    // The use and the line must be in place before Grunt, which builds the title, the layout and
    // the box contents from them. The same form may be prepared again with another line or another
    // use.
    form.UsageMode = mode;
    form.MaterialItem = item;
    form.Grunt();
  }
  // Follows Qt's focus chain from the piece mark to the OK button and collects the boxes a user
  // would reach with Tab. Labels and buttons on the way are skipped.
  QStringList VisibleControlsInTabOrder(TfrmEnterEditMaterialItem& form) {
    QStringList names;
    QWidget* w = form.Edit(F::edtPieceMark);
    // The focus chain is a ring, so without the limit of 200 steps a chain that misses btnOk would
    // loop for good.
    for (int guard = 0; w && guard < 200; ++guard, w = w->nextInFocusChain()) {
      if (w->objectName() == QLatin1String("btnOk")) break;
      // The form has not been shown here, so isVisible() would be false for its controls.
      // isHidden() tells whether the layout itself hid the control.
      if (!w->isHidden() && (qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w)))
        names << w->objectName();
    }
    return names;
  }
  // Stands in for the message boxes: it hands out the answers queued with Answer() and keeps the
  // texts, which the tests read back with Texts().
  ScriptedUserMessages messages;
  OpenJob job;
};

// Builds a new form for each pair of dimension system and type, 3 times 24 in all, so no layout
// can lean on what an earlier one left behind.
TEST_F(EntryFormTest, EveryTypeShowsItsControlsInTheTabOrderOfItsLayout) {
  for (char dimension : {'E', 'I', 'M'}) {
    job.Settings.dimensionSystem = dimension;
    for (int type = 1; type <= kMaterialTypeCount; ++type) {
      TfrmEnterEditMaterialItem form(job);
      Prepare(form, NewLine(type));
      EXPECT_EQ(VisibleControlsInTabOrder(form), ExpectedTabOrder(type))
          << "type " << type << " " << dimension;
      // A second count that does not use the focus chain. A control that is shown but lies outside
      // the stretch from piece mark to OK would escape the first check and make this number too
      // large.
      int shown = 0;
      for (TEntryField field : AllEntryFields())
        shown += form.findChild<QWidget*>(EntryFieldName(field))->isHidden() ? 0 : 1;
      EXPECT_EQ(shown, ExpectedTabOrder(type).size()) << "type " << type;
      // The form's height depends on the layout, so the lower edge of OK must still fall inside
      // it, or the button would be cut off.
      EXPECT_LT(form.findChild<QPushButton*>("btnOk")->geometry().bottom(), form.height());
    }
  }
}

// One expected control: the type and dimension system to set up, the field to look at, and its
// texts. An empty unit means that no unit is seen beside the box.
struct ControlText {
  int type;
  char dimension;
  F field;
  const char* caption;
  const char* hint;
  const char* unit;
};

TEST_F(EntryFormTest, CaptionsHintsAndUnitLabels) {
  // The rows favour the places where the layouts differ. The W shape's length has no unit under
  // 'E', "in." under 'I' and "mm" under 'M', while a plate's thickness stays in inches under 'M'
  // and a bolt's length keeps feet and inches there.
  const ControlText cases[] = {
      {kTypeW, 'E', F::edtBeamChannelDepth, "Depth", "Examples: 10, 12, etc.", ""},
      {kTypeW, 'E', F::edtBeamChannelWeight, "Weight", "Examples: 54, 58, etc.", ""},
      {kTypeW, 'E', F::edtCamber, "Camber", "", ""},
      {kTypeW, 'E', F::edtLength, "Length", "Examples: 5'-6 11/16, 19'-4, etc.", ""},
      {kTypeW, 'I', F::edtLength, "Length", "Examples: 66 11/16, 232, etc.", "in."},
      {kTypeW, 'M', F::edtLength, "Length", "Examples: 174, 2000, etc.", "mm"},
      {kTypeW, 'E', F::edtPrice, "Price", "Examples: 54.32, 76.25, etc.", "per CWT"},
      {kTypeW, 'E', F::edtShopHours, "Shop Hours", "Examples: 2.25, 3.75, etc.", ""},
      {kTypeW, 'E', F::edtEquipmentHours, "Equipment Hours", "Examples: 2.25, 3.75, etc.", ""},
      {kTypeW, 'E', F::edtFieldHours, "Field Hours", "Examples: 1.25, 1.75, etc.", ""},
      {kTypeW, 'E', F::edtCraneHours, "Crane Hours", "Examples: 1.25, 1.75, etc.", ""},
      {kTypePlate, 'E', F::edtCamber, "Camber / MO", "", ""},
      {kTypePlate, 'M', F::edtThickness, "Thickness", "Examples: 1/4, 1/2, etc.", "in."},
      {kTypePlate, 'E', F::edtThickness, "Thickness", "Examples: 1/4, 1/2, etc.", ""},
      {kTypePlate, 'M', F::edtWidth, "Width", "Examples: 200, 250, etc.", "mm"},
      {kTypeCheckeredPlate, 'E', F::edtWidth, "Width", "Examples: 24, 32 1/2, etc.", "in."},
      {kTypeBarGrating, 'E', F::edtBearingBarDepthHeight, "Bearing Bar\nDepth / Height",
       "Examples: 3/4, 1 1/2, etc.", "in."},
      {kTypeBarGrating, 'E', F::edtBearingBarWidthThickness, "Bearing Bar\nWidth / Thickness",
       "Examples: 1/8, 3/16, etc.", "in."},
      {kTypeBarGrating, 'E', F::cbMeshType, "Mesh\nType", "", ""},
      {kTypeBarGrating, 'M', F::edtGratingWidth, "Grating\nWidth", "Examples: 12 3/4, 15 11/16, 48, etc.",
       "mm"},
      {kTypeBar, 'E', F::edtWidth, "Width", "Examples: 6, 7 1/2, etc.", "in."},
      {kTypeBar, 'M', F::edtWidth, "Width", "Examples: 75, 100, etc.", "mm"},
      {kTypeAngle, 'E', F::edtLeg2, "Leg 2", "Examples: 2 1/4, 4, etc.", ""},
      {kTypeRectHSS, 'E', F::edtFaceA, "Face A", "Examples: 2 1/4, 4, etc.", ""},
      {kTypeRoundTube, 'E', F::edtTubeWall, "Wall", "Examples: 1/2, .75, etc.", ""},
      {kTypeRoundHSS, 'E', F::edtTubeDiameter, "Diameter", "Examples: 5.563, 4.000, etc.", ""},
      {kTypeRoundHSS, 'E', F::edtTubeWall, "Wall", "Examples: 0.312, 0.258, etc.", ""},
      {kTypePipe, 'E', F::edtPipeDiameter, "Diameter", "Examples: 6, 12, etc.", ""},
      {kTypePipe, 'E', F::cbPipeStrength, "Strength", "", ""},
      {kTypeRod, 'E', F::edtRodDiameter, "Diameter", "Examples: 1 1/4, 2, etc.", ""},
      {kTypeRebar, 'E', F::cbRebarSize, "Size", "", ""},
      {kTypeBolt, 'M', F::edtLength, "Length", "Examples: 0'-1 1/2, 0'-3, etc.", ""},
      {kTypeBolt, 'I', F::edtLength, "Length", "Examples: 1 1/2, 3, etc.", "in."},
      {kTypeBolt, 'E', F::cbBoltDiameter, "Diameter", "", ""},
      {kTypeMiscItem, 'E', F::edtMiscWeight, "Weight Each", "Examples: 24.75, 1294.43, etc.", "Lbs."},
      {kTypeMiscItem, 'E', F::cbPriceUnit, "Price Unit", "", ""},
      {kTypeMiscItem, 'E', F::edtPrice, "Price", "Examples: 54.32, 76.25, etc.", "per Unit"},
      {kTypeMainMember, 'E', F::edtMainMemberDescription, "Description", "", ""},
  };
  for (const ControlText& c : cases) {
    // The dimension system is set before the form is built and the line is made, so both see the
    // same setting.
    job.Settings.dimensionSystem = c.dimension;
    TfrmEnterEditMaterialItem form(job);
    Prepare(form, NewLine(c.type));
    const std::string what =
        std::string(EntryFieldName(c.field)) + " of type " + std::to_string(c.type) + " " + c.dimension;
    EXPECT_EQ(form.Caption(c.field)->text(), QString::fromLatin1(c.caption)) << what;
    EXPECT_EQ(form.findChild<QWidget*>(EntryFieldName(c.field))->toolTip(), QString::fromLatin1(c.hint))
        << what;
    const QLabel* unit = form.UnitLabel(c.field);
    // A hidden unit label counts as empty whatever text it still holds, since the user cannot see
    // it.
    EXPECT_EQ(unit->isHidden() ? QString() : unit->text(), QString::fromLatin1(c.unit)) << what;
  }
}

// Return is sent to the button itself. In an entry box the same key moves on to the next box, so
// this checks that a focused button acts on it instead.
TEST_F(EntryFormTest, EnterOnTheFocusedOkAcceptsAndOnCancelCancels) {
  TfrmEnterEditMaterialItem form(job);
  TMaterialItem main = NewLine(kTypeMainMember);
  main.PieceMark = "c1";  // refused, so the form shows for correction
  main.Remarks = "Column";
  for (const bool ok : {true, false}) {
    // The line is set again in each pass. The first pass ends accepted with the mark "C1", and
    // starting from that would not be refused, so the form would not show for the Cancel pass.
    form.MaterialItem = main;
    bool finished = false;
    // The callback reports the end of the run. A refused line leaves the run open, so finished
    // turns true when the button closes the form.
    form.StartAutomaticRun([&] { finished = true; });
    ASSERT_TRUE(form.isVisible());
    form.Edit(F::edtPieceMark)->setText(QStringLiteral("C1"));
    auto* button = form.findChild<QPushButton*>(ok ? "btnOk" : "btnCancel");
    button->setFocus();
    QTest::keyClick(button, Qt::Key_Return);
    EXPECT_TRUE(finished) << ok;
    EXPECT_EQ(form.UserCanceled, !ok) << ok;
    // OK checks the corrected line and leaves 0. Cancel checks nothing, so the 9 from the refused
    // automatic attempt is still there, although the box already holds a valid mark.
    EXPECT_EQ(form.ItemErrorCode, ok ? 0 : 9) << ok;
    EXPECT_FALSE(form.isVisible()) << ok;
  }
}

// Takes one form through several lines and uses, and checks that the boxes, the strength list and
// the title follow the latest Prepare.
TEST_F(EntryFormTest, EditingShowsTheLineAndTheCaptionNamesTheUse) {
  TMaterialItem pipe = NewLine(kTypePipe);
  pipe.PieceMark = "p4";
  pipe.Quantity = 2;
  // Sizes are held in sixteenths of an inch: 96 / 16 shows as 6.
  pipe.Desc1 = 96;
  pipe.Desc2 = 40;
  // Also sixteenths, with 192 to the foot: 2408 is 12 * 192 = 2304 plus 104, and 104 / 16 is 6
  // 1/2, hence 12'- 6 1/2.
  pipe.ItemLength = 2408;
  pipe.Grade = 53;
  pipe.GradePrefix = 'A';
  TfrmEnterEditMaterialItem form(job);
  Prepare(form, pipe, TEnterEditImportMode::EditExistingItem);
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Edit Pipe"));
  EXPECT_EQ(form.List(F::cbPipeStrength)->currentText(), QStringLiteral("Sch. 40"));
  EXPECT_EQ(form.Edit(F::edtPipeDiameter)->text(), QStringLiteral("6"));
  EXPECT_EQ(form.Edit(F::edtLength)->text(), QStringLiteral("12'- 6 1/2"));
  EXPECT_EQ(form.Edit(F::edtGrade)->text(), QStringLiteral("A53"));
  pipe.Desc2 = 2;
  Prepare(form, pipe, TEnterEditImportMode::EditExistingItem);
  EXPECT_EQ(form.List(F::cbPipeStrength)->currentText(), QStringLiteral("Extra Strong (XS)"));
  pipe.Desc2 = 0;
  Prepare(form, pipe, TEnterEditImportMode::ImportExternalItem);
  // A strength of 0 matches no entry, so the list must show no selection and must not keep "Extra
  // Strong (XS)" from the line before.
  EXPECT_EQ(form.List(F::cbPipeStrength)->currentIndex(), -1);
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Import New Pipe"));

  // An unchanged edit gives back the same line.
  pipe.Desc2 = 1;
  // Strength 0 leaves the list without a selection, so the round trip uses a strength that the
  // list can show and read back.
  Prepare(form, pipe, TEnterEditImportMode::EditExistingItem);
  form.btnOkClick();
  EXPECT_EQ(form.ItemErrorCode, 0) << GetItemErrorText(form.ItemErrorCode);
  // Compares the whole record, so a field that is lost or rounded on its way through the boxes
  // fails here even if no box shows it.
  EXPECT_EQ(form.MaterialItem, pipe);
}

// Two lines of different types go through one form without showing it. The boxes outlive a run,
// which is how a value could leak from one line into the next.
TEST_F(EntryFormTest, AutomaticRunsReuseTheFormAndNeverCarryABoxOver) {
  TfrmEnterEditMaterialItem form(job);
  TMaterialItem w = NewLine(kTypeW);
  w.PieceMark = "b1";
  // Depth is in hundredths and weight in tenths: 1400 is 14 and 220 is 22. The length of 1920
  // sixteenths is 10 feet.
  w.Desc1 = 1400;
  w.Desc2 = 220;
  w.ItemLength = 1920;
  w.Grade = 36;
  w.WholeEquipment = 3;
  w.WholeCrane = 4;
  form.UsageMode = TEnterEditImportMode::AddNewItem;
  form.MaterialItem = w;
  // True means the line was accepted as it stood, without the form being shown.
  ASSERT_TRUE(form.RunAutomatically());
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(form.MaterialItem.WholeEquipment, 3);

  // The next line, a Main Member, has no hours boxes: it must not take the
  // W shape's equipment and crane hours.
  TMaterialItem main = NewLine(kTypeMainMember);
  main.PieceMark = "C1";
  main.Remarks = "Column C1";
  form.MaterialItem = main;
  ASSERT_TRUE(form.RunAutomatically());
  EXPECT_EQ(form.MaterialItem.WholeEquipment, 0);
  EXPECT_EQ(form.MaterialItem.WholeCrane, 0);
  EXPECT_TRUE(messages.Texts().empty());
}

// Covers both ways out of a refused automatic run, first by correcting the line and then by
// cancelling. The test goes on while the form is up because StartAutomaticRun returns at once and
// reports the end through its callback.
TEST_F(EntryFormTest, AnInvalidAutomaticLineShowsTheFormUntilCorrectedOrCancelled) {
  TfrmEnterEditMaterialItem form(job);
  TMaterialItem main = NewLine(kTypeMainMember);
  main.PieceMark = "c1";  // no major mark under the normal scheme
  main.Remarks = "Column";
  form.MaterialItem = main;
  bool finished = false;
  form.StartAutomaticRun([&] { finished = true; });
  EXPECT_FALSE(finished);
  EXPECT_TRUE(form.isVisible());
  // The form must not be modal in this state, as the code that started the run carries on while
  // the user corrects the line.
  EXPECT_FALSE(form.isModal());
  EXPECT_EQ(form.ItemErrorCode, 9);
  ASSERT_EQ(messages.Texts().size(), 1u);
  // rfind with position 0 tests whether the text starts with this sentence, so whatever follows it
  // in the message is left open.
  EXPECT_EQ(messages.Texts()[0].rfind("Error: The Piece Mark has no upper-case letters.", 0), 0u);
  // The focus can be checked only when the window system made the form active. Where it did not,
  // the second half lets the test pass.
  EXPECT_EQ(QApplication::focusWidget() == form.Edit(F::edtPieceMark) || !form.isActiveWindow(), true);

  // The user corrects the mark and presses Insert.
  form.Edit(F::edtPieceMark)->setText(QStringLiteral("C1"));
  // Insert accepts the line from inside a box, as a click on OK would.
  QTest::keyClick(form.Edit(F::edtPieceMark), Qt::Key_Insert);
  EXPECT_TRUE(finished);
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(form.MaterialItem.PieceMark, "C1");

  // Cancel after a failed OK: the caller sees the cancel and the last code.
  form.MaterialItem = main;
  finished = false;
  form.StartAutomaticRun([&] { finished = true; });
  form.findChild<QPushButton*>("btnCancel")->click();
  EXPECT_TRUE(finished);
  EXPECT_TRUE(form.UserCanceled);
  EXPECT_EQ(form.ItemErrorCode, 9);
  EXPECT_FALSE(form.isVisible());
}

TEST_F(EntryFormTest, OverlongImportedTextsAndForeignCharactersAreRefusedNotCut) {
  TfrmEnterEditMaterialItem form(job);
  TMaterialItem w = NewLine(kTypeW);
  w.Desc1 = 1400;
  w.Desc2 = 220;
  w.ItemLength = 1920;
  w.Grade = 36;
  form.UsageMode = TEnterEditImportMode::ImportExternalItem;
  form.MaterialItem = w;
  // The hook fills the boxes from the import source after the form has taken the line. It sets a
  // mark of 20 characters, longer than a line may hold.
  form.PopulateGUIControlsFromImportLine = [](TfrmEnterEditMaterialItem& f) {
    f.Edit(F::edtPieceMark)->setText(QString(20, QLatin1Char('A')));
  };
  // No one waits for this run, so the callback is empty. The run stays open after the refusal, and
  // the steps below go on working with the same form.
  form.StartAutomaticRun({});
  EXPECT_EQ(form.ItemErrorCode, 300);
  // The box must keep the full 20 characters. A limit on the box itself would cut the text on
  // setText, and the check on OK would then accept a shortened mark.
  EXPECT_EQ(form.Edit(F::edtPieceMark)->text().size(), 20);
  // Typing cannot make it longer, and cannot add a character a job cannot store.
  form.Edit(F::edtRemarks)->setFocus();
  // Of the 35 characters typed, the box takes the first 30 and drops the rest.
  QTest::keyClicks(form.Edit(F::edtRemarks), QString(35, QLatin1Char('r')));
  EXPECT_EQ(form.Edit(F::edtRemarks)->text().size(), 30);
  for (const QChar ch : QString::fromUtf8("ab\u4e00c")) {
    // The event carries no key code, only its text, so a character without a key of its own can be
    // sent like the others.
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
    QApplication::sendEvent(form.Edit(F::edtSequence), &press);
  }
  // The foreign character is dropped while its neighbours stay, and the sequence is put in upper
  // case as it is typed.
  EXPECT_EQ(form.Edit(F::edtSequence)->text(), QStringLiteral("ABC"));

  // setText goes past the filter on typing, as an import does, so the check on OK has to catch the
  // character by itself.
  form.Edit(F::edtPieceMark)->setText(QString::fromUtf8("b\u4e00"));
  form.btnOkClick();
  EXPECT_EQ(form.ItemErrorCode, kItemErrorUnstorableCharacter);
  EXPECT_NE(messages.Texts().back().find("cannot store"), std::string::npos);
  form.Edit(F::edtPieceMark)->setText(QString::fromUtf8("b\u00e91"));  // é is in Windows-1252
  form.btnOkClick();
  EXPECT_EQ(form.ItemErrorCode, 0);
  // The literal is split because a hex escape takes in the hex digits that follow it: "\xE91"
  // would be read as one escape and not as é and 1.
  EXPECT_EQ(form.MaterialItem.PieceMark,
            "b\xE9"
            "1");
  // The 30 characters typed earlier outlast the refused attempts and reach the line.
  EXPECT_EQ(form.MaterialItem.Remarks, std::string(30, 'r'));
}

// Shift and Ctrl with a function key append a fraction to the box, and Alt types one of the job's
// own texts.
TEST_F(EntryFormTest, FunctionKeysTypeFractionsAndTheJobsTexts) {
  TfrmEnterEditMaterialItem form(job);
  Prepare(form, NewLine(kTypeW));
  form.show();
  QLineEdit* length = form.Edit(F::edtLength);
  length->setFocus();
  QTest::keyClicks(length, QStringLiteral("5"));
  // Shift-F8 stands for 8 sixteenths, reduced to 1/2. The fraction brings its own leading blank,
  // which sets it off from the 5.
  QTest::keyClick(length, Qt::Key_F8, Qt::ShiftModifier);
  EXPECT_EQ(length->text(), QStringLiteral("5 1/2"));
  // Ctrl adds 10 to the key number, so Ctrl-F2 is 12 sixteenths, or 3/4.
  QTest::keyClick(length, Qt::Key_F2, Qt::ControlModifier);
  EXPECT_EQ(length->text(), QStringLiteral("5 1/2 3/4"));
  length->clear();
  // Ctrl-F6 would be 16 sixteenths, past the last fraction, and Shift with Ctrl has no meaning.
  // Both must leave the box empty.
  QTest::keyClick(length, Qt::Key_F6, Qt::ControlModifier);
  QTest::keyClick(length, Qt::Key_F1, Qt::ShiftModifier | Qt::ControlModifier);
  QTest::keyClick(length, Qt::Key_F3, Qt::AltModifier);  // no text: nothing
  EXPECT_EQ(length->text(), QString());
  QLineEdit* remarks = form.Edit(F::edtRemarks);
  // The text goes to the box that receives the key, although the focus was last put in the length
  // box. The stored text is padded with blanks, which are not typed.
  QTest::keyClick(remarks, Qt::Key_F1, Qt::AltModifier);
  EXPECT_EQ(remarks->text(), QStringLiteral("BEAM"));
  form.btnCancelClick();
}

TEST(FunctionKeyTexts, FractionsAndWhichKeysType) {
  const char* const fractions[] = {" 1/16", " 1/8", " 3/16",  " 1/4", " 5/16",  " 3/8", " 7/16", " 1/2",
                                   " 9/16", " 5/8", " 11/16", " 3/4", " 13/16", " 7/8", " 15/16"};
  // The numbers count sixteenths and the texts are reduced, so 2 gives 1/8 and 12 gives 3/4.
  // Numbers outside 1 to 15 give "ERROR!".
  for (int n = 1; n <= 15; ++n) EXPECT_EQ(FractionTextForFunctionKey(n), fractions[n - 1]);
  EXPECT_EQ(FractionTextForFunctionKey(0), "ERROR!");
  EXPECT_EQ(FractionTextForFunctionKey(16), "ERROR!");
  TAltFunctionKeyTexts texts{};
  // Index 11 belongs to F12, since the texts count from 0 and the keys from 1.
  texts[11] = "ABC            ";
  EXPECT_EQ(FunctionKeyText(12, false, false, true, texts), std::optional<std::string>("ABC"));
  // After the key number come Shift, Ctrl and Alt. An Alt key without a text gives an empty
  // string, which differs from the missing value below: the key is known but types nothing.
  EXPECT_EQ(FunctionKeyText(3, false, false, true, texts), std::optional<std::string>(""));
  EXPECT_EQ(FunctionKeyText(12, true, false, false, texts), std::optional<std::string>(" 3/4"));
  // Ctrl-F5 is 10 + 5 = 15 sixteenths, the last fraction; the next key, Ctrl-F6, gives no value.
  EXPECT_EQ(FunctionKeyText(5, false, true, false, texts), std::optional<std::string>(" 15/16"));
  EXPECT_FALSE(FunctionKeyText(6, false, true, false, texts));
  EXPECT_FALSE(FunctionKeyText(1, true, true, false, texts));
  EXPECT_FALSE(FunctionKeyText(1, false, false, false, texts));
}

// Runs the form from the real main window with a job on disk, so the tests can follow a line into
// the list and the texts into their file.
class EntryFormWindowTest : public MainWindowTest {
 protected:
  // Creates a job with no lines and opens it through the start dialogs, leaving the window ready
  // for the insert buttons.
  void OpenEmptyJob() {
    CreateFixtureJob(root.Path(), 1, 3, "Canopy", 'E', {});
    SeedQuietSettings();
    ModalDriver driver;
    // The steps are queued in the order in which the dialogs appear, and before Start, so that the
    // driver can answer them as they come up.
    driver.Then("TitleScreen", CloseTitleScreen)
        .Then(
            "OpenJobForm", [](QWidget* w) { TypeJobAndOpen(w, QStringLiteral("Canopy")); }, ListsReady);
    Start(driver, LauncherEnvironment());
    ASSERT_EQ(window->ListModel()->rowCount(), 0);
  }
};

// Types into the focused box and moves on with Enter.
void TypeAndEnter(QWidget* form, const QString& text) {
  // Takes the box that has the focus now, so a run of calls follows the form's own Enter order and
  // a wrong order would put a text in the wrong field.
  QWidget* box = QApplication::focusWidget();
  ASSERT_NE(box, nullptr);
  // An empty text leaves the box as it is and just moves on.
  if (!text.isEmpty()) QTest::keyClicks(box, text);
  QTest::keyClick(box, Qt::Key_Return);
}

TEST_F(EntryFormWindowTest, ALineTypedWithTheKeyboardEntersTheList) {
  ScriptedUserMessages messages;
  OpenEmptyJob();
  ModalDriver driver;
  // The script is set up before the button is clicked, because it has to work the form while the
  // form is open.
  driver.Then("frmEnterEditMaterialItem", [](QWidget* form) {
    // Piece mark, quantity, depth, weight, length, grade.
    for (const char* text : {"b12", "3", "14", "22", "20'-6", "A36"})
      TypeAndEnter(form, QString::fromLatin1(text));
    // Enter after the grade has moved to the next box. Insert accepts the line from there, so the
    // remaining boxes need no visit.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Insert);
  });
  window->findChild<QPushButton*>("btnInsertWShape")->click();
  ASSERT_TRUE(WaitUntil([&] { return driver.Done(); }));
  ASSERT_EQ(window->ListModel()->rowCount(), 1);
  const TMaterialItem& line = window->Job().MaterialList().front();
  EXPECT_EQ(line.PieceMark, "b12");
  EXPECT_EQ(line.Desc1, 1400);
  EXPECT_EQ(line.Desc2, 220);
  // 20 feet of 192 sixteenths and 6 inches of 16 make 3936.
  EXPECT_EQ(line.ItemLength, 20 * 192 + 6 * 16);
  ListViewRowTexts expected;
  // The expected texts come from the same routine that fills a list row, so this checks that the
  // list shows the stored line, not how the texts are formatted.
  FillMaterialItemListViewRow(expected, false, false, 1, window->Job().Settings.priceUnits, line, false);
  const QStringList shown = window->ListModel()->RowTexts(0);
  // SubItems leaves out the first column, so SubItems[0] is column 1 of the model and SubItems[3]
  // is column 4.
  EXPECT_EQ(shown[1].toStdString(), AnsiToQString(expected.SubItems[0]).toStdString());
  EXPECT_EQ(shown[4].toStdString(), AnsiToQString(expected.SubItems[3]).toStdString());
  EXPECT_EQ(window->Job().UnsavedChangeCount(), 1);
  EXPECT_EQ(window->Job().MaterialLines()[kTypeW], 1);
  EXPECT_TRUE(messages.Texts().empty());
}

TEST_F(EntryFormWindowTest, EscCancelsAndAnInvalidLineKeepsTheFormOpen) {
  ScriptedUserMessages messages;
  OpenEmptyJob();
  {
    ModalDriver driver;
    driver.Then("frmEnterEditMaterialItem", [](QWidget* form) {
      // One box is filled first, so Esc has typed input to throw away. Neither a line nor an
      // unsaved change may remain.
      TypeAndEnter(form, QStringLiteral("p1"));
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    });
    window->findChild<QPushButton*>("btnInsertPlate")->click();
    ASSERT_TRUE(WaitUntil([&] { return driver.Done(); }));
  }
  EXPECT_EQ(window->ListModel()->rowCount(), 0);
  EXPECT_EQ(window->Job().UnsavedChangeCount(), 0);

  bool stayedOpen = false;
  ModalDriver driver;
  driver.Then("frmEnterEditMaterialItem", [&](QWidget* form) {
    for (const char* text : {"p1", "2.5"}) TypeAndEnter(form, QString::fromLatin1(text));
    // The focus is in the box after the quantity when Insert is pressed. Finding it in edtQuantity
    // afterwards shows that the refusal moved it back to the faulty box.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Insert);
    // This must be noted while the script runs, as the form is closed by the time the test goes
    // on.
    stayedOpen = form->isVisible() && QApplication::focusWidget() &&
                 QApplication::focusWidget()->objectName() == QLatin1String("edtQuantity");
    // The refused line keeps the form open, so the script has to close it or the test would hang.
    form->findChild<QPushButton*>("btnCancel")->click();
  });
  window->findChild<QPushButton*>("btnInsertPlate")->click();
  ASSERT_TRUE(WaitUntil([&] { return driver.Done(); }));
  EXPECT_TRUE(stayedOpen);
  // The single message comes from the refused quantity, which also shows that the earlier Esc
  // asked nothing.
  ASSERT_EQ(messages.Texts().size(), 1u);
  EXPECT_EQ(messages.Texts()[0], "Error: Quantity contains a decimal part (must be a whole number).");
  EXPECT_EQ(window->ListModel()->rowCount(), 0);
}

TEST_F(EntryFormWindowTest, TheFunctionKeyEditorSavesTheJobsTextsAfterAsking) {
  ScriptedUserMessages messages;
  OpenEmptyJob();
  TfrmFKeysGUI editor(window->Job(), window.get());
  editor.show();
  // Column 0 names the key and column 1 holds its text, with row 0 for Alt-F1. Row 2, changed
  // below, is therefore Alt-F3.
  auto* grid = editor.findChild<QTableWidget*>("ValueListEditor1");
  EXPECT_EQ(grid->item(0, 0)->text(), QStringLiteral("Alt-F1"));
  EXPECT_EQ(grid->item(0, 1)->text(), QStringLiteral("(no value assigned)"));
  EXPECT_FALSE(editor.FunctionKeysWereChanged());
  grid->item(2, 1)->setText(QStringLiteral("W14x22"));
  EXPECT_TRUE(editor.FunctionKeysWereChanged());

  // Cancel asks; No stays. OK asks; Cancel stays, Yes saves.
  messages.Answer(MessageButton::No).Answer(MessageButton::Cancel).Answer(MessageButton::Yes);
  // The queued answers are used up in order, so these three clicks must keep their sequence: No to
  // the cancel, Cancel to the first OK, Yes to the second.
  editor.btbtnCancelClick();
  EXPECT_TRUE(editor.isVisible());
  editor.btbtnOkClick();
  EXPECT_TRUE(editor.isVisible());
  editor.btbtnOkClick();
  EXPECT_FALSE(editor.isVisible());
  ASSERT_EQ(messages.Texts().size(), 3u);
  EXPECT_EQ(messages.Texts()[1],
            "Changes have been made to the function keys.  Do you want to save these changes?");

  std::string bytes;
  ASSERT_TRUE(ReadFileStartWithRetries(GetFunctionKeyTextsPath(root.Path(), 1, 3), -1, bytes));
  // The file holds 12 texts of 15 bytes each with nothing between them: 12 * 15 = 180.
  ASSERT_EQ(bytes.size(), 180u);
  EXPECT_EQ(bytes.substr(0, 30), std::string(30, ' '));
  // The third text starts at 2 * 15 = 30 and is filled up with blanks to 15.
  EXPECT_EQ(bytes.substr(30, 15), "W14x22         ");
  TAltFunctionKeyTexts read{};
  ReadAltFunctionKeyTexts(root.Path(), 1, 3, read);
  EXPECT_EQ(read[2], "W14x22         ");
  // The file gives the text back padded, while the job's settings hold it as it was typed.
  EXPECT_EQ(window->Job().Settings.altFunctionKeyTexts[2], "W14x22");

  // A text with a byte above 127 comes back as it went; a short file means no texts.
  read[5] = "\xC9POXY";
  WriteAltFunctionKeyTexts(root.Path(), 1, 3, read);
  TAltFunctionKeyTexts again{};
  ReadAltFunctionKeyTexts(root.Path(), 1, 3, again);
  EXPECT_EQ(again[5], "\xC9POXY          ");
  // One byte short of the full 180.
  WriteFileBytes(GetFunctionKeyTextsPath(root.Path(), 1, 3), std::string(179, 'x'));
  // The array still holds the texts of the read before, so finding it empty shows that the reader
  // clears it and does not just leave it alone.
  ReadAltFunctionKeyTexts(root.Path(), 1, 3, again);
  for (const std::string& text : again) EXPECT_TRUE(text.empty());
}

// The Alt-key editor run from the Material List menu, as a user works it:
// act gets the editor's grid once the editor is up, and ends by clicking
// Ok. An editor still open after that is closed, and the test fails.
void RunFunctionKeyEditor(TfrmMain& window, const std::function<void(QTableWidget*)>& act) {
  ModalDriver driver;
  // The last argument holds the script back until the editor is the active window. Before that,
  // key presses meant for the focused cell could go astray.
  driver.Then(
      "frmFKeysGUI",
      [&act](QWidget* editor) {
        auto* grid = Child<QTableWidget>(editor, "ValueListEditor1");
        if (grid) act(grid);
        QTest::mouseClick(Child<QPushButton>(editor, "btbtnOk"), Qt::LeftButton);
        // A script that returned with the editor still open would leave its loop running, so the
        // failure is recorded and the editor is closed by force.
        if (editor->isVisible()) {
          ADD_FAILURE() << "the editor stayed open after Ok";
          qobject_cast<QDialog*>(editor)->done(QDialog::Rejected);
        }
      },
      [](QWidget* editor) { return editor->isActiveWindow(); });
  window.findChild<QAction*>("DefineAltFKeys")->trigger();
  EXPECT_TRUE(WaitUntil([&] { return driver.Done(); }));
}

// Clicks a row's value cell, scrolled into view first.
void ClickValue(QTableWidget* grid, int row) {
  const QModelIndex value = grid->model()->index(row, 1);
  grid->scrollTo(value);
  // An item view takes its mouse events on the viewport, and visualRect gives its position in the
  // viewport's coordinates, so the two belong together.
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(value).center());
}

// Reads the stored cell texts, not the text in an open cell editor. A caller that has just typed
// must first move to another row, so that the typing is taken over.
std::vector<std::string> ShownValues(const QTableWidget* grid) {
  std::vector<std::string> values;
  for (int row = 0; row < grid->rowCount(); ++row) values.push_back(grid->item(row, 1)->text().toStdString());
  return values;
}

// Every cell opens its editor as it becomes current. A row without a text
// shows "(no value assigned)", longer than a text may be typed: walking
// over the rows, by mouse or by keyboard, leaves every row as it was, and
// Ok closes without a question and writes nothing.
TEST_F(EntryFormWindowTest, SteppingThroughTheFunctionKeyEditorChangesNothing) {
  const struct {
    const char* how;
    std::function<void(QTableWidget*)> step;
  } walks[] = {
      {"a click on each value",
       [](QTableWidget* grid) {
         // Each click moves on from the row before, which closes that row's editor and gives it
         // the chance to write back a changed text.
         for (int row = 0; row < grid->rowCount(); ++row) ClickValue(grid, row);
       }},
      {"Down from the first value to the last",
       [](QTableWidget* grid) {
         ClickValue(grid, 0);
         // The key goes to the open cell editor, which has the focus and is a new one in each row,
         // so it is looked up again each time.
         for (int row = 1; row < grid->rowCount(); ++row)
           QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
         // Makes sure that the keys really moved down the rows; if they had done nothing, the
         // unchanged values would prove nothing.
         EXPECT_EQ(grid->currentRow(), grid->rowCount() - 1);
       }},
  };
  ScriptedUserMessages messages;
  OpenEmptyJob();
  // Both walks use the same job, so a change left by the first would show up in the second as
  // well.
  for (const auto& walk : walks) {
    SCOPED_TRACE(walk.how);
    std::vector<std::string> shownAfterTheWalk;
    RunFunctionKeyEditor(*window, [&](QTableWidget* grid) {
      walk.step(grid);
      // The current row's editor is open; the others show their value.
      ASSERT_NE(grid->indexWidget(grid->currentIndex()), nullptr);
      // Going back to the first row closes the editor of the last one, so that row too has been
      // entered and left before the values are read.
      ClickValue(grid, 0);
      shownAfterTheWalk = ShownValues(grid);
    });
    EXPECT_EQ(shownAfterTheWalk, std::vector<std::string>(kAltFunctionKeyCount, "(no value assigned)"));
    // The message after << is evaluated only when the check fails, so Texts()[0] is not read from
    // an empty list.
    EXPECT_TRUE(messages.Texts().empty()) << messages.Texts()[0];
    EXPECT_FALSE(std::filesystem::exists(GetFunctionKeyTextsPath(root.Path(), 1, 3)));
    for (const std::string& text : window->Job().Settings.altFunctionKeyTexts) EXPECT_EQ(text, "");
  }
}

// Typing is held to 15 characters; a text the user empties is stored empty,
// and the rows the user only passed over stay empty.
TEST_F(EntryFormWindowTest, TheFunctionKeyEditorStoresWhatWasTypedAndEmptiesAClearedText) {
  ScriptedUserMessages messages;
  OpenEmptyJob();
  window->Job().Settings.altFunctionKeyTexts[0] = "ABC";
  // Queued before the editor runs, since Ok will ask whether to save.
  messages.Answer(MessageButton::Yes);
  std::vector<std::string> shown;
  RunFunctionKeyEditor(*window, [&](QTableWidget* grid) {
    ClickValue(grid, 0);
    // Ctrl-A selects the old "ABC" and Backspace removes it, which leaves an empty cell editor and
    // not a missing one.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
    // Leaving row 0 takes over the emptied text, which then shows as "(no value assigned)". Row 1
    // is passed over without typing.
    ClickValue(grid, 1);
    ClickValue(grid, 2);
    // The typed text takes the place of the "(no value assigned)" in the cell, and typing stops at
    // 15 characters, after "W14x22 AND A LO".
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("W14x22 AND A LONG TEXT"));
    // Moves off row 2 so that its text is taken over before the values are read.
    ClickValue(grid, 5);
    shown = ShownValues(grid);
  });
  ASSERT_EQ(shown.size(), 12u);
  EXPECT_EQ(shown[0], "(no value assigned)");
  EXPECT_EQ(shown[1], "(no value assigned)");
  EXPECT_EQ(shown[2], "W14x22 AND A LO");
  ASSERT_EQ(messages.Texts().size(), 1u);
  EXPECT_EQ(messages.Texts()[0],
            "Changes have been made to the function keys.  Do you want to save these changes?");
  std::string bytes;
  ASSERT_TRUE(ReadFileStartWithRetries(GetFunctionKeyTextsPath(root.Path(), 1, 3), -1, bytes));
  // Two empty texts take 30 bytes, the typed one fills its 15, and the nine after it take 9 * 15 =
  // 135, together 180. The placeholder shown in the grid must not reach the file.
  EXPECT_EQ(bytes, std::string(30, ' ') + "W14x22 AND A LO" + std::string(135, ' '));
  EXPECT_EQ(window->Job().Settings.altFunctionKeyTexts[0], "");
  EXPECT_EQ(window->Job().Settings.altFunctionKeyTexts[2], "W14x22 AND A LO");
}

}  // namespace
}  // namespace kv::test
