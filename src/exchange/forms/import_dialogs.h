#pragma once
// The small modal forms of an import: the import dialog (which file, and
// how plate and bar descriptions are standardized), the question whether
// the job's default sequence applies to imported lines, the dialog for a
// line that could not be imported, and the prompt for a KISS file from a
// program that can write the system's own format. Each is created, shown
// modally and released by its caller; only the import dialog keeps a
// per-user setting (the last file name).
#include <QDialog>
#include <string>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace kv {

class TAppStateList;

// "Import External Data".
class TImportData final : public QDialog {
  Q_OBJECT

 public:
  // dataRoot: where the example file is and Browse Files starts.
  TImportData(std::string dataRoot, TAppStateList& settings, QWidget* parent = nullptr);

  bool Canceled = true;
  std::string FileToImport;
  bool AttemptToPlacePlateThicknessBeforeWidth = true;
  bool AttemptToPlaceCheckeredPlateThicknessBeforeWidth = true;
  bool AttemptToPlaceBarWidthBeforeThickness = true;

  void btnImportClick();
  void btnBrowseClick();

 private:
  void FileNameEdited();

  std::string dataRoot_;
  TAppStateList& settings_;
  QLineEdit* edtFileName_;
  QPushButton* btnImport_;
  QPushButton* btnBrowse_;
  QPushButton* btnCancel_;
  QCheckBox* cbPlate_;
  QCheckBox* cbCheckeredPlate_;
  QCheckBox* cbBar_;
};

// "Default Sequence During Import".
class TfrmImportDefaultSequence final : public QDialog {
  Q_OBJECT

 public:
  TfrmImportDefaultSequence(const std::string& defaultSequence, QWidget* parent = nullptr);
  bool ApplyDefaultSequenceToImportedItems = true;

 private:
  QRadioButton* rbApply_;
  QRadioButton* rbIgnore_;
};

// "Import Error": whether a placeholder marks the bad line and whether the
// import goes on. The caller sets and reads the two controls.
class TfrmImportHandleBadItem final : public QDialog {
  Q_OBJECT

 public:
  explicit TfrmImportHandleBadItem(QWidget* parent = nullptr);
  QCheckBox* cbAddPlaceHolderItem;
  QRadioButton* rbContinueImport;
  QRadioButton* rbCancelImport;
};

// "Cancel KISS File Import?".
class TfrmAskWhetherToCancelKISSImportWhenMorvaneAvailable final : public QDialog {
  Q_OBJECT

 public:
  TfrmAskWhetherToCancelKISSImportWhenMorvaneAvailable(const std::string& userMessage,
                                                       QWidget* parent = nullptr);
  bool CancelKISSImport = false;
  QCheckBox* cbHideDialogInFuture;
};

}  // namespace kv
