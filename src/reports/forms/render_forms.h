#pragma once
// The small modal forms that render a finished print file: to the printer
// ("Printing"), to a text file ("Print To Text File") and to PDF ("Create
// PDF"). Each starts its work 300 ms after it first shows (Run does the work
// at once, for callers that need no window), shows its progress, and the
// printer and PDF forms have an Abort that works while they run: the PDF is
// drawn on a worker thread, the printer pages between pumped events.
//
// A failure never escapes the form: Run keeps its message (Failure), the
// form ends its running state and closes, and the caller raises it once the
// form is gone (RendererForms), so the print run ends in order and the user
// reads the real error.
#include <QDialog>
#include <atomic>
#include <functional>
#include <string>

class QLabel;
class QProgressBar;
class QPushButton;

namespace kv {

class TPrintJob;

class TRenderFormBase : public QDialog {
  Q_OBJECT
 public:
  explicit TRenderFormBase(const QString& caption, const QString& text, bool withAbort, QWidget* parent);
  // Does the work; a failure is kept, not raised. A shown form closes
  // afterwards (the text-file form only after a failure: it stays for its
  // Close).
  void Run();
  bool Running() const { return running_; }
  // The message of what failed; empty after a good run.
  const std::string& Failure() const { return failure_; }
  // Raises the failure, if any, as the program's error.
  void RaiseFailure() const;

  int StartDelayMs = 300;

 protected:
  virtual void Render() = 0;
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void SetProgress(int percent);
  QLabel* label_;
  QProgressBar* progress_;
  QPushButton* button_;

 private:
  bool running_ = false;
  bool shownBefore_ = false;
  std::string failure_;
};

class TfrmRenderPseudoCodeFileToPrinter final : public TRenderFormBase {
  Q_OBJECT
 public:
  TfrmRenderPseudoCodeFileToPrinter(TPrintJob& job, std::string dataFile, bool printingLabels,
                                    double maxUsableWidthInches, QWidget* parent);

 private:
  void Render() override;
  TPrintJob& job_;
  std::string dataFile_;
  bool printingLabels_;
  double maxWidth_;
};

class TfrmRenderDataToTextFile final : public TRenderFormBase {
  Q_OBJECT
 public:
  TfrmRenderDataToTextFile(std::string inputFile, std::string outputFile, bool append, QWidget* parent);
  QString Status() const;

 private:
  void Render() override;
  std::string input_, output_;
  bool append_;
};

// Opens a finished PDF for the user; the default is the desktop's viewer.
using TPdfViewerOpener = std::function<void(const std::string& pdfFile)>;

class TfrmRenderPseudoCodeFileToPdf final : public TRenderFormBase {
  Q_OBJECT
 public:
  TfrmRenderPseudoCodeFileToPdf(TPrintJob& job, std::string dataFile, std::string pdfFile,
                                double maxUsableWidthInches, TPdfViewerOpener openViewer, QWidget* parent);

 private:
  void Render() override;
  TPrintJob& job_;
  std::string dataFile_, pdfFile_;
  double maxWidth_;
  TPdfViewerOpener openViewer_;
};

}  // namespace kv
