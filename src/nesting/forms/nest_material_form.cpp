/*
 * Builds the dialog that gathers the options of a nest and then runs it. The constructor makes and
 * connects the controls; the first show checks the radio button for the allowed kind, and from
 * there the toggled signals drive KindChosen, SourceChosen and the inventory settings. These steps
 * share choices_ and the open-job slots holding the stock-list jobs. btnBeginNestClick turns both
 * into run options and job numbers, runs the engine window, then handles the inventory update, the
 * Stocks file, the slots and the final sort. That order matters, because the inventory steps still
 * ask the hold on a slot.
 */
#include "nesting/forms/nest_material_form.h"

#include <QApplication>
#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QThread>
#include <QVBoxLayout>

#include "files/opened_folder.h"
#include "nesting/forms/length_nesting_values_forms.h"
#include "nesting/forms/nesting_engine_form.h"
#include "nesting/forms/plate_nesting_values_form.h"
#include "nesting/forms/shearing_thresholds_form.h"
#include "nesting/nest_material_sources.h"
#include "nesting/nest_work_folder.h"
#include "processing/forms/sorting_engine_form.h"
#include "shared/kv_error.h"
#include "shared/start_tag.h"
#include "shared/user_messages.h"
#include "store/job_paths.h"

namespace kv {
namespace {

QRadioButton* Radio(const char* name, const QString& text, QButtonGroup* group) {
  // Made without a parent: the group makes the buttons exclusive but does not own them. Adding the
  // button to a group box's layout gives it its parent, which then deletes it.
  auto* button = new QRadioButton(text);
  button->setObjectName(QString::fromLatin1(name));
  group->addButton(button);
  return button;
}

QPushButton* Button(const char* name, const QString& text) {
  auto* button = new QPushButton(text);
  button->setObjectName(QString::fromLatin1(name));
  return button;
}

QLabel* WrappedLabel(const QString& text) {
  auto* label = new QLabel(text);
  label->setWordWrap(true);
  return label;
}

// True for the three sources where kSecondJobSlot holds an in-house list. SupplierStock is not one
// of them, although it uses the same slot for its supplier list.
bool IsInHouseSource(TInventorySource source) {
  return source == TInventorySource::InHouseInventory ||
         source == TInventorySource::InHouseInventoryThenSupplierStock ||
         source == TInventorySource::InHouseInventoryThenStandardStocks;
}

}  // namespace

// Keeps openJob by reference, so it must outlive the dialog; services is held as its own copy. No
// kind or source is checked here, because the caller sets TypesToNest after construction; the
// first choice waits for FormShow.
TNestMaterialForm::TNestMaterialForm(OpenJob& openJob, TNestMaterialServices services, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      openJob_(openJob),
      services_(std::move(services)) {
  setObjectName(QStringLiteral("NestMaterialForm"));
  setWindowTitle(QStringLiteral("Nest Material"));
  auto* layout = new QVBoxLayout(this);

  auto* kinds = new QGroupBox(QStringLiteral("Material TypesTo Nest"));
  auto* kindGroup = new QButtonGroup(this);
  rbLinealOnly_ = Radio("rbLinealOnly",
                        QStringLiteral("Nest only lineal types (Beams, Channels, Angles, etc.)"), kindGroup);
  rbPlateOnly_ = Radio(
      "rbPlateOnly",
      QStringLiteral("Only plate types (Plates, Checkered Plates and Bar Grating) are nested."), kindGroup);
  rbLinealAndPlate_ =
      Radio("rbLinealAndPlate", QStringLiteral("All types, whether lineal or plate, are nested."), kindGroup);
  auto* kindsLayout = new QVBoxLayout(kinds);
  for (QRadioButton* b : {rbLinealOnly_, rbPlateOnly_, rbLinealAndPlate_}) kindsLayout->addWidget(b);
  layout->addWidget(kinds);

  auto* sources =
      new QGroupBox(QStringLiteral("Source of Length-Nesting Stocks (does not affect Plate-Nesting)"));
  auto* sourceGroup = new QButtonGroup(this);
  rbStandardStocks_ =
      Radio("rbStandardStocks",
            QStringLiteral("Use unlimited quantities of standard stocks (don't access any inventory)"),
            sourceGroup);
  rbInHouseInventory_ = Radio(
      "rbInHouseInventory", QStringLiteral("Pull stocks only from an in-house inventory list."), sourceGroup);
  rbSupplierStock_ =
      Radio("rbSupplierStock", QStringLiteral("Draw stocks only from a supplier stock list."), sourceGroup);
  rbInHouseInventoryThenSupplierStock_ = Radio(
      "rbInHouseInventoryThenSupplierStock",
      QStringLiteral("First use an in-house inventory list, then use a supplier stock list."), sourceGroup);
  rbInHouseInventoryThenStandardStocks_ =
      Radio("rbInHouseInventoryThenStandardStocks",
            QStringLiteral(
                "First nest into in-house inventory, then into unlimited quantities of standard stocks."),
            sourceGroup);
  auto* sourcesLayout = new QVBoxLayout(sources);
  for (QRadioButton* b : {rbStandardStocks_, rbInHouseInventory_, rbSupplierStock_,
                          rbInHouseInventoryThenSupplierStock_, rbInHouseInventoryThenStandardStocks_})
    sourcesLayout->addWidget(b);
  layout->addWidget(sources);

  auto* intensity = new QGroupBox(QStringLiteral("Nesting Intensity"));
  auto* intensityLayout = new QGridLayout(intensity);
  intensityLayout->addWidget(
      WrappedLabel(
          QStringLiteral("You may specify how hard the nesting engine will work to find an optimal cut.")),
      0, 0, 1, 2);
  intensityLayout->addWidget(
      WrappedLabel(
          QStringLiteral("Higher intensity results in longer nesting times but may yield better accuracy.")),
      1, 0, 1, 2);
  intensityLayout->addWidget(new QLabel(QStringLiteral("Intensity Level:")), 2, 0);
  spnedtIntensityLevel_ = new QSpinBox;
  spnedtIntensityLevel_->setObjectName(QStringLiteral("spnedtIntensityLevel"));
  // The range also bounds IntensityLevel_, which follows this box once the handler below is
  // connected.
  spnedtIntensityLevel_->setRange(1, 10);
  intensityLayout->addWidget(spnedtIntensityLevel_, 2, 1, Qt::AlignLeft);
  layout->addWidget(intensity);

  grpbxCPUCoreManagement_ = new QGroupBox(QStringLiteral("CPU Core Management"));
  grpbxCPUCoreManagement_->setObjectName(QStringLiteral("grpbxCPUCoreManagement"));
  auto* coresLayout = new QGridLayout(grpbxCPUCoreManagement_);
  // The "(n)" in this text is a placeholder that is replaced further down, once the number of
  // cores is known.
  lblCoreInfo_ = WrappedLabel(
      QStringLiteral("Nesting can utilize up to (n) CPU cores.  Specify the maximum cores you allow to be "
                     "used.  The system will "
                     "utilize up to that many if it determines that doing so will speed the process."));
  lblCoreInfo_->setObjectName(QStringLiteral("lblCoreInfo"));
  coresLayout->addWidget(lblCoreInfo_, 0, 0, 1, 2);
  coresLayout->addWidget(new QLabel(QStringLiteral("Maximum Cores to Utilize:")), 1, 0);
  spnedtCPUCores_ = new QSpinBox;
  spnedtCPUCores_->setObjectName(QStringLiteral("spnedtCPUCores"));
  coresLayout->addWidget(spnedtCPUCores_, 1, 1, Qt::AlignLeft);
  layout->addWidget(grpbxCPUCoreManagement_);

  auto* editors = new QHBoxLayout;
  auto* btnLength = Button("btnLengthNestingParameters", QStringLiteral("Length-Nesting Parameters"));
  auto* btnPlate = Button("btnPlateNestingParameters", QStringLiteral("Plate-Nesting Parameters"));
  btnInventorySettings_ = Button("btnInventorySettings", QStringLiteral("Inventory Settings"));
  auto* btnShearing = Button("btnShearingThresholds", QStringLiteral("ShearingThresholds"));
  for (QPushButton* b : {btnLength, btnPlate, btnInventorySettings_, btnShearing}) editors->addWidget(b);
  layout->addLayout(editors);
  auto* ending = new QHBoxLayout;
  ending->addStretch();
  btnBeginNest_ = Button("btnBeginNest", QStringLiteral("Begin Nest"));
  btnBeginNest_->setDefault(true);
  auto* btnCancel = Button("btnCancel", QStringLiteral("Cancel"));
  ending->addWidget(btnBeginNest_);
  ending->addWidget(btnCancel);
  layout->addLayout(ending);

  // Creation: the defaults of a nest.
  spnedtIntensityLevel_->setValue(IntensityLevel_);
  // A processorCount of 0 or less asks Qt, which answers 1 when it cannot detect the number of
  // processors.
  const int processors =
      services_.processorCount > 0 ? services_.processorCount : QThread::idealThreadCount();
  NumThreads_ = DefaultNestingCores(processors);
  // The range goes first because setValue clamps to the range in force. A new spin box stops at
  // 99, so a value of 128 set before the range would be cut to 99 and no longer match NumThreads_.
  spnedtCPUCores_->setRange(1, NumThreads_);
  spnedtCPUCores_->setValue(NumThreads_);
  // With 4 cores the label reads "up to 4 CPU cores" and the spin box runs from 1 to 4, starting
  // at 4.
  lblCoreInfo_->setText(lblCoreInfo_->text().replace(QStringLiteral("(n)"), QString::number(NumThreads_)));

  // Connected after the defaults are set, so filling the boxes above runs no handler. From here on
  // the two members follow the boxes, and the nest reads the members.
  connect(spnedtIntensityLevel_, &QSpinBox::valueChanged, this, [this](int v) { IntensityLevel_ = v; });
  connect(spnedtCPUCores_, &QSpinBox::valueChanged, this, [this](int v) { NumThreads_ = v; });
  // toggled also fires for the button that loses its check. Acting only when it is on gives one
  // KindChosen per change, for the new kind.
  connect(rbLinealOnly_, &QRadioButton::toggled, this, [this](bool on) {
    if (on) KindChosen(TTypesToNest::LinealOnly);
  });
  connect(rbPlateOnly_, &QRadioButton::toggled, this, [this](bool on) {
    if (on) KindChosen(TTypesToNest::PlateOnly);
  });
  connect(rbLinealAndPlate_, &QRadioButton::toggled, this, [this](bool on) {
    if (on) KindChosen(TTypesToNest::LinealAndPlate);
  });
  // Needs the five source buttons to exist, since SourceButton returns the members as they are
  // now. The source is captured by value because the loop variable changes with each pass.
  for (const TInventorySource source :
       {TInventorySource::StandardStocks, TInventorySource::InHouseInventory, TInventorySource::SupplierStock,
        TInventorySource::InHouseInventoryThenSupplierStock,
        TInventorySource::InHouseInventoryThenStandardStocks}) {
    connect(SourceButton(source), &QRadioButton::toggled, this, [this, source](bool on) {
      if (on) SourceChosen(source);
    });
  }
  // Both are evaluated at the click, not here, so an editor opens on the folder and job that the
  // open-job slot holds at that moment. They are copied into the handlers, which outlive this
  // constructor.
  const auto root = [this] { return openJob_.RootDir; };
  const auto job = [this] { return openJob_.Slot(kOpenJobSlot); };
  connect(btnLength, &QPushButton::clicked, this, [this, root, job] {
    TfrmLengthNestingValuesMainScreen values(root(), job().Folder.Index, job().Job.Index, this);
    // AskHold is set before exec, so the editor has the hold check for the whole time it is open.
    values.AskHold = openJob_.HoldCheck();
    values.exec();
  });
  connect(btnPlate, &QPushButton::clicked, this, [this, root, job] {
    TfrmPlateNestingValues values(root(), job().Folder.Index, job().Job.Index, this,
                                  services_.listColorStyle);
    values.AskHold = openJob_.HoldCheck();
    values.exec();
  });
  connect(btnShearing, &QPushButton::clicked, this, [this, root, job] {
    TfrmPlateShearingThresholds thresholds(root(), job().Folder.Index, job().Job.Index, this);
    thresholds.AskHold = openJob_.HoldCheck();
    thresholds.exec();
  });
  connect(btnInventorySettings_, &QPushButton::clicked, this, [this] { LaunchInventorySettingsForm(); });
  connect(btnBeginNest_, &QPushButton::clicked, this, [this] { btnBeginNestClick(); });
  connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
}

// Maps a source to its radio button. The last case leaves the switch for the final return, so a
// button is returned on every path.
QRadioButton* TNestMaterialForm::SourceButton(TInventorySource source) const {
  switch (source) {
    case TInventorySource::StandardStocks:
      return rbStandardStocks_;
    case TInventorySource::InHouseInventory:
      return rbInHouseInventory_;
    case TInventorySource::SupplierStock:
      return rbSupplierStock_;
    case TInventorySource::InHouseInventoryThenSupplierStock:
      return rbInHouseInventoryThenSupplierStock_;
    case TInventorySource::InHouseInventoryThenStandardStocks:
      break;
  }
  return rbInHouseInventoryThenStandardStocks_;
}

// Qt can send a show event more than once for the same dialog; FormShow itself makes sure that its
// setup runs once.
void TNestMaterialForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}

void TNestMaterialForm::FormShow() {
  // A later show must not set the kind again: that would put the source back to standard stocks
  // and lose what the user chose.
  if (OnShowEventPreviouslyEncountered_) return;
  OnShowEventPreviouslyEncountered_ = true;
  // A maximum of 1 leaves nothing to choose; NumThreads_ is then already 1.
  if (spnedtCPUCores_->maximum() == 1) grpbxCPUCoreManagement_->hide();
  // Checking a button here is what starts the dialog's state. For LinealOnly, setChecked calls
  // KindChosen, which enables the sources and checks standard stocks; that calls SourceChosen,
  // which enables Begin Nest. For a single kind the other two buttons are disabled first, while
  // LinealAndPlate leaves all three open so that the user can narrow the nest.
  switch (TypesToNest) {
    case TTypesToNest::LinealOnly:
      rbPlateOnly_->setEnabled(false);
      rbLinealAndPlate_->setEnabled(false);
      rbLinealOnly_->setChecked(true);
      break;
    case TTypesToNest::PlateOnly:
      rbLinealOnly_->setEnabled(false);
      rbLinealAndPlate_->setEnabled(false);
      rbPlateOnly_->setChecked(true);
      break;
    case TTypesToNest::LinealAndPlate:
      rbLinealAndPlate_->setChecked(true);
      break;
  }
}

// Applies a kind of material and resets the stock source with it. Plate-only nests take no length
// stocks, so the inventory choices are cleared and the sources disabled; the other two kinds start
// again from standard stocks.
void TNestMaterialForm::KindChosen(TTypesToNest kind) {
  if (kind == TTypesToNest::PlateOnly) {
    btnBeginNest_->setEnabled(true);
    ClearInventoryChoicesForPlateOnly(openJob_, choices_);
    DisableAllInventorySourceButtons();
    btnInventorySettings_->setEnabled(false);
    // TypesToNest is both the caller's input and the user's answer: FormShow reads it once, and
    // btnBeginNestClick passes the latest value to the run.
    TypesToNest = kind;
    return;
  }
  EnableAllInventorySourceButtons();
  // Standard stocks again, whatever was chosen before: its handler runs
  // even when its button is already checked.
  if (rbStandardStocks_->isChecked())
    SourceChosen(TInventorySource::StandardStocks);
  else
    rbStandardStocks_->setChecked(true);
  btnInventorySettings_->setEnabled(false);
  TypesToNest = kind;
}

void TNestMaterialForm::EnableAllInventorySourceButtons() {
  rbStandardStocks_->setEnabled(true);
  // Without the inventory settings no stock list can be chosen.
  const bool inventory = static_cast<bool>(services_.editInventorySettings);
  for (QRadioButton* b : {rbInHouseInventory_, rbSupplierStock_, rbInHouseInventoryThenSupplierStock_,
                          rbInHouseInventoryThenStandardStocks_})
    b->setEnabled(inventory);
}

// Disabling does not uncheck, so the last source stays marked during a plate-only choice.
// KindChosen therefore has to handle a standard-stocks button that is already checked when a
// lineal kind comes back.
void TNestMaterialForm::DisableAllInventorySourceButtons() {
  for (QRadioButton* b : {rbStandardStocks_, rbInHouseInventory_, rbSupplierStock_,
                          rbInHouseInventoryThenSupplierStock_, rbInHouseInventoryThenStandardStocks_})
    b->setEnabled(false);
}

// Records the new source, then opens the inventory settings at once for a source that needs a
// stock list. Standard stocks need none, so Begin Nest is available straight away.
void TNestMaterialForm::SourceChosen(TInventorySource source) {
  ChangeInventorySource(openJob_, choices_, source);
  if (source == TInventorySource::StandardStocks) {
    btnInventorySettings_->setEnabled(false);
    btnBeginNest_->setEnabled(true);
    return;
  }
  btnInventorySettings_->setEnabled(true);
  // Set before the settings open, because LaunchInventorySettingsForm leaves the button alone when
  // the user cancels there.
  btnBeginNest_->setEnabled(OkToEnableBeginNestButton(openJob_, source));
  LaunchInventorySettingsForm();
}

void TNestMaterialForm::LaunchInventorySettingsForm() {
  if (!services_.editInventorySettings) return;
  // The service edits a copy, so a cancelled edit leaves choices_ as it was.
  TInventoryChoices edited = choices_;
  if (!services_.editInventorySettings(openJob_, edited, this)) return;
  choices_ = edited;
  // Tested again because the settings may have filled the slots, and against the source in the
  // accepted choices rather than the one first asked for.
  btnBeginNest_->setEnabled(OkToEnableBeginNestButton(openJob_, choices_.InventorySource));
}

// Collects the folder and job numbers for the run from the open-job slots. Numbers that the source
// does not use keep the defaults of TNestingRunJobs.
TNestingRunJobs TNestMaterialForm::RunJobs() const {
  TNestingRunJobs jobs;
  jobs.DataRoot = openJob_.RootDir;
  jobs.FolderNumber = openJob_.Slot(kOpenJobSlot).Folder.Index;
  jobs.JobNumber = openJob_.Slot(kOpenJobSlot).Job.Index;
  const TFolderAndJobCombo& second = openJob_.Slot(kSecondJobSlot);
  const TFolderAndJobCombo& third = openJob_.Slot(kSupplierStockSlot);
  const TInventorySource source = choices_.InventorySource;
  if (IsInHouseSource(source)) {
    jobs.InHouseFolderNumber = second.Folder.Index;
    jobs.InHouseJobNumber = second.Job.Index;
  }
  // The supplier list moves with the source. SupplierStock alone has it in kSecondJobSlot;
  // InHouseInventoryThenSupplierStock has the in-house list there and the supplier list in
  // kSupplierStockSlot. The other three sources have no supplier list, so the pointer stays null.
  const TFolderAndJobCombo* supplier = source == TInventorySource::SupplierStock ? &second
                                       : source == TInventorySource::InHouseInventoryThenSupplierStock
                                           ? &third
                                           : nullptr;
  if (supplier != nullptr) {
    jobs.SupplierFolderNumber = supplier->Folder.Index;
    jobs.SupplierJobNumber = supplier->Job.Index;
  }
  return jobs;
}

// Runs the nest with the chosen options, does the follow-up work and closes the dialog. The dialog
// is accepted however the run or the inventory update ended.
void TNestMaterialForm::btnBeginNestClick() {
  setCursor(Qt::WaitCursor);
  // Taking the focus from a spin box makes it settle text that is still half typed, which can
  // change IntensityLevel_ or NumThreads_ before they are copied below.
  setFocus();
  const TInventorySource source = choices_.InventorySource;
  const TFolderAndJobCombo& second = openJob_.Slot(kSecondJobSlot);
  TNestingRunOptions options;
  options.InventorySource = source;
  options.RemoveInHouseStocks = choices_.RemoveInHouseStocks;
  options.InventoryAddBackMode = choices_.InventoryAddBackMode;
  options.MinDropLengthToAddBackInFeet = choices_.MinDropLengthToAddBack;
  options.InventoryDriveAndPath = GetFolderDirectory(openJob_.RootDir, second.Folder.Index);
  const TNestingRunJobs jobs = RunJobs();
  // A job number above 0 means that RunJobs found a stock-list job; otherwise the suffix keeps its
  // default.
  if (jobs.InHouseJobNumber > 0)
    options.InHouseInventoryJobFilenameSuffix = GetJobFileSuffix(jobs.InHouseJobNumber);
  if (jobs.SupplierJobNumber > 0)
    options.SupplierStockJobFilenameSuffix = GetJobFileSuffix(jobs.SupplierJobNumber);
  options.IntensityLevel = IntensityLevel_;
  options.NumThreads = NumThreads_;
  options.TypesToNest = TypesToNest;

  // Each engine falls back by itself, so a caller can replace the length engine and keep the real
  // plate engine, or the reverse.
  TNestingEngines engines = services_.engines;
  const TNestingEngines real = DefaultNestingEngines();
  if (!engines.Length) engines.Length = real.Length;
  if (!engines.Plate) engines.Plate = real.Plate;
  const bool normalScheme = openJob_.Shipping.JobUsesNormalPieceMarkScheme;
  bool sortTheMainJob = false;
  bool updateInventory = false;
  std::string stocksFileName;
  {
    // The results are copied out before this scope ends, so the progress window is destroyed
    // before the inventory update and the sorts show anything of their own.
    TfrmNestingEngine run(jobs, engines, services_.startTag.empty() ? StartTag : services_.startTag,
                          normalScheme, this);
    run.Options = options;
    run.AskHold = openJob_.HoldCheck();
    run.exec();
    sortTheMainJob = run.SortTheMainJob;
    updateInventory = run.UpdateInventory;
    stocksFileName = run.StocksFileName;
  }

  // Runs when the nest asks for it and a service was handed in. It must come before the slots are
  // released, because its hold check is for kSecondJobSlot.
  if (updateInventory && services_.updateInventory) {
    const int status =
        services_.updateInventory(options.InventoryDriveAndPath, options.InHouseInventoryJobFilenameSuffix,
                                  stocksFileName, openJob_.SlotHoldCheck(kSecondJobSlot), this);
    if (status == 1) {
      // The in-house list is sorted again only after a completed update, and still under the hold
      // of its slot.
      SortInHouseInventoryBySize(TJobToSort{openJob_.RootDir, jobs.InHouseFolderNumber, jobs.InHouseJobNumber,
                                            true, openJob_.SlotHoldCheck(kSecondJobSlot)},
                                 this);
    } else {
      ShowErrorMessage("The Inventory update operation has terminated with an error status.");
    }
  }
  // Only this nest's update reads its Stocks file: one that failed (or never
  // ran) would leave it in the job's folder for good. One that cannot be
  // deleted stays behind, read by nothing again; a folder that has left its
  // name is told.
  if (!stocksFileName.empty()) {
    try {
      DeleteNestWorkFileWherePresent(stocksFileName);
    } catch (const KvFolderMovedError& moved) {
      ShowErrorMessage(moved.what());
    } catch (const KvError&) {
    }
  }
  // The stock-list jobs can go now that the update and the in-house sort are done with them. The
  // main job has its own slot and hold check, so its sort can follow.
  if (source != TInventorySource::StandardStocks) ReleaseStockListSlots(openJob_);
  if (sortTheMainJob)
    SortJobBySizeForReports(
        TJobToSort{openJob_.RootDir, jobs.FolderNumber, jobs.JobNumber, normalScheme, openJob_.HoldCheck()},
        this);
  unsetCursor();
  QDialog::accept();
}

// Also reached through reject(), which the class overrides to call this, so the Escape key
// releases the stock-list jobs too.
void TNestMaterialForm::btnCancelClick() {
  ReleaseStockListSlots(openJob_);
  // The qualified call is needed: a plain reject() would come back to btnCancelClick and recurse
  // without end.
  QDialog::reject();
}

void ShowNestMaterialForm(OpenJob& openJob, TTypesToNest typesToNest, QWidget* parent,
                          const TNestMaterialServices& services) {
  TNestMaterialForm form(openJob, services, parent);
  // Must be set before exec, because FormShow reads it when the dialog first shows.
  form.TypesToNest = typesToNest;
  form.exec();
}

}  // namespace kv
