#pragma once
// "Import Error Summary": the report of an import with lines that could not
// be imported. It can be saved as a text file or opened in the desktop's
// text viewer; for the viewer a file is generated under the data root
// (import_summary.h), and the user is offered its deletion once it is no
// longer needed (saved under another name, or the form closes).
#include <QDialog>
#include <functional>
#include <string>

class QPlainTextEdit;

namespace kv {

class TfrmImportErrorSummary final : public QDialog {
  Q_OBJECT

 public:
  TfrmImportErrorSummary(const std::string& report, std::string dataRoot, QWidget* parent = nullptr);

  std::string ImportFileName;
  // Test seams: the save dialog's answer (empty: cancelled) and the opener
  // of a text file. Empty functions mean the real dialog and opener.
  std::function<std::string(const std::string& startName)> ChooseSaveFileName;
  std::function<void(const std::string& fileName)> OpenInTextViewer;

  void btnSaveAsTextFileClick();
  void btnOpenWithTextEditorClick();

 protected:
  void done(int result) override;

 private:
  bool Save(const std::string& fileName, const std::string& failureText);

  std::string dataRoot_;
  QPlainTextEdit* memo_;
  std::string ErrorSummaryFileName_;
  bool FilenameWasAutomaticallyGenerated_ = false;
};

}  // namespace kv
