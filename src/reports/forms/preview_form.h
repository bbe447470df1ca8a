#pragma once
// "Screen Preview of Printout": the report as styled text in a read-only
// view (preview_document.h), with File: Save As Plain Text (Windows-1252,
// CRLF), Save As Rich Text (RTF), Print and Exit. Print closes the preview
// with kPreviewPrintResult, and the print run sends the same file to the
// printer.
//
// The view shows the first lines as soon as they are read and goes on
// filling itself in blocks, with its progress shown, so a long report is
// readable at once; Save As and Print wait until the whole report is in.
#include <QDialog>
#include <QString>
#include <memory>
#include <string>
#include <vector>

#include "reports/preview_document.h"

class QLabel;
class QMenu;
class QProgressBar;
class QTextEdit;
class QAction;

namespace kv {

constexpr int kPreviewPrintResult = 6;

class TfrmPreviewPrintoutText final : public QDialog {
  Q_OBJECT
 public:
  TfrmPreviewPrintoutText(std::string previewFile, bool printingLabels, QWidget* parent = nullptr);
  ~TfrmPreviewPrintoutText() override;

  // Reads the print file and shows its first lines; the rest follows from
  // the event loop (or from FinishLoading).
  void LoadPreview();
  // Adds every line still to come at once.
  void FinishLoading();
  bool Loaded() const;
  QTextEdit* View() const { return view_; }
  // Print is offered only where printing can work (labels need a dot-matrix
  // printer).
  void SetPrintAvailable(bool available);
  QAction* PrintAction() const { return print_; }

  // The saves, to a file the caller chose.
  void SaveAsPlainText(const std::string& fileName);
  void SaveAsRichText(const std::string& fileName);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void AddBlock(int lines);
  void ChooseAndSave(bool richText);

  std::string previewFile_;
  bool printingLabels_;
  bool shownBefore_ = false;
  bool printAvailable_ = true;
  QTextEdit* view_;
  QLabel* lblPleaseWait_;
  QProgressBar* progress_;
  QAction* saveText_;
  QAction* saveRich_;
  QAction* print_;
  std::vector<std::string> lines_;
  std::size_t next_ = 0;
  std::vector<TPreviewParagraph> paragraphs_;
  std::unique_ptr<TPreviewBuilder> builder_;
  QString plainTextName_;
  QString richTextName_;
};

}  // namespace kv
