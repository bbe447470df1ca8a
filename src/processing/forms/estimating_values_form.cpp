/*
 * Lets the user edit a job's extended estimating values in a tabbed dialog and saves them to the
 * job and, on request, as the defaults. The constructor builds the tabs with built-in defaults,
 * and a timer started by the first show reads the job's values into asRead_ and fills the fields.
 * Ok gathers the field texts, converts them into assembled_, and compares that with asRead_ to
 * decide whether anything needs saving. An entry error leads back to the faulty field, and a
 * failed save leaves the dialog open. Ok and Cancel share one flag, so neither can start while the
 * other is waiting for an answer.
 */
#include "processing/forms/estimating_values_form.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "processing/estimating_arithmetic.h"
#include "shared/forms/busy_state.h"
#include "shared/forms/qt_text.h"
#include "shared/kv_error.h"
#include "shared/pending_messages.h"
#include "shared/string_routines.h"
#include "shared/user_messages.h"

namespace kv {
namespace {

// The read waits this long after the first show, so the window can appear before a slow file or an
// error dialog holds things up.
constexpr int kFirstShowDelayMs = 300;
// Column 0 holds the fixed captions; only this column is read and written.
constexpr int kValueColumn = 1;

// The rows of a coat table, in the order of coatKeys in the constructor. FocusInput also relies on
// this order, because it derives the row from the distance of an input from CoatName; a new row
// has to be placed alike in all three.
enum CoatRow { kRowName, kRowCostPerGallon, kRowCoverage, kRowApplicationRate, kRowOverspray, kCoatRows };

// Every caption whole and every tab in view: the dialog is as wide as its
// tabs need rather than cutting "Equipment Hours" short.
void ShowWholeTabCaptions(QTabWidget* tabs) {
  tabs->setElideMode(Qt::ElideNone);
  tabs->setUsesScrollButtons(false);
}

// Gives the page a QVBoxLayout, which AddLabelledEdit and the electrode page later cast to without
// a check. An empty explanation adds no label.
QWidget* PageWithText(QTabWidget* tabs, const QString& title, const QString& explanation) {
  auto* page = new QWidget(tabs);
  auto* layout = new QVBoxLayout(page);
  if (!explanation.isEmpty()) {
    auto* label = new QLabel(explanation, page);
    label->setWordWrap(true);
    layout->addWidget(label);
  }
  tabs->addTab(page, title);
  return page;
}

// The page must come from PageWithText, as the cast of its layout is unchecked. The closing
// stretch keeps the caption and the field together at the top.
QLineEdit* AddLabelledEdit(QWidget* page, const char* name, const QString& caption) {
  auto* edit = new QLineEdit(page);
  edit->setObjectName(QString::fromLatin1(name));
  auto* label = new QLabel(caption, page);
  label->setBuddy(edit);
  auto* layout = static_cast<QVBoxLayout*>(page->layout());
  layout->addWidget(label);
  layout->addWidget(edit);
  layout->addStretch(1);
  return edit;
}

// Makes one row per key, so a row number is also the index into the values the table shows.
QTableWidget* AddValueList(QWidget* page, const QString& name, const QStringList& titles,
                           const QStringList& keys) {
  auto* table = new QTableWidget(static_cast<int>(keys.size()), 2, page);
  table->setObjectName(name);
  table->setHorizontalHeaderLabels(titles);
  table->verticalHeader()->setVisible(false);
  table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  table->horizontalHeader()->setStretchLastSection(true);
  table->setSelectionMode(QAbstractItemView::SingleSelection);
  for (int row = 0; row < keys.size(); ++row) {
    auto* key = new QTableWidgetItem(keys[row]);
    key->setFlags(Qt::ItemIsEnabled);  // keys cannot be edited
    table->setItem(row, 0, key);
    // The empty item has to exist from the start, because SetCellText skips a row that has none.
    table->setItem(row, kValueColumn, new QTableWidgetItem);
  }
  page->layout()->addWidget(table);
  return table;
}

// A row without an item reads as empty text, which includes every row once CloseForm has emptied
// the tables.
std::string CellText(const QTableWidget* table, int row) {
  const QTableWidgetItem* item = table->item(row, kValueColumn);
  return item ? QStringToAnsi(item->text()) : std::string();
}

void SetCellText(QTableWidget* table, int row, const std::string& text) {
  if (QTableWidgetItem* item = table->item(row, kValueColumn)) item->setText(AnsiToQString(text));
}

std::string EditText(const QLineEdit* edit) { return QStringToAnsi(edit->text()); }
void SetEditText(QLineEdit* edit, const std::string& text) { edit->setText(AnsiToQString(text)); }

}  // namespace

// Builds the whole dialog without touching a file; the arguments are kept for Timer1Timer and the
// save. The window flags ask for a title bar without a close button, so the user leaves through
// Ok, Cancel or Escape. asRead_ starts with the defaults because
// LoadGUIWithExtendedEstimatingValues fills the fields from it at the end of this constructor.
TfrmEstimatingValues::TfrmEstimatingValues(const std::string& dataRoot, int folderNumber, int jobNumber,
                                           QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      dataRoot_(dataRoot),
      folderNumber_(folderNumber),
      jobNumber_(jobNumber),
      asRead_(DefaultExtendedEstimatingValues()),
      assembled_(DefaultExtendedEstimatingValues()) {
  setObjectName(QStringLiteral("frmEstimatingValues"));
  setWindowTitle(QStringLiteral("Estimating Values"));

  pgctrlMain_ = new QTabWidget(this);
  pgctrlMain_->setObjectName(QStringLiteral("pgctrlMain"));
  ShowWholeTabCaptions(pgctrlMain_);

  // Paint / Primer
  auto* paintPage = new QWidget(pgctrlMain_);
  auto* paintLayout = new QVBoxLayout(paintPage);
  pgctrlPaintPrimer_ = new QTabWidget(paintPage);
  pgctrlPaintPrimer_->setObjectName(QStringLiteral("pgctrlPaintPrimer"));
  ShowWholeTabCaptions(pgctrlPaintPrimer_);
  paintLayout->addWidget(pgctrlPaintPrimer_);
  pgctrlMain_->addTab(paintPage, QStringLiteral("Paint / Primer"));
  // This page has to stay first: FocusInput opens page 0 for the spraying rate and page Index + 1
  // for a coat.
  QWidget* sprayPage = PageWithText(
      pgctrlPaintPrimer_, QStringLiteral("Spray Labor"),
      QStringLiteral("The number of spraying hours is computed from the coats and the steel surface "
                     "area of the job."));
  lbledtSprayLabor_ = AddLabelledEdit(sprayPage, "lbledtSprayLabor",
                                      QStringLiteral("Each hour of spraying labor is assumed to cost: "));
  const QStringList coatKeys = {QStringLiteral("Coat Reference Name"), QStringLiteral("Cost per Gallon"),
                                QStringLiteral("Expected Sq. Ft. Coverage per Gallon"),
                                QStringLiteral("Approximate Sq. Ft. per Hour Application Rate"),
                                QStringLiteral("Estimated Overspray Percentage")};
  // Coat i of the record, counted from 0, is shown as number i + 1, so coat_info[0] appears under
  // "Coat #1".
  for (int i = 0; i < kMaxCoats; ++i) {
    QWidget* page =
        PageWithText(pgctrlPaintPrimer_, QStringLiteral("Coat #%1").arg(i + 1),
                     QStringLiteral("A coat whose reference name is N/A or blank is unused.  Every "
                                    "value may be left at zero."));
    ValueListEditorCoat_[static_cast<std::size_t>(i)] =
        AddValueList(page, QStringLiteral("ValueListEditorCoat%1").arg(i + 1),
                     {QStringLiteral("Coat Variable"), QStringLiteral("Coat Value")}, coatKeys);
  }

  // Cleaning/Prep
  QWidget* cleaningPage = PageWithText(
      pgctrlMain_, QStringLiteral("Cleaning/Prep"),
      QStringLiteral(
          "Stainless steel cleaning/prep costs are always assumed to be $0.00.  Every value may be left "
          "at zero."));
  lbledtSteelCleaningPrepCost_ =
      AddLabelledEdit(cleaningPage, "lbledtSteelCleaningPrepCost",
                      QStringLiteral("Approximate cleaning/prep cost per sq. ft. of steel:"));
  lbledtAluminumCleaningPrepCost_ =
      AddLabelledEdit(cleaningPage, "lbledtAluminumCleaningPrepCost",
                      QStringLiteral("Approximate cleaning/prep cost per sq. ft. of aluminum:"));

  // Welding
  auto* weldingPage = new QWidget(pgctrlMain_);
  auto* weldingLayout = new QVBoxLayout(weldingPage);
  pgctrlWelding_ = new QTabWidget(weldingPage);
  pgctrlWelding_->setObjectName(QStringLiteral("pgctrlWelding"));
  ShowWholeTabCaptions(pgctrlWelding_);
  weldingLayout->addWidget(pgctrlWelding_);
  pgctrlMain_->addTab(weldingPage, QStringLiteral("Welding"));
  // Both welding tables share these captions. Sizes count from 1 and rows from 0, so size 3 stands
  // in row 2.
  QStringList sizeKeys;
  for (int size = 1; size <= kWeldSizes; ++size)
    sizeKeys << AnsiToQString(TrimSpaces(WeldingElectrodeSizeText(size)) + "\"");
  // Fillet Welds must remain page 0 and Electrode Costs page 1 of the welding tabs, the numbers
  // FocusInput uses to open them.
  ValueListEditorFilletWelds_ = AddValueList(
      PageWithText(
          pgctrlWelding_, QStringLiteral("Fillet Welds"),
          QStringLiteral("Fillet weld lengths are in decimal feet.  Every value may be left at zero.")),
      QStringLiteral("ValueListEditorFilletWelds"),
      {QStringLiteral("Electrode Size"), QStringLiteral("Fillet Weld Lineal Feet")}, sizeKeys);
  ValueListEditorElectrodeCosts_ =
      AddValueList(PageWithText(pgctrlWelding_, QStringLiteral("Electrode Costs"), QString()),
                   QStringLiteral("ValueListEditorElectrodeCosts"),
                   {QStringLiteral("Electrode Size"), QStringLiteral("Electrode Cost Per Pound")}, sizeKeys);
  QWidget* electrodePage = PageWithText(pgctrlWelding_, QStringLiteral("Electrode Type"), QString());
  // Both electrode buttons have the same parent page, which is what makes Qt treat them as
  // alternatives.
  rbWeldingElectrodesAreAssumedToBeSteelOrStainlessSteel_ = new QRadioButton(
      QStringLiteral("Welding Electrodes are Assumed to be Steel or Stainless Steel"), electrodePage);
  rbWeldingElectrodesAreAssumedToBeSteelOrStainlessSteel_->setObjectName(
      QStringLiteral("rbWeldingElectrodesAreAssumedToBeSteelOrStainlessSteel"));
  rbWeldingElectrodesAreAssumedToBeSteelOrStainlessSteel_->setChecked(true);
  rbWeldingElectrodesAreAssumedToBeAluminum_ =
      new QRadioButton(QStringLiteral("Welding Electrodes are Assumed to be Aluminum"), electrodePage);
  rbWeldingElectrodesAreAssumedToBeAluminum_->setObjectName(
      QStringLiteral("rbWeldingElectrodesAreAssumedToBeAluminum"));
  electrodePage->layout()->addWidget(rbWeldingElectrodesAreAssumedToBeSteelOrStainlessSteel_);
  electrodePage->layout()->addWidget(rbWeldingElectrodesAreAssumedToBeAluminum_);
  static_cast<QVBoxLayout*>(electrodePage->layout())->addStretch(1);

  // Labour and shipping
  const QString zeroAllowed = QStringLiteral("This value may be left at zero.");
  lbledtShopLabor_ =
      AddLabelledEdit(PageWithText(pgctrlMain_, QStringLiteral("Shop Labor"), zeroAllowed), "lbledtShopLabor",
                      QStringLiteral("Each hour of shop labor is assumed to cost: "));
  lbledtFieldLabor_ =
      AddLabelledEdit(PageWithText(pgctrlMain_, QStringLiteral("Field Labor"), zeroAllowed),
                      "lbledtFieldLabor", QStringLiteral("Each hour of field labor is assumed to cost:"));
  lbledtEquipmentLabor_ =
      AddLabelledEdit(PageWithText(pgctrlMain_, QStringLiteral("Equipment Hours"), zeroAllowed),
                      "lbledtEquipmentLabor", QStringLiteral("Each equipment hour is assumed to cost:"));
  lbledtCraneLabor_ =
      AddLabelledEdit(PageWithText(pgctrlMain_, QStringLiteral("Crane Hours"), zeroAllowed),
                      "lbledtCraneLabor", QStringLiteral("Each crane hour is assumed to cost:"));
  lbledtShippingCost_ =
      AddLabelledEdit(PageWithText(pgctrlMain_, QStringLiteral("Shipping"), zeroAllowed),
                      "lbledtShippingCost", QStringLiteral("Shipping cost per CWT to job site:"));

  btbtnOk_ = new QPushButton(QStringLiteral("Ok"), this);
  btbtnOk_->setObjectName(QStringLiteral("btbtnOk"));
  btbtnOk_->setDefault(true);
  btbtnCancel_ = new QPushButton(QStringLiteral("Cancel"), this);
  btbtnCancel_->setObjectName(QStringLiteral("btbtnCancel"));
  connect(btbtnOk_, &QPushButton::clicked, this, &TfrmEstimatingValues::btbtnOkClick);
  connect(btbtnCancel_, &QPushButton::clicked, this, &TfrmEstimatingValues::btbtnCancelClick);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btbtnOk_);
  buttons->addWidget(btbtnCancel_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(pgctrlMain_, 1);
  layout->addLayout(buttons);
  resize(620, 420);

  pgctrlMain_->setCurrentIndex(0);
  pgctrlPaintPrimer_->setCurrentIndex(0);
  pgctrlWelding_->setCurrentIndex(0);
  // Fills the fields with the defaults, so they are not blank between the first show and the
  // timer.
  LoadGUIWithExtendedEstimatingValues();
  btbtnOk_->setEnabled(false);
}

// A dialog can receive several show events, for instance after being hidden; shown_ lets only the
// first start the timer.
void TfrmEstimatingValues::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (shown_) return;
  shown_ = true;
  QTimer::singleShot(kFirstShowDelayMs, this, &TfrmEstimatingValues::Timer1Timer);
}

// Reads the job's values and shows them. Text already typed would be replaced by the load, so it
// must happen only once.
void TfrmEstimatingValues::Timer1Timer() {
  if (loaded_) return;
  // Set before pending messages are processed, so a second call arriving during that or during the
  // read returns at once.
  loaded_ = true;
  DisableFormAndMenusForBusyState(this, nullptr, Qt::WaitCursor);
  // Gives the window a chance to show its busy state before the read blocks it.
  ProcessPendingMessages();
  // Falls back to the default file and then to zeros, and reports a damaged file itself, so a
  // usable record comes back in those cases too.
  asRead_ = ReadExtendedEstimatingValues(dataRoot_, folderNumber_, jobNumber_);
  // asRead_ stays as the yardstick for changes from here on, while Ok writes its result into
  // assembled_.
  assembled_ = asRead_;
  LoadGUIWithExtendedEstimatingValues();
  EnableFormAfterBusyState(this, Qt::ArrowCursor, nullptr);
}

// Copies asRead_ into the fields, not assembled_, so calling it again would discard what the user
// has typed.
void TfrmEstimatingValues::LoadGUIWithExtendedEstimatingValues() {
  const TEstimatingValuesEntry entry = LoadEstimatingValuesEntry(asRead_);
  SetEditText(lbledtSprayLabor_, entry.SprayLabor);
  for (int i = 0; i < kMaxCoats; ++i) {
    QTableWidget* table = ValueListEditorCoat_[static_cast<std::size_t>(i)];
    const TEstimatingValuesEntry::Coat& coat = entry.Coats[static_cast<std::size_t>(i)];
    SetCellText(table, kRowName, coat.Name);
    SetCellText(table, kRowCostPerGallon, coat.CostPerGallon);
    SetCellText(table, kRowCoverage, coat.Coverage);
    SetCellText(table, kRowApplicationRate, coat.ApplicationRate);
    SetCellText(table, kRowOverspray, coat.Overspray);
  }
  for (int size = 0; size < kWeldSizes; ++size) {
    SetCellText(ValueListEditorFilletWelds_, size, entry.FilletWeldFeet[static_cast<std::size_t>(size)]);
    SetCellText(ValueListEditorElectrodeCosts_, size, entry.ElectrodeCost[static_cast<std::size_t>(size)]);
  }
  // Exactly one of the two calls passes true, and that one settles the choice: checking a button
  // clears the other, while Qt ignores clearing the checked button of an exclusive group. The
  // result is therefore the same whichever was checked before.
  rbWeldingElectrodesAreAssumedToBeAluminum_->setChecked(entry.AluminumElectrodes);
  rbWeldingElectrodesAreAssumedToBeSteelOrStainlessSteel_->setChecked(!entry.AluminumElectrodes);
  SetEditText(lbledtSteelCleaningPrepCost_, entry.SteelPrep);
  SetEditText(lbledtAluminumCleaningPrepCost_, entry.AluminumPrep);
  SetEditText(lbledtShopLabor_, entry.ShopLabor);
  SetEditText(lbledtFieldLabor_, entry.FieldLabor);
  SetEditText(lbledtEquipmentLabor_, entry.EquipmentLabor);
  SetEditText(lbledtCraneLabor_, entry.CraneLabor);
  SetEditText(lbledtShippingCost_, entry.Shipping);
}

// Collects the texts just as they stand and checks nothing; TransferEstimatingValuesEntry deals
// with their content. The indexes and rows mirror LoadGUIWithExtendedEstimatingValues, so a field
// added to one must be added to the other.
TEstimatingValuesEntry TfrmEstimatingValues::EntryTexts() const {
  TEstimatingValuesEntry entry;
  entry.SprayLabor = EditText(lbledtSprayLabor_);
  for (int i = 0; i < kMaxCoats; ++i) {
    const QTableWidget* table = ValueListEditorCoat_[static_cast<std::size_t>(i)];
    TEstimatingValuesEntry::Coat& coat = entry.Coats[static_cast<std::size_t>(i)];
    coat.Name = CellText(table, kRowName);
    coat.CostPerGallon = CellText(table, kRowCostPerGallon);
    coat.Coverage = CellText(table, kRowCoverage);
    coat.ApplicationRate = CellText(table, kRowApplicationRate);
    coat.Overspray = CellText(table, kRowOverspray);
  }
  for (int size = 0; size < kWeldSizes; ++size) {
    entry.FilletWeldFeet[static_cast<std::size_t>(size)] = CellText(ValueListEditorFilletWelds_, size);
    entry.ElectrodeCost[static_cast<std::size_t>(size)] = CellText(ValueListEditorElectrodeCosts_, size);
  }
  entry.SteelElectrodes = rbWeldingElectrodesAreAssumedToBeSteelOrStainlessSteel_->isChecked();
  entry.AluminumElectrodes = rbWeldingElectrodesAreAssumedToBeAluminum_->isChecked();
  entry.SteelPrep = EditText(lbledtSteelCleaningPrepCost_);
  entry.AluminumPrep = EditText(lbledtAluminumCleaningPrepCost_);
  entry.ShopLabor = EditText(lbledtShopLabor_);
  entry.FieldLabor = EditText(lbledtFieldLabor_);
  entry.EquipmentLabor = EditText(lbledtEquipmentLabor_);
  entry.CraneLabor = EditText(lbledtCraneLabor_);
  entry.Shipping = EditText(lbledtShippingCost_);
  return entry;
}

// Converts the field texts into newExtendedEstimatingInfo. An error of 0 means success; with any
// other value the caller must not save the record, and the focus has already moved to the field
// named by place.
void TfrmEstimatingValues::TransferGUIDataToDataStructures(
    extended_estimating_record& newExtendedEstimatingInfo, int& error) {
  EstimatingValuesErrorPlace place;
  error = TransferEstimatingValuesEntry(EntryTexts(), asRead_, newExtendedEstimatingInfo, place);
  if (error != 0) FocusInput(place);
}

// Brings the field behind an entry error into view and gives it the focus. The switch picks either
// a table with its row or a single edit, plus the inner tabs where there are any; the code after
// it opens the tabs from that. For CoatOverspray with Index 2 it opens inner page 3, "Coat #3",
// and selects row 4.
void TfrmEstimatingValues::FocusInput(const EstimatingValuesErrorPlace& place) {
  using In = EstimatingValuesInput;
  QWidget* mainPage = nullptr;
  QTabWidget* innerTabs = nullptr;
  int innerPage = 0;
  QWidget* input = nullptr;
  QTableWidget* table = nullptr;
  int row = 0;
  switch (place.Input) {
    // No field is to blame, so tabs and focus stay where they are.
    case In::None:
      return;
    case In::SprayLabor:
      innerTabs = pgctrlPaintPrimer_;
      input = lbledtSprayLabor_;
      break;
    case In::CoatName:
    case In::CoatCostPerGallon:
    case In::CoatCoverage:
    case In::CoatApplicationRate:
    case In::CoatOverspray:
      innerTabs = pgctrlPaintPrimer_;
      // Index counts coats from 0, and page 0 is Spray Labor, hence the 1 added.
      innerPage = place.Index + 1;
      table = ValueListEditorCoat_[static_cast<std::size_t>(place.Index)];
      // Needs the five coat inputs to be consecutive in EstimatingValuesInput and in the order of
      // CoatRow. CoatCoverage lies 2 after CoatName and so gives kRowCoverage.
      row = static_cast<int>(place.Input) - static_cast<int>(In::CoatName);
      break;
    case In::FilletWeldFeet:
      // innerPage keeps its initial 0 here, which is the Fillet Welds page.
      innerTabs = pgctrlWelding_;
      table = ValueListEditorFilletWelds_;
      row = place.Index;
      break;
    case In::ElectrodeCost:
      innerTabs = pgctrlWelding_;
      innerPage = 1;
      table = ValueListEditorElectrodeCosts_;
      row = place.Index;
      break;
    case In::SteelPrep:
      input = lbledtSteelCleaningPrepCost_;
      break;
    case In::AluminumPrep:
      input = lbledtAluminumCleaningPrepCost_;
      break;
    case In::ShopLabor:
      input = lbledtShopLabor_;
      break;
    case In::FieldLabor:
      input = lbledtFieldLabor_;
      break;
    case In::EquipmentLabor:
      input = lbledtEquipmentLabor_;
      break;
    case In::CraneLabor:
      input = lbledtCraneLabor_;
      break;
    case In::Shipping:
      input = lbledtShippingCost_;
      break;
  }
  if (innerTabs) {
    // Both inner tab widgets were created with their main page as parent, so the parent is the
    // page to open.
    mainPage = innerTabs->parentWidget();
    innerTabs->setCurrentIndex(innerPage);
  } else {
    // Climbs from the edit through its parents until one of them is a page of the main tabs. The
    // widgets above that page are not pages themselves, so going on to the top does not change the
    // result.
    for (QWidget* w = input; w; w = w->parentWidget()) {
      if (pgctrlMain_->indexOf(w) >= 0) mainPage = w;
    }
  }
  // The tabs are switched before the focus is set, so that the field is visible when it receives
  // it.
  if (mainPage) pgctrlMain_->setCurrentWidget(mainPage);
  if (table) {
    table->setCurrentCell(row, kValueColumn);
    table->setFocus();
  } else if (input) {
    input->setFocus();
  }
}

// Ends the dialog without asking anything. The tables are emptied first, so the entry texts cannot
// be collected any more after this; whatever is to be saved must already be in assembled_.
void TfrmEstimatingValues::CloseForm(bool accepted) {
  for (QTableWidget* table : ValueListEditorCoat_) table->setRowCount(0);
  ValueListEditorFilletWelds_->setRowCount(0);
  ValueListEditorElectrodeCosts_->setRowCount(0);
  if (accepted) {
    QDialog::accept();
  } else {
    // Named with its class on purpose: the overridden reject would put the cancel question to the
    // user again.
    QDialog::reject();
  }
}

// Converts, compares and saves, and closes only when there was nothing to save or the save
// succeeded. The message boxes let events through while they wait, so the flag turns away further
// clicks on either button until this one is finished.
void TfrmEstimatingValues::btbtnOkClick() {
  if (ButtonClickIsAlreadyBeingProcessed) return;
  ButtonClickIsAlreadyBeingProcessed = true;
  btbtnOk_->setEnabled(false);
  int error = 0;
  TransferGUIDataToDataStructures(assembled_, error);
  bool close = false;
  // The focus already stands on the faulty field when the message appears, so the user can correct
  // it as soon as the message is gone.
  if (error != 0) {
    ShowErrorMessage(EstimatingValuesErrorText(error));
  } else if (!ExtendedEstimatingValuesDiffer(assembled_, asRead_)) {
    close = true;
  } else {
    const std::string question =
        "Changes were just made to the extended estimating values." + DoubleLineBreak +
        "If you choose to save the new values as defaults, they will automatically "
        "apply to any new jobs you create from this point forward.  Existing jobs "
        "for which you've already set up job-specific extended estimating values will "
        "not be affected." +
        DoubleLineBreak +
        "Whether or not you save the values as the new defaults, they will be "
        "saved with this particular job." +
        DoubleLineBreak + "Do you want to save the changes as the new default values?";
    // The answer decides only about the defaults; the job's own file is written with No as well.
    const bool asDefaults = AskYesNo(question);
    try {
      // The hold is asked for before anything is written, and inside the try, so a KvError from it
      // is shown and keeps the editor open just as a failed write does.
      AskJobHold(AskHold, JobWrite::Entries);
      // The job's file is written first, then the defaults. If only the second write fails, the
      // job already has the new values; asRead_ is unchanged, so the next Ok still sees a
      // difference and writes again.
      WriteExtendedEstimatingValues(dataRoot_, folderNumber_, jobNumber_, assembled_, asDefaults);
      close = true;
    } catch (const KvError& e) {
      // Nothing typed is lost: the editor stays open for another try.
      ShowErrorMessage(e.Message());
    }
  }
  // The button and the flag are restored on every path that reaches here, so after an error or a
  // failed save the user can press Ok again.
  btbtnOk_->setEnabled(true);
  ButtonClickIsAlreadyBeingProcessed = false;
  if (close) CloseForm(true);
}

// Asks for confirmation whether or not anything was changed, since the fields are not compared
// with asRead_ here. Any answer but Yes returns to the editor with the entries intact.
void TfrmEstimatingValues::btbtnCancelClick() {
  if (ButtonClickIsAlreadyBeingProcessed) return;
  ButtonClickIsAlreadyBeingProcessed = true;
  btbtnCancel_->setEnabled(false);
  const MessageButton answer = Messages().Show(
      {MessageKind::Confirmation,
       "If you've made changes any changes to the extended estimating values, those changes will be lost by "
       "canceling now.  Are you sure you want to cancel?",
       {MessageButton::Yes, MessageButton::No},
       {},
       MessageButton::No});
  btbtnCancel_->setEnabled(true);
  // Released before closing, so that a No leaves both buttons working.
  ButtonClickIsAlreadyBeingProcessed = false;
  if (answer == MessageButton::Yes) CloseForm(false);
}

// Sends Escape through the same question and the same guard as the Cancel button; while a click is
// being processed it therefore does nothing.
void TfrmEstimatingValues::reject() { btbtnCancelClick(); }

}  // namespace kv
