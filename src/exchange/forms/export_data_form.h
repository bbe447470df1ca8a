#pragma once
// "Export Job to ASCII-Delimited File": asks for the file and the delimiter
// choice, then exports the open job from its files (the caller has saved
// it). The file is the user's: the name starts in the folder of the last
// export, else the home folder, and Browse Files starts in the home folder.
// Cancel stops a running export; a stopped or failed export leaves the
// chosen file as it was.
#include <QDialog>
#include <atomic>
#include <string>

#include "store/store_types.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollArea;

namespace kv {

class OpenJob;

class TExportDataForm final : public QDialog {
  Q_OBJECT

 public:
  TExportDataForm(const OpenJob& openJob, QWidget* parent = nullptr);

  // Set by the caller before showing.
  bool ExportingRegularMasterShipper = false;
  bool ExportingAlphaSortedMasterShipper = false;
  bool ExportMasterShipperQuantityRepeatedly = false;

  // The file chosen and the delimiter choice of the last export.
  std::string FileName;
  TExportDelimitingMethod DelimitingMethod = TExportDelimitingMethod::TabDelimitedNoEncapsulator;

  QLineEdit* FileNameEdit() const { return edtFileName_; }
  QPushButton* ExportButton() const { return btnExport_; }
  QPushButton* CancelButton() const { return btnCancel_; }
  QRadioButton* MethodButton(TExportDelimitingMethod method) const;

  void btnExportClick();
  void btnCancelClick();
  void reject() override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void FileNameChanged(const QString& text);
  void btnBrowseFilesClick();
  TExportDelimitingMethod CheckedMethod() const;
  // Runs the export; true when the file was written.
  bool RunExport();

  const OpenJob& openJob_;
  QScrollArea* scrollBox_;
  bool shown_ = false;
  bool exporting_ = false;
  bool busy_ = false;
  std::atomic<bool> cancel_{false};

  QLabel* lblIncludePath_;
  QLineEdit* edtFileName_;
  QPushButton* btnBrowseFiles_;
  QLabel* lblDelimiters_;
  QRadioButton* rbMethods_[7];
  QPushButton* btnExport_;
  QPushButton* btnCancel_;
};

// The Data Exchange export commands after the job was saved: the Master
// Shipper asks how major-mark quantities are written, then the export form.
void RunDelimitedExportCommand(const OpenJob& openJob, QWidget* parent, bool masterShipper, bool alphaSorted);

}  // namespace kv
