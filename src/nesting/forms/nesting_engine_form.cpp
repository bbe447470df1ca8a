/*
 * Builds the progress window and drives one nest through it, from a timer started by the first
 * showing to the closing summary. NestMaterial prepares the job on the GUI thread, then
 * StartEngines hands the engines to worker threads. Their progress travels through the boards,
 * which a timer polls, and their outcomes through queued calls that end in WorkerEnded. Prepared
 * runs and failed preparations alike close through FinishRun, which joins the workers before it
 * looks at the abort flag. Counters, labels and totals are plain members because the GUI thread
 * alone touches them; paths and options must be set before the workers start.
 */
#include "nesting/forms/nesting_engine_form.h"

#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>
#include <exception>
#include <future>
#include <memory>
#include <stdexcept>

#include "nesting/length_nest_files.h"
#include "processing/forms/sorting_engine_form.h"
#include "shared/date_time.h"
#include "shared/forms/qt_text.h"
#include "shared/forms/queued_call.h"
#include "shared/forms/window_activation.h"
#include "shared/user_messages.h"
#include "store/job_files.h"
#include "store/job_paths.h"
#include "store/material_types.h"

namespace kv {
namespace {

// Waiting on a timer rather than calling NestMaterial from showEvent lets the event loop paint the
// window first; the preparation, which may include a sort, runs on the GUI thread and would hold
// painting back.
constexpr int kBeginTheNestDelayMs = 300;
// How often the boards are read. NestMaterial takes this value for a thread count of 1 and the
// shorter one below for any other count.
constexpr int kProgressTickOneEngineMs = 50;
constexpr int kProgressTickTwoEnginesMs = 7;

// The narrowing to 32 bits holds for up to 2,147,483,647 seconds, about 68 years of run time.
QString DurationQText(std::int64_t seconds) {
  return AnsiToQString(DurationText(static_cast<std::int32_t>(seconds), true, false));
}

QString CountQText(std::uint64_t count) { return AnsiToQString(CountWithThousandSeparators(count)); }

// The label is hidden explicitly while it still has no parent, so showing the window later does
// not bring it up; it needs its own show(). The layout it is added to gives it its parent and
// thereby its owner.
QLabel* HiddenLabel(const QString& name, const QString& text = {}) {
  auto* label = new QLabel(text);
  label->setObjectName(name);
  label->setWordWrap(true);
  label->hide();
  return label;
}

}  // namespace

// Only builds and connects: no engine or timer runs until the window is shown. The public fields
// can therefore still be filled after construction.
TfrmNestingEngine::TfrmNestingEngine(TNestingRunJobs jobs, TNestingEngines engines, std::string startTag,
                                     bool normalPieceMarkScheme, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      jobs_(std::move(jobs)),
      engines_(std::move(engines)),
      startTag_(std::move(startTag)),
      normalPieceMarkScheme_(normalPieceMarkScheme) {
  setObjectName(QStringLiteral("frmNestingEngine"));
  setWindowTitle(QStringLiteral("Material Nesting Now in Progress or Complete (dual-purpose)..."));
  setMinimumWidth(600);
  auto* layout = new QVBoxLayout(this);
  BuildBox(kLength, QStringLiteral("Length"));
  BuildBox(kPlate, QStringLiteral("Plate"));
  layout->addWidget(boxes_[kLength].group);
  layout->addWidget(boxes_[kPlate].group);
  lblOverallPasses_ = HiddenLabel(QStringLiteral("lblOverallPasses"));
  lblOverallTime_ = HiddenLabel(QStringLiteral("lblOverallTime"));
  lblClickOkToExit_ = HiddenLabel(QStringLiteral("lblClickOkToExit"), QStringLiteral("Click Ok to exit..."));
  layout->addWidget(lblOverallPasses_);
  layout->addWidget(lblOverallTime_);
  layout->addWidget(lblClickOkToExit_);
  auto* buttons = new QHBoxLayout;
  btbtnOk_ = new QPushButton(QStringLiteral("Ok"));
  btbtnOk_->setObjectName(QStringLiteral("btbtnOk"));
  // Ok is the end of a finished run, never a way out before it.
  btbtnOk_->setEnabled(false);
  btbtnCancel_ = new QPushButton(QStringLiteral("Cancel"));
  btbtnCancel_->setObjectName(QStringLiteral("btbtnCancel"));
  btnMinimize_ = new QPushButton(QStringLiteral("Minimize Until Nest Finishes"));
  btnMinimize_->setObjectName(QStringLiteral("btnMinimize"));
  buttons->addWidget(btnMinimize_);
  buttons->addStretch();
  buttons->addWidget(btbtnOk_);
  buttons->addWidget(btbtnCancel_);
  layout->addLayout(buttons);
  connect(btbtnOk_, &QPushButton::clicked, this, [this] { btbtnOkClick(); });
  connect(btbtnCancel_, &QPushButton::clicked, this, [this] { btbtnCancelClick(); });
  connect(btnMinimize_, &QPushButton::clicked, this, [this] { btnMinimizeClick(); });

  // Single shot, as one timeout must start one run. The progress timer below repeats until
  // FinishRun stops it.
  tmrBeginTheNest_ = new QTimer(this);
  tmrBeginTheNest_->setSingleShot(true);
  connect(tmrBeginTheNest_, &QTimer::timeout, this, [this] { NestMaterial(); });
  tmrUpdateProgresGUI_ = new QTimer(this);
  connect(tmrUpdateProgresGUI_, &QTimer::timeout, this, [this] { tmrUpdateProgresGUITimer(); });
}

TfrmNestingEngine::~TfrmNestingEngine() {
  // A window destroyed while its engines run stops them first: they report
  // to it.
  abortedNest_.store(true);
  // Clearing destroys the jthreads, which joins them. It happens in the destructor's body, while
  // the boards, options and callbacks the engines use still exist.
  workers_.clear();
}

// Builds the group box of one engine with all its labels hidden; the later state changes merely
// show, hide and refill them. The kind goes into both the texts and the object names.
void TfrmNestingEngine::BuildBox(Engine engine, const QString& kind) {
  Box& box = boxes_[engine];
  box.group = new QGroupBox(kind + QStringLiteral("-Nesting Module Progress"));
  box.group->setObjectName(QStringLiteral("grpbx%1Nesting").arg(kind));
  auto* layout = new QVBoxLayout(box.group);
  // Fills the kind into a name pattern: "lblMaterialType%1Nesting" with "Length" gives
  // "lblMaterialTypeLengthNesting".
  const auto name = [&](const char* stem) { return QString::fromLatin1(stem).arg(kind); };
  box.materialType = HiddenLabel(name("lblMaterialType%1Nesting"));
  box.complete = HiddenLabel(name("lblNestingIsComplete%1Nesting"),
                             QStringLiteral("The %1-Nesting process is now complete.").arg(kind));
  box.gaugeDescription = HiddenLabel(name("lblGaugeDescription%1Nesting"));
  box.gauge = new QProgressBar;
  box.gauge->setObjectName(name("RzProgressStatus%1Nesting"));
  // The scale is percent, which is what UpdateProgressGauge sets.
  box.gauge->setRange(0, 100);
  box.gauge->hide();
  box.totalPasses = HiddenLabel(name("lblTotalOptimizationPasses%1Nesting"));
  box.similarItems = HiddenLabel(name("lblNumSimilarItems%1Nesting"));
  box.totalTime = HiddenLabel(name("lblTotalNestingTime%1Nesting"));
  box.passesCaption =
      HiddenLabel(name("lblOptimizationPassesForThisSectionSize%1Nesting"),
                  QStringLiteral("Passes through optimization engine (for this section size):"));
  // Caption and count share one row that ends in a stretch; without wrapping they stay side by
  // side on one line.
  box.passesCaption->setWordWrap(false);
  box.count = HiddenLabel(name("lblOptimizationCount%1Nesting"));
  box.count->setWordWrap(false);
  box.pending = HiddenLabel(name("lbl%1NestingPending"),
                            QStringLiteral("The %1-Nesting process is pending...").arg(kind));
  box.noWork = HiddenLabel(name("lbl%1NestingNoWorkScheduled"),
                           QStringLiteral("No work is scheduled for the %1-Nesting Module.").arg(kind));
  layout->addWidget(box.pending);
  layout->addWidget(box.noWork);
  layout->addWidget(box.complete);
  layout->addWidget(box.materialType);
  layout->addWidget(box.gaugeDescription);
  layout->addWidget(box.gauge);
  layout->addWidget(box.similarItems);
  auto* passes = new QHBoxLayout;
  passes->addWidget(box.passesCaption);
  passes->addWidget(box.count);
  passes->addStretch();
  layout->addLayout(passes);
  layout->addWidget(box.totalPasses);
  layout->addWidget(box.totalTime);
}

void TfrmNestingEngine::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // A window can get several show events, for example when it is hidden and shown again. The flag
  // keeps a later one from starting a second run.
  if (OnShowEventPreviouslyEncountered_) return;
  OnShowEventPreviouslyEncountered_ = true;
  tmrBeginTheNest_->start(kBeginTheNestDelayMs);
}

// Prepares the job in a fixed order: settle the thread count, reset the window, check the hold,
// sort if needed, choose the file paths, delete the old results, start the engines. A failure on
// the way goes straight to FinishRun, since no worker exists yet that could bring the run to its
// end.
void TfrmNestingEngine::NestMaterial() {
  tmrBeginTheNest_->stop();
  runThreads_ = NestingRunThreadCount(Options.NumThreads, Options.TypesToNest);
  // The count actually used is written back, so the caller finds it in Options after the run.
  Options.NumThreads = runThreads_;
  tmrUpdateProgresGUI_->setInterval(runThreads_ == 1 ? kProgressTickOneEngineMs : kProgressTickTwoEnginesMs);
  tmrUpdateProgresGUI_->start();
  setCursor(Qt::WaitCursor);
  // The override cursor covers all windows of the application and is kept on a stack. This one
  // push is matched by one restore in FinishRun, on its aborted and its finished branch alike.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  setWindowTitle(QStringLiteral("Material Nesting Now in Progress..."));

  const bool lineal = NestsLinealTypes(Options.TypesToNest);
  const bool plate = NestsPlateTypes(Options.TypesToNest);
  for (const auto& [engine, scheduled] : {std::pair{kLength, lineal}, std::pair{kPlate, plate}}) {
    Box& box = boxes_[engine];
    box.pending->setVisible(scheduled);
    box.noWork->setVisible(!scheduled);
  }
  lblOverallPasses_->hide();
  lblOverallTime_->hide();
  lblClickOkToExit_->hide();
  btbtnOk_->setEnabled(false);
  btbtnCancel_->setEnabled(true);
  btnMinimize_->setEnabled(true);
  // The types 1 and 10 merely stand for the two boxes: BoxOfType sends 10 to 12 to the plate box
  // and the rest to the length box.
  DeactivateTypeSpecificGUIItems(1);
  DeactivateTypeSpecificGUIItems(10);
  // Stays false unless ReportRunError sets it, so the caller can tell a run that failed with an
  // error from one that was cancelled.
  SortTheMainJob = false;

  try {
    // A job whose hold was lost is neither sorted nor nested here.
    AskJobHold(AskHold, JobWrite::Nest);
    // Either state will do, sorted or nested; a job in any other state is sorted first, and its
    // sort gets the same hold check.
    const int state = GetJobProcessingState(jobs_.DataRoot, jobs_.FolderNumber, jobs_.JobNumber);
    if (state != kJobSorted && state != kJobNested &&
        !SortJobBySizeForReports(
            TJobToSort{jobs_.DataRoot, jobs_.FolderNumber, jobs_.JobNumber, normalPieceMarkScheme_, AskHold},
            this)) {
      // The sort has said why; a job without its sort index cannot be nested.
      abortedNest_.store(true);
      FinishRun();
      return;
    }
    const std::string jobFolder = GetFolderDirectory(jobs_.DataRoot, jobs_.FolderNumber);
    // The work folder and the Stocks file name are read by the engine threads without a lock. That
    // works because they are set here, before the threads start, and not changed while they run.
    workFolder_ = ChooseNestingWorkFolder(jobFolder);
    StocksFileName = BuildStocksFileName(workFolder_, startTag_, GetJobFileSuffix(jobs_.JobNumber));
    UpdateInventory = false;
    // Asked a second time because the sort may have run since the first ask, and the next call
    // deletes files of the job.
    AskJobHold(AskHold, JobWrite::Nest);
    DeleteJobNestingResults(jobs_.DataRoot, jobs_.FolderNumber, jobs_.JobNumber);
  } catch (const KvJobHoldLostError& lost) {
    // HoldWasLost sets the abort flag and shows the message but does not end the run here: with no
    // worker started, no finish is pending. Hence the explicit FinishRun.
    HoldWasLost(lost.Message());
    FinishRun();
    return;
  } catch (const std::exception& e) {
    // This also sets the abort flag, without which FinishRun would present the run as finished.
    ReportRunError(e.what());
    FinishRun();
    return;
  }
  StartEngines();
}

// Starts one or two workers and returns at once. Every worker posts WorkerEnded as its last act,
// after whatever its engine queued, so results and errors are posted ahead of the call that may
// end the run.
void TfrmNestingEngine::StartEngines() {
  const bool lineal = NestsLinealTypes(Options.TypesToNest);
  const bool plate = NestsPlateTypes(Options.TypesToNest);
  // A count of 3 stands for two engine threads beside the GUI thread. In all other cases one
  // worker runs the scheduled engines in turn.
  if (runThreads_ == 3) {
    // Must equal the number of workers started: WorkerEnded counts it down, and a number too high
    // would leave the window waiting forever.
    workersRunning_ = 2;
    workers_.emplace_back([this] {
      RunLengthEngine();
      QueueCall(this, [this] { WorkerEnded(); });
    });
    workers_.emplace_back([this] {
      RunPlateEngine();
      QueueCall(this, [this] { WorkerEnded(); });
    });
    return;
  }
  workersRunning_ = 1;
  workers_.emplace_back([this, lineal, plate] {
    if (lineal) RunLengthEngine();
    // The flag is looked at again between the engines, so a length run that was cancelled, met its
    // limit or failed does not go on to the plates.
    if (plate && !abortedNest_.load()) RunPlateEngine();
    QueueCall(this, [this] { WorkerEnded(); });
  });
}

// --- On the engine threads. Only the boards, the abort flag and queued
// calls reach the window from here; the options were copied before the
// threads started and are not written while they run. ---

void TfrmNestingEngine::RunLengthEngine() {
  // Assembles the input from the copied options, runs the length engine on this thread and turns
  // its ending into a queued call. No exception derived from std::exception leaves this method;
  // one that escaped a thread's function would end the program.
  TEngineProgressBoard& board = boards_[kLength];
  TLengthNestingRunInput input;
  input.Jobs = jobs_;
  input.Options.IntensityLevel = Options.IntensityLevel;
  input.Options.InventorySource = Options.InventorySource;
  input.Options.RemoveInHouseStocks = Options.RemoveInHouseStocks;
  input.Options.InventoryAddBackMode = Options.InventoryAddBackMode;
  input.Options.MinDropLengthToAddBackInFeet = Options.MinDropLengthToAddBackInFeet;
  input.StocksFileName = StocksFileName;
  TLengthNestingRunControl control;
  control.Limits.StepsPerSecond = engines_.WorkStepsPerSecond;
  // Relaxed order is enough, as the flag carries no other data with it: the engine needs to see
  // the change soon, not anything written before it.
  control.AbortRequested = [this] { return abortedNest_.load(std::memory_order_relaxed); };
  // The callback throws when the hold is lost or the ask fails. The exception then passes through
  // the engine to the handlers below.
  control.BeforeWritingResult = [this] { AskHoldFromEngineThread(); };
  control.Progress = [&board](const TLengthNestingProgress& p) {
    using E = TLengthNestingProgress::Event;
    switch (p.What) {
      case E::TypeStarted:
        board.PublishType(p.MaterialType, p.TotalItemsOfType, p.ItemsNestedOfType);
        break;
      case E::GroupStarted:
        board.PublishGroup(p.GroupPieceCount);
        break;
      case E::ItemsNested:
        board.PublishItemsNested(p.ItemsNestedOfType);
        break;
      // Nothing of its own to publish: the pass counts go out after the switch for every event.
      case E::PassCounted:
        break;
      case E::TypeFinished:
        // Type 0 means that no type is being nested. ShowBoardState answers it by hiding the items
        // of the last type.
        board.PublishType(0, 0, 0);
        break;
    }
    board.PublishPasses(p.PassesThisGroup, p.PassesAllTypes);
  };
  board.SetRunning(true);
  try {
    const TLengthNestingRunResult result = engines_.Length(input, control);
    // Switched off before the outcome is queued, so that a timer tick from here on leaves the box
    // alone.
    board.SetRunning(false);
    if (result.Outcome.Aborted) {
      // Raised for the whole run, so a plate engine working beside this one stops too. An abort
      // without a message, such as one the user asked for, is not reported again.
      abortedNest_.store(true);
      if (!result.Outcome.AbortMessage.empty()) {
        QueueCall(this, [this, message = result.Outcome.AbortMessage] { EngineStoppedAtLimit(message); });
      }
      return;
    }
    // The figures are copied into the call, because the result is gone by the time the GUI thread
    // runs it.
    QueueCall(this, [this, seconds = result.Seconds, passes = result.Outcome.Passes,
                     update = result.Outcome.UpdateInventory] {
      EngineFinished(kLength, seconds, passes, update);
    });
  } catch (const KvJobHoldLostError& lost) {
    board.SetRunning(false);
    abortedNest_.store(true);
    QueueCall(this, [this, message = lost.Message()] { HoldWasLost(message); });
  } catch (const std::exception& e) {
    board.SetRunning(false);
    abortedNest_.store(true);
    // The text is copied into a string here, as the pointer from what() is valid only as long as
    // the exception.
    QueueCall(this, [this, message = std::string(e.what())] { EngineFailed(message); });
  }
}

// The counterpart of RunLengthEngine. This engine reports a snapshot of its state instead of
// events, so the callback compares each snapshot with the last to find out what changed.
void TfrmNestingEngine::RunPlateEngine() {
  TEngineProgressBoard& board = boards_[kPlate];
  TPlateNestingRunInput input;
  input.Jobs = jobs_;
  input.WorkFolder = workFolder_;
  input.StartTag = startTag_;
  input.IntensityLevel = Options.IntensityLevel;
  NestingRunControl control;
  // The engine gets the address of the window's own flag. It stays valid because the threads are
  // joined before the member is destroyed.
  control.Abort = &abortedNest_;
  control.WorkStepsPerSecond = engines_.WorkStepsPerSecond;
  control.BeforeWritingResult = [this] { AskHoldFromEngineThread(); };
  // The plate engine reports its type, pieces and the group's size now and
  // then; a new group shows as a change of either count. While a group is
  // searched the gauge moves on by the share of its budget spent.
  struct Seen {
    // The counts start at -1, a value no real count has, so the first report of each is taken as a
    // change.
    int type = -1;
    int groupPieces = -1;
    int piecesDone = -1;
    std::int64_t groupStartSteps = 0;
    int shown = -1;
  };
  // The lambda is mutable so that what it has seen lasts from one report to the next.
  control.Progress = [&board, seen = Seen{}](const NestingProgress& p) mutable {
    if (p.MaterialType != seen.type) {
      board.PublishType(p.MaterialType, p.PiecesTotal, p.PiecesDone);
      // A new type forgets the old group and starts its step count here. The pieces done also
      // become the shown value, since PublishType has just sent them.
      seen = Seen{p.MaterialType, -1, p.PiecesDone, p.RunSteps, p.PiecesDone};
    }
    const int shown = PiecesShownOnGauge(p);
    if (p.PiecesDone != seen.piecesDone) {
      seen.piecesDone = p.PiecesDone;
      // Pieces finished mean the group is over. Forgetting its size lets a next group of equal
      // size count as new: after one group of 12, another 12 is compared with -1 and published.
      seen.groupPieces = -1;
    }
    if (shown != seen.shown) {
      board.PublishItemsNested(shown);
      seen.shown = shown;
    }
    // A size of zero names no group and is not published.
    if (p.GroupPieces != seen.groupPieces && p.GroupPieces > 0) {
      board.PublishGroup(p.GroupPieces);
      seen.groupPieces = p.GroupPieces;
      seen.groupStartSteps = p.RunSteps;
    }
    // The steps of this group are those of the run less those at its start: 5,000 now and 4,200 at
    // the start show as 800.
    board.PublishPasses(static_cast<std::uint64_t>(p.RunSteps - seen.groupStartSteps),
                        static_cast<std::uint64_t>(p.RunSteps));
  };
  board.SetRunning(true);
  try {
    const PlateNestingOutcome outcome = engines_.Plate(input, control);
    board.SetRunning(false);
    if (outcome.Aborted) {
      abortedNest_.store(true);
      return;
    }
    QueueCall(this, [this, seconds = outcome.Seconds, passes = outcome.SearchSteps] {
      // The plate engine has no say in the inventory update, and EngineFinished does not read this
      // argument for plates.
      EngineFinished(kPlate, seconds, static_cast<std::uint64_t>(passes), false);
    });
  } catch (const KvJobHoldLostError& lost) {
    board.SetRunning(false);
    abortedNest_.store(true);
    QueueCall(this, [this, message = lost.Message()] { HoldWasLost(message); });
  } catch (const std::exception& e) {
    board.SetRunning(false);
    abortedNest_.store(true);
    QueueCall(this, [this, message = std::string(e.what())] { EngineFailed(message); });
  }
}

void TfrmNestingEngine::AskHoldFromEngineThread() {
  // Without a check set there is no hold to ask about, and the engine goes on.
  if (!AskHold) return;
  // What the GUI thread was told, handed over as plain values and thrown
  // anew here: an exception object shared between the threads is freed by
  // whichever lets go of it last, out of the race checker's sight.
  struct Told {
    enum class Kind { Stands, Lost, Failed, Other } kind = Kind::Stands;
    std::string message;
    int code = 0;
  };
  // The answer outlives the window: a window gone before it asked drops the
  // call, and the wait ends on the abort its destructor sets.
  auto answer = std::make_shared<std::promise<Told>>();
  std::future<Told> told = answer->get_future();
  // Runs on the GUI thread and turns each outcome into plain values. Handlers are tried in order,
  // so the lost hold comes first and keeps a kind of its own.
  QueueCall(this, [this, answer] {
    try {
      AskHold(JobWrite::Nest);
      answer->set_value({});
    } catch (const KvJobHoldLostError& lost) {
      answer->set_value({Told::Kind::Lost, lost.Message(), 0});
    } catch (const KvError& error) {
      answer->set_value({Told::Kind::Failed, error.Message(), error.ErrorCode()});
    } catch (const std::exception& error) {
      answer->set_value({Told::Kind::Other, error.what(), 0});
    }
  });
  // The wait has to look at the abort flag at intervals: a destructor joining this thread blocks
  // the GUI thread, so the queued call could not run and an endless wait would never return.
  constexpr auto kAbortLook = std::chrono::milliseconds(20);
  while (told.wait_for(kAbortLook) != std::future_status::ready) {
    if (abortedNest_.load()) return;
  }
  const Told answered = told.get();
  // Raises the matching error on this thread. The lost hold keeps its type, other KvErrors arrive
  // as KvInOutError with message and code, and the rest as runtime_error with the text alone.
  switch (answered.kind) {
    case Told::Kind::Stands:
      return;
    case Told::Kind::Lost:
      throw KvJobHoldLostError(answered.message);
    case Told::Kind::Failed:
      throw KvInOutError(answered.message, answered.code);
    case Told::Kind::Other:
      throw std::runtime_error(answered.message);
  }
}

// --- On the GUI thread. ---

void TfrmNestingEngine::HoldWasLost(const std::string& message) {
  abortedNest_.store(true);
  // With two engines both can find the hold lost, and FinishRun asks once more. The flag is set
  // before the message opens, so a second call arriving while it is up stays silent.
  if (holdLostTold_) return;
  holdLostTold_ = true;
  WhileAMessageIsUp([&] { ShowErrorMessage(message); });
}

void TfrmNestingEngine::EngineFinished(Engine engine, std::int64_t seconds, std::uint64_t passes,
                                       bool updateInventory) {
  // The totals must be stored before DisplayClosingMessage, which reads them from the members. The
  // overall summary uses them again at the end of the run.
  if (engine == kLength) {
    totalLengthSeconds_ = seconds;
    lengthPassesAllTypes_ = passes;
    lengthUpdateInventory_ = updateInventory;
  } else {
    totalPlateSeconds_ = seconds;
    platePassesAllTypes_ = passes;
  }
  const TTypeOfNestCompleted kind = engine == kLength ? TTypeOfNestCompleted::FinishedLengthNesting
                                                      : TTypeOfNestCompleted::FinishedPlateNesting;
  SwitchToNestingCompleteGUI(kind);
  DisplayClosingMessage(kind);
}

void TfrmNestingEngine::EngineStoppedAtLimit(const std::string& message) {
  // The engine has already set the abort flag, so this only tells the user. Unlike a failure it
  // leaves SortTheMainJob as it is.
  WhileAMessageIsUp([&] {
    Messages().Show({MessageKind::Error, message, {MessageButton::Cancel}, {}, MessageButton::Cancel});
  });
}

void TfrmNestingEngine::EngineFailed(const std::string& message) {
  WhileAMessageIsUp([&] { ReportRunError(message); });
}

// The run does not end under an open question or message: the engines may
// end meanwhile, and the answer may still abort the nest.
void TfrmNestingEngine::WhileAMessageIsUp(const std::function<void()>& show) {
  // A count rather than a flag, because messages can nest. Say the cancel question is up (1) and
  // an engine fails (2): WorkerEnded then only notes the finish, closing the error gives 1, and
  // answering the question gives 0 and runs FinishRun.
  ++messagesUp_;
  show();
  if (--messagesUp_ == 0 && finishPending_) {
    // Cleared first, so that the noted finish is carried out once.
    finishPending_ = false;
    FinishRun();
  }
}

void TfrmNestingEngine::ReportRunError(const std::string& message) {
  // Set before the message opens, so that an engine still running stops while the user reads.
  abortedNest_.store(true);
  SortTheMainJob = true;
  Messages().Show(
      {MessageKind::Error, NestingErrorText(message), {MessageButton::Cancel}, {}, MessageButton::Cancel});
}

void TfrmNestingEngine::WorkerEnded() {
  // With two workers the first to end leaves 1 and returns; the last one brings the count to 0 and
  // goes on to the finish.
  if (--workersRunning_ > 0) return;
  if (messagesUp_ > 0) {
    finishPending_ = true;
    return;
  }
  FinishRun();
}

// The common end of a run. It is reached from the last WorkerEnded, from the closing of the last
// message when the finish had to wait, or from NestMaterial when the preparation failed.
void TfrmNestingEngine::FinishRun() {
  workers_.clear();  // each has posted its last call; joining is immediate
  tmrUpdateProgresGUI_->stop();
  // From here on Cancel does nothing and Ok may close the window.
  runEnded_ = true;
  if (abortedNest_.load()) {
    UpdateInventory = false;
    try {
      // Throws when the hold is lost, which skips the removal below: files of a job no longer held
      // are left alone.
      AskJobHold(AskHold, JobWrite::Nest);
      RemoveAbortedNestFiles(jobs_.DataRoot, jobs_.FolderNumber, jobs_.JobNumber, StocksFileName);
    } catch (const KvJobHoldLostError& lost) {
      if (!holdLostTold_) ShowErrorMessage(lost.Message());
      holdLostTold_ = true;
    } catch (const std::exception& e) {
      ShowErrorMessage(e.what());
    }
    QApplication::restoreOverrideCursor();
    unsetCursor();
    // done() is called directly because reject() is overridden to do nothing and would leave the
    // window open.
    done(QDialog::Rejected);
    return;
  }
  // Taken over only for a finished run. It stays false when no length nesting was done, as only
  // that engine reports a value.
  UpdateInventory = lengthUpdateInventory_;
  // The pointers turn null when a window is destroyed during the run, so such windows are skipped.
  for (const QPointer<QWidget>& window : minimized_)
    if (window) window->showNormal();
  minimized_.clear();
  // Three ways to bring the window forward, each tried only when the one before it failed.
  if (!ForceWindowToForeground(this) &&
      ActivateExistingWindow(QString::fromLatin1(metaObject()->className()), windowTitle()) == nullptr)
    ClickInvisibleFormToTakeFocus(this);
  QApplication::restoreOverrideCursor();
  unsetCursor();
  sumSeconds_ = totalLengthSeconds_ + totalPlateSeconds_;
  // Shows the summary and enables Ok; the window stays open until it is clicked.
  DisplayClosingMessage(TTypeOfNestCompleted::FinishedAllNesting);
}

void TfrmNestingEngine::tmrUpdateProgresGUITimer() {
  ShowBoardState(kLength);
  ShowBoardState(kPlate);
}

// Brings one box up to date from a single reading of its board, changing type and group texts only
// when they differ from what the box shows.
void TfrmNestingEngine::ShowBoardState(Engine engine) {
  Box& box = boxes_[engine];
  // Set once the engine's completion is shown. A later tick must not bring the progress items back
  // over it.
  if (box.blocked) return;
  const TEngineProgressView view = boards_[engine].Read();
  if (!view.Running) return;
  if (!box.inProgress) SwitchToNestingInProgressGUI(engine == kPlate);
  if (view.MaterialType != box.shownType) {
    // The old type's items are cleared before the new ones are set, since both may use the same
    // box. Type 0 means nothing was shown yet.
    if (box.shownType != 0) DeactivateTypeSpecificGUIItems(box.shownType);
    box.shownType = view.MaterialType;
    // Forgetting the group makes the next one write its label afresh, with the name of the new
    // type.
    box.shownGroupSerial = 0;
    if (view.MaterialType != 0) ActivateTypeSpecificGUIItems(view.MaterialType, view.TotalItems);
  }
  if (view.MaterialType == 0) return;
  // Compared by serial and not by size, so that two groups of equal size still count as different.
  if (view.GroupSerial != box.shownGroupSerial) {
    box.shownGroupSerial = view.GroupSerial;
    UpdateNestingGroupStatusLabel(view.MaterialType, view.GroupCount);
  }
  UpdateProgressGauge(view.MaterialType, view.ItemsNested, view.TotalItems);
  // A group's first pass counts from its start.
  box.count->setText(CountQText(view.GroupSerial == 0 ? view.PassesThisGroup
                                                      : std::max<std::uint64_t>(view.PassesThisGroup, 1)));
}

void TfrmNestingEngine::SwitchToNestingInProgressGUI(bool plate) {
  Box& box = boxes_[plate ? kPlate : kLength];
  box.inProgress = true;
  box.pending->hide();
  for (QWidget* w : std::initializer_list<QWidget*>{box.materialType, box.gauge, box.gaugeDescription,
                                                    box.similarItems, box.passesCaption, box.count})
    w->show();
  box.count->setText(QStringLiteral("0"));
  box.complete->hide();
  box.totalPasses->hide();
  box.totalTime->hide();
}

void TfrmNestingEngine::ActivateTypeSpecificGUIItems(int materialType, int numItems) {
  Box& box = BoxOfType(materialType);
  const QString name = AnsiToQString(MaterialTypeName(materialType, true, true, false));
  box.materialType->setText(QStringLiteral("Material Type now being nested: ") + name);
  box.materialType->show();
  box.gauge->setValue(0);
  box.gauge->show();
  box.gaugeDescription->setText(
      QStringLiteral("Overall progress for a total of %1 %2 to nest: ").arg(numItems).arg(name));
  box.gaugeDescription->show();
  box.similarItems->show();
}

// Clears the box the type belongs to, whichever type it shows; NestMaterial relies on this to
// reset both boxes.
void TfrmNestingEngine::DeactivateTypeSpecificGUIItems(int materialType) {
  Box& box = BoxOfType(materialType);
  box.materialType->hide();
  box.gauge->setValue(0);
  box.gauge->hide();
  box.gaugeDescription->clear();
  box.gaugeDescription->hide();
  box.similarItems->hide();
}

void TfrmNestingEngine::UpdateNestingGroupStatusLabel(int materialType, int groupCount) {
  BoxOfType(materialType)
      .similarItems->setText(QStringLiteral("Number of similar (all same section size) ") +
                             AnsiToQString(MaterialTypeName(materialType, true, false, false)) +
                             QStringLiteral(" now being nested:  ") + QString::number(groupCount));
}

void TfrmNestingEngine::UpdateProgressGauge(int materialType, int itemsNested, int totalItems) {
  BoxOfType(materialType).gauge->setValue(NestingGaugePercent(itemsNested, totalItems));
}

void TfrmNestingEngine::SwitchToNestingCompleteGUI(TTypeOfNestCompleted kind) {
  // The end of the whole run changes the buttons and the title only. The boxes were switched one
  // by one as their engines finished.
  if (kind == TTypeOfNestCompleted::FinishedAllNesting) {
    btbtnCancel_->setEnabled(false);
    btnMinimize_->setEnabled(false);
    btbtnOk_->setEnabled(true);
    setWindowTitle(QStringLiteral("Material Nesting Complete"));
    return;
  }
  Box& box = boxes_[kind == TTypeOfNestCompleted::FinishedPlateNesting ? kPlate : kLength];
  // Stops ShowBoardState from touching this box again, so the items hidden below stay hidden.
  box.blocked = true;
  for (QWidget* w :
       std::initializer_list<QWidget*>{box.pending, box.materialType, box.gauge, box.gaugeDescription,
                                       box.similarItems, box.passesCaption, box.count})
    w->hide();
  box.complete->show();
  box.totalPasses->show();
  box.totalTime->show();
}

void TfrmNestingEngine::DisplayClosingMessage(TTypeOfNestCompleted kind) {
  switch (kind) {
    case TTypeOfNestCompleted::FinishedLengthNesting:
      boxes_[kLength].totalPasses->setText(
          QStringLiteral("Total passes through the optimization engine for all section sizes: ") +
          CountQText(lengthPassesAllTypes_));
      boxes_[kLength].totalTime->setText(QStringLiteral("Length-Nesting processing time: ") +
                                         DurationQText(totalLengthSeconds_));
      return;
    case TTypeOfNestCompleted::FinishedPlateNesting:
      boxes_[kPlate].totalPasses->setText(
          QStringLiteral("Total passes through the optimization engine for all section sizes: ") +
          CountQText(platePassesAllTypes_));
      boxes_[kPlate].totalTime->setText(QStringLiteral("Plate-Nesting processing time: ") +
                                        DurationQText(totalPlateSeconds_));
      return;
    case TTypeOfNestCompleted::FinishedAllNesting:
      // For the whole run the switch happens here; for a single engine EngineFinished makes it
      // before calling this method.
      SwitchToNestingCompleteGUI(kind);
      if (Options.TypesToNest == TTypesToNest::LinealAndPlate) {
        lblOverallPasses_->setText(
            QStringLiteral("Total optimization passes through the Length- and Plate-Nesting Modules: ") +
            CountQText(lengthPassesAllTypes_ + platePassesAllTypes_));
        // The passes simply add up, but the time is worked out with the thread count, as engines
        // running side by side overlap in time.
        lblOverallTime_->setText(
            QStringLiteral("Total Length- and Plate-Nesting processing time: ") +
            DurationQText(OverallNestingSeconds(runThreads_, totalLengthSeconds_, totalPlateSeconds_)));
        lblOverallPasses_->show();
        lblOverallTime_->show();
      }
      // With one kind only, "Click Ok to exit..." stands right under the
      // finished box: the overall labels above it stay hidden.
      lblClickOkToExit_->show();
      return;
  }
}

void TfrmNestingEngine::btbtnOkClick() {
  // An aborted run closes through FinishRun as rejected, so accept() is kept for a nest that
  // finished.
  if (runEnded_ && !abortedNest_.load()) accept();
}

void TfrmNestingEngine::btbtnCancelClick() {
  if (runEnded_) return;
  // The engines work on while the question is open. If they finish meanwhile the end of the run
  // waits for the answer, and Yes still aborts it, so the new results are removed. Yes itself only
  // sets the flag; the window closes once the workers have ended.
  WhileAMessageIsUp([this] {
    if (AskYesNo("Are you sure you want to abort the nesting process?")) abortedNest_.store(true);
  });
}

void TfrmNestingEngine::btnMinimizeClick() {
  for (QWidget* window : QApplication::topLevelWidgets()) {
    // Windows that were hidden or already minimized are not recorded, so FinishRun restores just
    // those minimized here, this one included.
    if (!window->isVisible() || window->isMinimized()) continue;
    minimized_.push_back(window);
    window->showMinimized();
  }
}

}  // namespace kv
