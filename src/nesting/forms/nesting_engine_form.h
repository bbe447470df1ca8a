#pragma once
// "Material Nesting Now in Progress...": the progress window of a nest and
// the object that runs it. The Nest Material dialog fills the public fields
// and shows it modally; 300 ms after it shows, NestMaterial sorts the job
// when it is neither sorted nor nested, deletes the old results and starts
// the engines on threads of their own: one after the other on one thread,
// or, with three cores allowed and both kinds of material to nest, side by
// side on two. The GUI thread stays free meanwhile: the window repaints,
// Minimize and Cancel answer.
//
// Nothing the engines work on is shared: each reads its own copy of the job
// from its files. They report through a progress board each (atomics, read
// by the window's timer), poll one atomic abort flag, and tell the window
// through queued calls when they end or fail. The window joins the threads
// before it ends the run.
//
// An abort (Cancel answered Yes, a limit an engine met, an error) removes
// the job's nesting results and the Stocks file and closes the window by
// itself; the job's own files are not touched. A finished run shows its
// summary and waits for Ok.
//
// The open job's hold (AskHold) is asked on the GUI thread before the run
// deletes the old results and before an abort removes the new ones; an
// engine asks it through the GUI thread right before it writes its result
// and waits for the answer. Where the hold was lost the user is told, the
// run aborts, and nothing more of the job is written or removed.
#include <QDialog>
#include <QPointer>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "nesting/nesting_progress_board.h"
#include "nesting/nesting_run.h"
#include "store/job_hold_lost.h"

class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

namespace kv {

enum class TTypeOfNestCompleted { FinishedLengthNesting, FinishedPlateNesting, FinishedAllNesting };

class TfrmNestingEngine final : public QDialog {
  Q_OBJECT

 public:
  TfrmNestingEngine(TNestingRunJobs jobs, TNestingEngines engines, std::string startTag,
                    bool normalPieceMarkScheme, QWidget* parent = nullptr);
  ~TfrmNestingEngine() override;

  // In: the run's options. Out: SortTheMainJob, UpdateInventory and the
  // Stocks file the inventory update reads.
  TNestingRunOptions Options;
  // The open job's ask of its hold (OpenJob::HoldCheck); it touches the
  // job's lock file, so only the GUI thread calls it.
  JobHoldCheck AskHold;
  bool SortTheMainJob = false;
  bool UpdateInventory = false;
  std::string StocksFileName;

  bool AbortedNest() const { return abortedNest_.load(); }
  // The run has ended (finished or aborted); the engine threads are joined.
  bool RunEnded() const { return runEnded_; }
  std::int64_t TotalLengthNestingSeconds() const { return totalLengthSeconds_; }
  std::int64_t TotalPlateNestingSeconds() const { return totalPlateSeconds_; }

  // The run itself; the first showing starts it through a timer.
  void NestMaterial();
  // The state changes of the group boxes (true: the plate box).
  void SwitchToNestingInProgressGUI(bool plate);
  void ActivateTypeSpecificGUIItems(int materialType, int numItems);
  void DeactivateTypeSpecificGUIItems(int materialType);
  void UpdateNestingGroupStatusLabel(int materialType, int groupCount);
  void UpdateProgressGauge(int materialType, int itemsNested, int totalItems);
  void SwitchToNestingCompleteGUI(TTypeOfNestCompleted kind);
  void DisplayClosingMessage(TTypeOfNestCompleted kind);
  void tmrUpdateProgresGUITimer();
  void btbtnOkClick();
  void btbtnCancelClick();
  void btnMinimizeClick();

 protected:
  void showEvent(QShowEvent* event) override;
  // No border icons: only Ok ends the window, or the run after an abort.
  void reject() override {}

 private:
  enum Engine { kLength = 0, kPlate = 1 };
  struct Box {
    QGroupBox* group = nullptr;
    QLabel* materialType = nullptr;
    QLabel* complete = nullptr;
    QLabel* gaugeDescription = nullptr;
    QProgressBar* gauge = nullptr;
    QLabel* totalPasses = nullptr;
    QLabel* similarItems = nullptr;
    QLabel* totalTime = nullptr;
    QLabel* passesCaption = nullptr;
    QLabel* count = nullptr;
    QLabel* pending = nullptr;
    QLabel* noWork = nullptr;
    // What the box shows, so that the timer changes only what moved.
    bool inProgress = false;
    bool blocked = false;
    int shownType = 0;
    std::uint64_t shownGroupSerial = 0;
  };

  void BuildBox(Engine engine, const QString& kind);
  Box& BoxOfType(int materialType) {
    return boxes_[materialType >= 10 && materialType <= 12 ? kPlate : kLength];
  }
  void ShowBoardState(Engine engine);
  void StartEngines();
  void RunLengthEngine();
  void RunPlateEngine();
  // Queued to the GUI thread by the engine threads.
  void EngineFinished(Engine engine, std::int64_t seconds, std::uint64_t passes, bool updateInventory);
  void EngineStoppedAtLimit(const std::string& message);
  void EngineFailed(const std::string& message);
  // On an engine thread: asks AskHold on the GUI thread and waits for the
  // answer, raising what it raised; an abort meanwhile ends the wait.
  void AskHoldFromEngineThread();
  // The hold was found lost: the run aborts and the user is told, once.
  void HoldWasLost(const std::string& message);
  void WorkerEnded();
  void ReportRunError(const std::string& message);
  void WhileAMessageIsUp(const std::function<void()>& show);
  void FinishRun();

  TNestingRunJobs jobs_;
  TNestingEngines engines_;
  std::string startTag_;
  bool normalPieceMarkScheme_;
  std::string workFolder_;
  int runThreads_ = 1;

  bool OnShowEventPreviouslyEncountered_ = false;
  std::atomic<bool> abortedNest_{false};
  TEngineProgressBoard boards_[2];
  std::vector<std::jthread> workers_;
  int workersRunning_ = 0;
  int messagesUp_ = 0;
  bool finishPending_ = false;
  bool runEnded_ = false;
  bool holdLostTold_ = false;
  std::vector<QPointer<QWidget>> minimized_;

  std::int64_t totalLengthSeconds_ = 0;
  std::int64_t totalPlateSeconds_ = 0;
  std::int64_t sumSeconds_ = 0;
  std::uint64_t lengthPassesAllTypes_ = 0;
  std::uint64_t platePassesAllTypes_ = 0;
  bool lengthUpdateInventory_ = false;

  Box boxes_[2];
  QLabel* lblOverallPasses_;
  QLabel* lblOverallTime_;
  QLabel* lblClickOkToExit_;
  QPushButton* btbtnOk_;
  QPushButton* btbtnCancel_;
  QPushButton* btnMinimize_;
  QTimer* tmrBeginTheNest_;
  QTimer* tmrUpdateProgresGUI_;
};

}  // namespace kv
