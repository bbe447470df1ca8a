#pragma once
// "Build Buy List from Nested Summary": the 16 buy-list options of the open
// job (slot 1), and the generation of the buy list into the job of slot 2,
// which the main window's command has chosen and locked. The options are
// read once the form shows; changed options are saved with the job (and as
// the defaults when the user says so) when the buy list is generated. The
// generation runs on the GUI thread in the busy state, letting events through
// now and then; a failure is shown and leaves the form open with the
// buy-list job as it was.
#include <QDialog>
#include <array>

#include "nesting/buy_list_generator.h"
#include "nesting/buy_list_options.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QStatusBar;
class QTimer;

namespace kv {

class OpenJob;

class TfrmBuyListGenerator final : public QDialog {
  Q_OBJECT

 public:
  explicit TfrmBuyListGenerator(OpenJob& openJob, QWidget* parent = nullptr);

  // Set by the caller before showing: true writes the buy-list job from
  // scratch, false appends to its lines.
  bool CreateBuyListAnew = true;
  // True unless a generation started.
  bool Canceled = true;
  // True once a buy list was written whole.
  bool Generated() const { return generated_; }

  QCheckBox* OptionBox(TBuyListOption option) const { return boxes_[static_cast<std::size_t>(option)]; }
  QStatusBar* StatusBar() const { return StatusBar_; }

  void tmrLoadSettingsTimer();
  void btnGenerateBuyListClick();
  void btnCancelClick();
  void SetGUIStatusBasedOnBuyListIndicators(const TBuyListIndicators& indicators);
  void TransferGUIStatusToBuyListIndicators(TBuyListIndicators& indicators) const;

  static QString IntroductionText();
  static QString NonNestableItemsText();
  static std::string ChangedOptionsQuestion();
  // The count panel's text for a running quantity total.
  static QString QuantityTotalText(long long totalQuantity);

  void reject() override { btnCancelClick(); }

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void UpdateStatusBarForSpecificTask(const QString& task, long long totalQuantity);
  void UpdateStatusBarAsItemsAreWrittenToBuyList(int lineNumber, int lineCount);
  void Generate();

  OpenJob& openJob_;
  bool OnShowEventPreviouslyEncountered_ = false;
  bool BuyListGUIDisabled_ = false;
  bool generated_ = false;
  bool loaded_ = false;
  TBuyListIndicators loadedOptions_ = AllBuyListOptionsSet();
  std::array<QCheckBox*, kBuyListOptionCount> boxes_{};
  QScrollArea* ScrollBox1_;
  QLabel* Label1_;
  QLabel* Label2_;
  QPushButton* btnGenerateBuyList_;
  QPushButton* btnCancel_;
  QStatusBar* StatusBar_;
  QLabel* statusCaption_;
  QLabel* statusCount_;
  QLabel* statusTask_;
  QTimer* tmrLoadSettings_;
};

// The buy-list command's hook for the main window: shows the form modally
// on the open job into slot 2; true when a buy list was generated.
bool RunBuyListGenerator(OpenJob& openJob, bool createAnew, QWidget* parent);

}  // namespace kv
