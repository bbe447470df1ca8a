/*
 * Shows the buy-list options as check boxes and, on the Generate button, builds the buy list of
 * the job in the first slot and writes it to the job in the second. The constructor lays out the
 * window, the first show starts a short timer, and the timer loads the saved options into the
 * boxes. Generating reads the boxes back, saves them if they differ from what was loaded, then
 * builds, writes and sorts the list. Progress updates let events through during that work, so one
 * busy flag holds off a second start, Cancel and closing until it ends.
 */
#include "nesting/forms/buy_list_generator_form.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

#include "nesting/buy_list_files.h"
#include "shared/forms/busy_state.h"
#include "shared/forms/qt_text.h"
#include "shared/forms/scrolling_form_size.h"
#include "shared/forms/wrapped_text_room.h"
#include "shared/pending_messages.h"
#include "shared/string_routines.h"
#include "shared/user_messages.h"
#include "store/job_files.h"
#include "store/material_types.h"
#include "store/open_job.h"

namespace kv {
namespace {

// Ties a check box's object name to its caption. The position in the table below is the option
// number, so an entry out of place would put a caption on the wrong option without any compile
// error.
struct OptionBoxText {
  const char* name;
  const char16_t* caption;
};

// In the order of the options file.
constexpr std::array<OptionBoxText, kBuyListOptionCount> kOptionBoxes{{
    {"cbSupplierStocksTransferToBuyList", u"Stocks from outside suppliers"},
    {"cbSupplierStockBecomesItemRemarks", u"\u201CSource: Supplier Stock\u201D becomes item remarks"},
    {"cbInHouseInventoryStocksTransferToBuyList", u"Stocks from in-house inventory"},
    {"cbInHouseInventoryBecomesItemRemarks", u"\u201CSource: In-House Inventory\u201D becomes item remarks"},
    {"cbTransferNonNestablesDueToInsufficientStockTransferToBuyList",
     u"Items (regardless of material type) non-nestable due to insufficient stock"},
    {"cbCarryOriginalMarksForItemsNotNestedDueToInsufficientStock",
     u"Carry original items\u2019 marks and sequences"},
    {"cbTransferNonNestableLinealItemsToBuyList", u"Lineal items not processed by the Length-Nesting Module"},
    {"cbCarryOriginalMarksForItemsNotProcessedByLengthNestingModule",
     u"Carry original items\u2019 marks and sequences"},
    {"cbTransferNonNestablePlateItemsToBuyList",
     u"Plate and Grating items not processed by the Plate-Nesting Module"},
    {"cbCarryOriginalMarksForItemsNotProcessedByPlateNestingModule",
     u"Carry original items\u2019 marks and sequences"},
    {"cbTransferBoltsToBuyList", u"Bolts"},
    {"cbCarryOriginalMarksForBolts", u"Carry original items\u2019 marks and sequences"},
    {"cbTransferMiscItemsToBuyList", u"Miscellaneous Items"},
    {"cbCarryOriginalMarksForMiscItems", u"Carry original items\u2019 marks and sequences"},
    {"cbTransferInHouseStockCamber", u"Camber gets transferred from in-house inventory stocks"},
    {"cbTransferSupplierStockCamber", u"Camber gets transferred from supplier stocks"},
}};

// Each transfer box and the box that depends on it.
constexpr std::array<std::pair<TBuyListOption, TBuyListOption>, 7> kDependentBoxes{{
    {kBuySupplierStocks, kBuySupplierStockRemarks},
    {kBuyInHouseStocks, kBuyInHouseStockRemarks},
    {kBuyItemsShortOfStock, kBuyItemsShortOfStockMarks},
    {kBuyLinealItemsNotNested, kBuyLinealItemsNotNestedMarks},
    {kBuyPlateItemsNotNested, kBuyPlateItemsNotNestedMarks},
    {kBuyBolts, kBuyBoltsMarks},
    {kBuyMiscItems, kBuyMiscItemsMarks},
}};

// Plain text is forced because a QLabel otherwise guesses whether its text is rich text. The
// parent owns the label.
QLabel* WrappedLabel(const QString& name, const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  label->setWordWrap(true);
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  return label;
}

}  // namespace

QString TfrmBuyListGenerator::IntroductionText() {
  return QStringLiteral(
             "After specifying the desired options below, click the \"Generate Buy List\" button.  That "
             "causes this "
             "job's nested summary to be exported to the new, separate job that you just created.  That new "
             "job will "
             "serve as a buy list for this one.  Whereas the original job is a net material list that does "
             "not "
             "account for wasted (\"dropped\") material, the buy list is a gross list comprised of stock "
             "items and is "
             "thus more useful when purchasing material.") +
         QStringLiteral("\n\n") +
         QStringLiteral(
             "Once the buy list is built, you may wish to print it as a Sorted Report or as a Sorted "
             "Estimating "
             "Report, since those reports combine identical stock items and total their weights and prices.");
}

QString TfrmBuyListGenerator::NonNestableItemsText() {
  return QStringLiteral(
             "Not all items are able to be nested, but they can still be transferred to the buy list.") +
         QStringLiteral("\n\n") +
         QStringLiteral(
             "Oftentimes an item is non-nestable due insufficient stock.  That is, the item would have been "
             "nestable "
             "if more and/or bigger stocks were available.") +
         QStringLiteral("\n\n") +
         QStringLiteral(
             "Lineal material types (beams, channels, angles, bars, tubes, pipe and so on) are non-nestable "
             "when you "
             "chose not to nest lineal material types when this job was nested.") +
         QStringLiteral("\n\n") +
         QStringLiteral(
             "Likewise plates, checkered plates and bar grating are non-nestable when only lineal material "
             "types "
             "were nested.") +
         QStringLiteral("\n\n") +
         QStringLiteral(
             "Bolts, Miscellaneus Items and Main Members are never processed by the Nesting Modules.  These "
             "material "
             "types are always non-nestable.") +
         QStringLiteral("\n\n") +
         QStringLiteral(
             "You may now specify whether different categories of non-nestable items will appear in the buy "
             "list and "
             "- if so - whether their marks (piece marks, mill marks and remarks) and sequences get carried "
             "to the "
             "buy list.");
}

// Either answer applies the options to this buy list and saves them with the job; the answer
// decides only whether the default file is written as well.
std::string TfrmBuyListGenerator::ChangedOptionsQuestion() {
  return "Changes were just made to the options that control how the buy list will be built." +
         DoubleLineBreak +
         "If you choose to save the new values as defaults, they will automatically apply to any new jobs "
         "you "
         "create from this point forward.  Existing jobs for which you've already set up job-specific buy "
         "list "
         "values will not be affected." +
         DoubleLineBreak +
         "Whether or not you save the values as the new defaults, they will be applied to the current buy "
         "list, "
         "and they will be saved with this particular job." +
         DoubleLineBreak + "Do you want to save the changes as the new default values?";
}

// Two or more takes the plural with its number, exactly one the singular, and whatever is left,
// zero included, reads as no items.
QString TfrmBuyListGenerator::QuantityTotalText(long long totalQuantity) {
  if (totalQuantity >= 2)
    return QStringLiteral("The buy list currently contains %1 items.").arg(totalQuantity);
  if (totalQuantity == 1) return QStringLiteral("The buy list currently contains 1 item.");
  return QStringLiteral("The buy list currently contains no items.");
}

// Builds every control but reads no file. The check boxes come first because the groups below pick
// them up by option; the signals are connected last. The window flags ask for a title bar without
// the usual close button.
TfrmBuyListGenerator::TfrmBuyListGenerator(OpenJob& openJob, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), openJob_(openJob) {
  setObjectName(QStringLiteral("frmBuyListGenerator"));
  setWindowTitle(QStringLiteral("Build Buy List from Nested Summary"));
  QFont tahoma(QStringLiteral("Tahoma"));
  tahoma.setPixelSize(13);
  setFont(tahoma);

  ScrollBox1_ = NewFormScrollBox(this);
  // With no sideways scrolling, text has to wrap within the width of the window.
  ScrollBox1_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Laid out rather than placed at fixed points: the font a desktop has in
  // place of Tahoma may be wider, and every text must show whole.
  auto* content = new QWidget;
  // The index here is the option number, so boxes_, kOptionBoxes and the indicators array all
  // share one order. Where a box appears on screen is settled separately by the layouts below.
  for (std::size_t i = 0; i < boxes_.size(); ++i) {
    boxes_[i] = new QCheckBox(QString::fromUtf16(kOptionBoxes[i].caption), content);
    boxes_[i]->setObjectName(QString::fromLatin1(kOptionBoxes[i].name));
  }
  const auto box = [this](TBuyListOption option) { return OptionBox(option); };

  Label1_ = WrappedLabel(QStringLiteral("Label1"), IntroductionText(), content);

  auto* stocks = new QGroupBox(QStringLiteral("Stock Sizes to Transfer to Buy List"), content);
  stocks->setObjectName(QStringLiteral("gbStockSizes"));
  auto* stocksLayout = new QGridLayout(stocks);
  stocksLayout->addWidget(
      WrappedLabel(
          QStringLiteral("Label3"),
          QStringLiteral("The nested summary contains stock sizes from supplier stock and/or in-house "
                         "inventory.  You may now specify whether each of these stock types will appear in "
                         "the buy list and, if so, whether the source of the stock (supplier or inventory) "
                         "will become item remarks in the buy list."),
          stocks),
      0, 0, 1, 2);
  // Adding a box to this layout makes the group its parent in place of the content widget. Each
  // transfer box goes in column 0 with its dependent box beside it in column 1.
  stocksLayout->addWidget(box(kBuySupplierStocks), 1, 0);
  stocksLayout->addWidget(box(kBuySupplierStockRemarks), 1, 1);
  stocksLayout->addWidget(box(kBuyInHouseStocks), 2, 0);
  stocksLayout->addWidget(box(kBuyInHouseStockRemarks), 2, 1);

  auto* nonNestables = new QGroupBox(QStringLiteral("Non-Nestable Items to Transfer to Buy List"), content);
  nonNestables->setObjectName(QStringLiteral("gbNonNestableItems"));
  auto* nonNestablesLayout = new QGridLayout(nonNestables);
  Label2_ = WrappedLabel(QStringLiteral("Label2"), NonNestableItemsText(), nonNestables);
  nonNestablesLayout->addWidget(Label2_, 0, 0, 1, 2);
  // Row 0 holds the explanation, so the five pairs take rows 1 to 5 and the note about main
  // members lands in row 6. A pair added to the list moves the note down by itself.
  int row = 1;
  for (const auto& [transfer, carry] : {std::pair{kBuyItemsShortOfStock, kBuyItemsShortOfStockMarks},
                                        {kBuyLinealItemsNotNested, kBuyLinealItemsNotNestedMarks},
                                        {kBuyPlateItemsNotNested, kBuyPlateItemsNotNestedMarks},
                                        {kBuyBolts, kBuyBoltsMarks},
                                        {kBuyMiscItems, kBuyMiscItemsMarks}}) {
    nonNestablesLayout->addWidget(box(transfer), row, 0);
    nonNestablesLayout->addWidget(box(carry), row, 1);
    ++row;
  }
  nonNestablesLayout->addWidget(
      WrappedLabel(
          QStringLiteral("lblMainMembers"),
          QStringLiteral("Note: Items of type Main Member are never transferred to the buy list since they "
                         "are simply textual headings rather than actual items."),
          nonNestables),
      row, 0, 1, 2);

  auto* camber = new QGroupBox(QStringLiteral("Camber in the Buy List"), content);
  camber->setObjectName(QStringLiteral("gbCamber"));
  auto* camberLayout = new QVBoxLayout(camber);
  camberLayout->addWidget(WrappedLabel(
      QStringLiteral("Label4"),
      QStringLiteral(
          "You can decide whether the Camber field for beams and channels gets transferred to the buy list."),
      camber));
  // Supplier comes before in-house here, the reverse of their option numbers 15 and 14. This is
  // harmless because boxes are fetched by option and not by screen position.
  camberLayout->addWidget(box(kBuySupplierStockCamber));
  camberLayout->addWidget(box(kBuyInHouseStockCamber));

  // The buttons stay below the scrolling options, in view on a small screen.
  btnGenerateBuyList_ = new QPushButton(QStringLiteral("Generate Buy List"), this);
  btnGenerateBuyList_->setObjectName(QStringLiteral("btnGenerateBuyList"));
  btnGenerateBuyList_->setDefault(true);
  btnCancel_ = new QPushButton(QStringLiteral("Cancel"), this);
  btnCancel_->setObjectName(QStringLiteral("btnCancel"));
  // Keeps Cancel from becoming the default button when it gets the focus.
  btnCancel_->setAutoDefault(false);
  auto* buttons = new QHBoxLayout;
  buttons->setContentsMargins(12, 8, 12, 8);
  buttons->addStretch(1);
  buttons->addWidget(btnGenerateBuyList_);
  buttons->addWidget(btnCancel_);
  buttons->addStretch(1);

  auto* contentLayout = new QVBoxLayout(content);
  contentLayout->setContentsMargins(12, 12, 12, 12);
  contentLayout->setSpacing(16);
  contentLayout->addWidget(Label1_);
  contentLayout->addWidget(stocks);
  contentLayout->addWidget(nonNestables);
  contentLayout->addWidget(camber);
  contentLayout->addStretch(1);
  // The scroll area takes ownership of the content widget, which was created without a parent. Its
  // layout is already filled at this point, as QScrollArea needs the layout in place before
  // setWidget is called.
  ScrollBox1_->setWidget(content);

  StatusBar_ = new QStatusBar(this);
  StatusBar_->setObjectName(QStringLiteral("StatusBar"));
  StatusBar_->setSizeGripEnabled(false);
  statusCaption_ = new QLabel(QStringLiteral("Status:"), StatusBar_);
  statusCaption_->setObjectName(QStringLiteral("StatusBarCaption"));
  statusCaption_->setMinimumWidth(100);
  statusCount_ = new QLabel(StatusBar_);
  statusCount_->setObjectName(QStringLiteral("StatusBarCount"));
  statusCount_->setMinimumWidth(300);
  statusTask_ = new QLabel(StatusBar_);
  statusTask_->setObjectName(QStringLiteral("StatusBarTask"));
  statusTask_->setMinimumWidth(400);
  StatusBar_->addWidget(statusCaption_);
  StatusBar_->addWidget(statusCount_);
  StatusBar_->addWidget(statusTask_, 1);
  // Stays hidden until Generate shows it, though its height is already counted when the window is
  // sized.
  StatusBar_->hide();

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(ScrollBox1_, 1);
  layout->addLayout(buttons);
  layout->addWidget(StatusBar_);

  // A new check box is unchecked, so its dependent box has to start disabled by hand: toggled is
  // sent only on a change and would not set this first state. From then on the signal keeps the
  // pair in step. The two camber boxes depend on nothing and are not in the table.
  for (const auto& [transfer, dependent] : kDependentBoxes) {
    QCheckBox* dependentBox = OptionBox(dependent);
    dependentBox->setEnabled(false);
    connect(OptionBox(transfer), &QCheckBox::toggled, dependentBox, &QCheckBox::setEnabled);
  }
  ReserveRoomForWrappedText(content, 110);

  tmrLoadSettings_ = new QTimer(this);
  // Fires once, 250 ms after the first show starts it, so the options file is read, and a message
  // about it shown, from the event loop and not from within the show event.
  tmrLoadSettings_->setSingleShot(true);
  tmrLoadSettings_->setInterval(250);
  connect(tmrLoadSettings_, &QTimer::timeout, this, &TfrmBuyListGenerator::tmrLoadSettingsTimer);
  connect(btnGenerateBuyList_, &QPushButton::clicked, this, &TfrmBuyListGenerator::btnGenerateBuyListClick);
  connect(btnCancel_, &QPushButton::clicked, this, &TfrmBuyListGenerator::btnCancelClick);
}

// A window can get more than one show event. The flag limits sizing and the start of the load
// timer to the first, so a later one neither undoes the user's resizing nor loads again.
void TfrmBuyListGenerator::showEvent(QShowEvent* event) {
  if (!OnShowEventPreviouslyEncountered_) {
    OnShowEventPreviouslyEncountered_ = true;
    statusCount_->clear();
    statusTask_->clear();
    // As tall as what it holds, within the screen; it scrolls beyond that.
    const QWidget* content = ScrollBox1_->widget();
    const QSize need = content->sizeHint().expandedTo(content->minimumSizeHint());
    // Adds up the content, the button row, the status bar and a fixed allowance of 51. Needs of
    // 1200, 30 and 20 give 1301; on a screen with 1040 available the height is then cut to 990.
    int height =
        need.height() + btnGenerateBuyList_->sizeHint().height() + StatusBar_->sizeHint().height() + 51;
    // At least 919 wide: content needing 800 gives 824 and so 919, while content needing 1000
    // gives 1024. The width available on the screen still limits both.
    int width = std::max(919, need.width() + 24);
    if (const QScreen* screen = this->screen()) {
      const QRect available = screen->availableGeometry();
      height = std::min(height, available.height() - 50);
      width = std::min(width, available.width());
    }
    resize(width, height);
    tmrLoadSettings_->start();
  }
  QDialog::showEvent(event);
}

// Refuses to close while a buy list is being generated. That work lets events through, so a close
// request can arrive in the middle of it, when the form is still in use further up the call stack.
void TfrmBuyListGenerator::closeEvent(QCloseEvent* event) {
  if (BuyListGUIDisabled_) {
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

void TfrmBuyListGenerator::tmrLoadSettingsTimer() {
  tmrLoadSettings_->stop();
  // A second pass would check boxes again that the user may have cleared since the first.
  if (loaded_) return;
  loaded_ = true;
  const TFolderAndJobCombo& job = openJob_.Slot(kOpenJobSlot);
  TBuyListIndicators indicators = AllBuyListOptionsSet();
  try {
    std::string reason;
    // An unreadable default file is reported but does not stop the form; the options come back all
    // set and are shown that way.
    if (ReadBuyListIndicators(openJob_.RootDir, job.Folder.Index, job.Job.Index, indicators, &reason) ==
        BuyListOptionsSource::DefaultUnreadable)
      ShowErrorMessage(BuyListOptionsUnreadableText(openJob_.RootDir, reason));
  } catch (const std::exception& e) {
    // Goes back to every option set, however far the failed read got, so the boxes show a defined
    // state.
    indicators = AllBuyListOptionsSet();
    ShowErrorMessage(e.what());
  }
  // The baseline that Generate compares with. After a failed load it is the all-set fallback, so
  // leaving the boxes alone counts as no change and writes no options file.
  loadedOptions_ = indicators;
  SetGUIStatusBasedOnBuyListIndicators(indicators);
}

// Only checks boxes and clears none, so it relies on the boxes still being unchecked, as they are
// in a new form. Checking a transfer box also enables its dependent box through the toggled
// signal.
void TfrmBuyListGenerator::SetGUIStatusBasedOnBuyListIndicators(const TBuyListIndicators& indicators) {
  for (std::size_t i = 0; i < boxes_.size(); ++i) {
    if (indicators[i]) boxes_[i]->setChecked(true);
  }
}

// Takes the check marks alone and ignores whether a box is enabled. With Bolts cleared and its
// marks box still checked but disabled, options 10 and 11 become false and true, so the dependent
// choice survives in the saved file.
void TfrmBuyListGenerator::TransferGUIStatusToBuyListIndicators(TBuyListIndicators& indicators) const {
  indicators.fill(false);
  for (std::size_t i = 0; i < boxes_.size(); ++i) indicators[i] = boxes_[i]->isChecked();
}

// The labels change on every call, but events are let through only when the total is a multiple of
// 100, zero included: totals of 100 and 200 do so, 150 does not. Whatever those events trigger
// runs inside the generation, which is why the handlers test BuyListGUIDisabled_.
void TfrmBuyListGenerator::UpdateStatusBarForSpecificTask(const QString& task, long long totalQuantity) {
  statusTask_->setText(task);
  statusCount_->setText(QuantityTotalText(totalQuantity));
  if (totalQuantity % 100 == 0) QCoreApplication::processEvents();
}

// Shows each of the first 100 lines, then every tenth and the last one, to keep long lists from
// spending their time on label updates. For 257 lines the text changes at 1 to 100, 110, 120 and
// so on to 250, then 257; events are let through at 100 and 200.
void TfrmBuyListGenerator::UpdateStatusBarAsItemsAreWrittenToBuyList(int lineNumber, int lineCount) {
  if (lineNumber <= 100 || lineNumber % 10 == 0 || lineNumber == lineCount)
    statusTask_->setText(QStringLiteral("Writing item #%1").arg(lineNumber));
  if (lineNumber % 100 == 0) QCoreApplication::processEvents();
}

// Does the whole run in order: save changed options, build the list in memory, write and sort it.
// It catches nothing itself; an exception from a step skips the rest and reaches the button
// handler.
void TfrmBuyListGenerator::Generate() {
  const TFolderAndJobCombo& job = openJob_.Slot(kOpenJobSlot);
  const TFolderAndJobCombo& buyListJob = openJob_.Slot(kSecondJobSlot);
  const std::string& root = openJob_.RootDir;

  TBuyListIndicators options{};
  TransferGUIStatusToBuyListIndicators(options);
  // Unchanged options are not written, so a job that merely follows the defaults gets no options
  // file of its own.
  if (options != loadedOptions_) {
    const bool makeDefault = AskYesNo(ChangedOptionsQuestion(), MessageButton::No);
    // Comes after the question, which may stand open for a long time, and right before the write.
    // If it raises, neither options file has been touched.
    openJob_.RaiseUnlessHoldStands(JobWrite::Entries);
    WriteBuyListIndicators(root, job.Folder.Index, job.Job.Index, options, makeDefault);
    // Updated only once the write has succeeded. After a failed write the difference remains, so
    // the next click asks and tries to save again.
    loadedOptions_ = options;
  }

  StatusBar_->show();
  TBuyListSourceJob source;
  source.DataRoot = root;
  source.FolderNumber = job.Folder.Index;
  source.JobNumber = job.Job.Index;
  source.DimensionSystem = ReadJobDimensionSystem(root, job.Folder.Index, job.Job.Index);
  // Points into the open job's own list and copies nothing, so that list must stay in place and
  // unchanged until GenerateBuyList returns, even though its progress calls let events through.
  source.Lines = &openJob_.MaterialList();
  source.LineCount = static_cast<int>(openJob_.MaterialList().size());
  // In these progress calls type 0 stands for the non-nestable items; other values are material
  // types and are shown by name.
  const TBuyList buyList = GenerateBuyList(source, options, [this](int type, long long total) {
    UpdateStatusBarForSpecificTask(type == 0 ? QStringLiteral("Non-nestable items are now being processed.")
                                             : AnsiToQString(MaterialTypeName(type, true, true, false)) +
                                                   QStringLiteral(" now being processed."),
                                   total);
  });

  statusCount_->setText(QStringLiteral("Writing %1 buy list items to files.").arg(buyList.Lines.size()));
  TBuyListWriteProgress progress;
  progress.Line = [this](int n, int count) { UpdateStatusBarAsItemsAreWrittenToBuyList(n, count); };
  progress.File = [this](const std::string& name) {
    statusCount_->setText(QStringLiteral("Writing file ") + AnsiToQString(name) + QStringLiteral("..."));
    statusTask_->clear();
  };
  // Written and sorted by size as one change: a crash never leaves it unsorted.
  const TSortingResult sorted = WriteSortedBuyListFiles(
      TJobToSort{root, buyListJob.Folder.Index, buyListJob.Job.Index,
                 openJob_.Shipping.JobUsesNormalPieceMarkScheme, openJob_.SlotHoldCheck(kSecondJobSlot)},
      buyList, CreateBuyListAnew, progress, [] {
        ProcessPendingMessages();
        return true;
      });
  // Messages are shown whatever the outcome, so a successful sort can still bring some up.
  for (const std::string& message : sorted.Messages) ShowErrorMessage(message);
  // Reported and not thrown, so the button handler still counts the run as generated and closes
  // the form.
  if (sorted.Outcome != TSortingOutcome::Sorted)
    ShowErrorMessage(
        "The sorting module has terminated with an error status after attempting to sort the buy list "
        "list.");
  statusCount_->setText(QStringLiteral("The buy list is completely built."));
  statusTask_->clear();
}

void TfrmBuyListGenerator::btnGenerateBuyListClick() {
  // Events handled during Generate could deliver another click; without this test a second run
  // would start inside the first.
  if (BuyListGUIDisabled_) return;
  BuyListGUIDisabled_ = true;
  Canceled = false;
  DisableFormAndMenusForBusyState(this, nullptr, Qt::WaitCursor);
  bool failed = false;
  std::string failure;
  try {
    Generate();
    generated_ = true;
  } catch (const std::exception& e) {
    // The text is copied because the exception is gone once the handler ends, and the message has
    // to wait until the form is usable again.
    failed = true;
    failure = e.what();
  }
  EnableFormAfterBusyState(this, Qt::ArrowCursor, btnGenerateBuyList_);
  // The busy state's end enabled every box; the dependent ones follow their
  // transfer boxes again.
  for (const auto& [transfer, dependent] : kDependentBoxes)
    OptionBox(dependent)->setEnabled(OptionBox(transfer)->isChecked());
  // Cleared on both paths, success and failure, and before accept or the message; left set, it
  // would block Cancel and closing for good.
  BuyListGUIDisabled_ = false;
  // The form stays open with its boxes as they were, so the user can try again or cancel.
  if (failed) {
    ShowErrorMessage(failure);
    return;
  }
  accept();
}

// Does nothing while a buy list is being generated, since closing the dialog would not stop that
// work.
void TfrmBuyListGenerator::btnCancelClick() {
  if (BuyListGUIDisabled_) return;
  QDialog::reject();
}

bool RunBuyListGenerator(OpenJob& openJob, bool createAnew, QWidget* parent) {
  TfrmBuyListGenerator form(openJob, parent);
  // Must be set before exec, because Generate reads it while the dialog is running.
  form.CreateBuyListAnew = createAnew;
  form.exec();
  // Answers from the form's own flag, which is set only after Generate returned without an
  // exception, and not from the dialog's result code.
  return form.Generated();
}

}  // namespace kv
