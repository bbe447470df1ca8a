#pragma once
// The dialogs that start the sorted reports of the open job, "Sorted Report",
// "Sorted Estimating Report" and "Sorted Labels", and the choice of the
// material types they print. Each is the common report dialog
// (report_dialog.h) with the report's own options; at Print the job is
// sorted first when it is neither sorted nor nested, and the sorted-order
// engine (sorted_list_report.h) writes the print file.
//
// Printer settings are kept per user: "Sorted.Rec", "SortEst.Rec" and
// "Labels.Rec", with DefReprt.Rec (reports) or DefLabel.Rec (labels) as the
// default. Labels never go to PDF.
#include <QDialog>
#include <array>
#include <functional>
#include <memory>

#include "reports/forms/report_dialog.h"
#include "reports/sorted_list_report.h"

class QCheckBox;

namespace kv {

class TRawSpooler;

// "Select Material Types to Print on Sorted Report": a box for each of the
// types 1..23. Ok stores the boxes into types; Cancel leaves them.
class TSelectSortedTypesToPrint final : public QDialog {
  Q_OBJECT

 public:
  TSelectSortedTypesToPrint(TMaterialTypesToPrint& types, QWidget* parent = nullptr);

  void SelectAll(bool checked);
  void Ok();

 private:
  TMaterialTypesToPrint& types_;
  std::array<QCheckBox*, kTypesToPrint + 1> boxes_{};
};

enum class TSortedReportKind { List, EstimatingList, Labels };

// What a sorted report needs from the program: the run's files and the job.
struct TSortedReportCommand {
  TReportRunContext Context;
  TSortedReportJob Job;
  bool NormalPieceMarkScheme = true;  // for sorting the job
};

// The steps at Print that leave the dialog. Empty means the real one: the
// estimating values editor, and sorting the job by size for the reports.
struct TSortedReportSteps {
  std::function<void()> EditEstimatingValues;
  std::function<void()> SortJob;
};

std::unique_ptr<TReportDialog> CreateSortedReportDialog(TSortedReportKind kind,
                                                        const TSortedReportCommand& command,
                                                        TPrinterBackend& printer, TRawSpooler& spooler,
                                                        TSortedReportSteps steps = {},
                                                        QWidget* parent = nullptr);

}  // namespace kv
