#pragma once
// The dialogs that start the nested report ("Nested Report") and the nested
// labels ("Nested Labels") of the open job, and the choice of the material
// types they print. Each is the common report dialog (report_dialog.h) with
// the report's own options; at Print the nested list (nested_list_report.h)
// writes the print file, and when the job has a plate-nesting result the
// plate part (plate_nesting_report.h) follows on the same file.
//
// Printer settings are kept per user: "Nested.Rec" with DefReprt.Rec as the
// default, and "Labels.Rec" with DefLabel.Rec. Labels never go to PDF and
// always print every piece on its own (dupe mode 'A').
#include <QDialog>
#include <array>
#include <memory>

#include "nesting/nested_report_run.h"
#include "reports/forms/report_dialog.h"

class QCheckBox;

namespace kv {

class TRawSpooler;

// "Select Material Types to Print on Nested Report" (or "... Labels"): a box
// for each of the types 1..21, and for the report the box that prints the
// stock summaries of the types left out. Ok stores the boxes; Cancel leaves
// them. Types 22 and 23 keep their values.
class TSelectNestedTypesToPrint final : public QDialog {
  Q_OBJECT

 public:
  TSelectNestedTypesToPrint(TPrintoutInfo& info, bool labels, QWidget* parent = nullptr);

  void SelectAll(bool checked);
  void Ok();

 private:
  TPrintoutInfo& info_;
  std::array<QCheckBox*, 22> boxes_{};
  QCheckBox* excludedSummaries_ = nullptr;
};

// What a nested report needs from the program: the run's files and the job.
struct TNestedReportCommand {
  TReportRunContext Context;
  TNestedReportJob Job;
};

std::unique_ptr<TReportDialog> CreateNestedReportDialog(bool labels, const TNestedReportCommand& command,
                                                        TPrinterBackend& printer, TRawSpooler& spooler,
                                                        QWidget* parent = nullptr);

}  // namespace kv
