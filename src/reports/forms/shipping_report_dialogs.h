#pragma once
// The option dialogs of the shipping reports that the entry-order generator
// (unsorted_report.h) makes from a job and its production-control history:
//
//   status or shortage   "Shipping Status Report" / "Shipping Shortage
//                        Report", StatShrt.Rec; mark order; grey band behind
//                        every second mark, switched off per user
//   shipping estimating  "Shipping-Estimating Report", ShipEst.Rec, for the
//                        shipping list (218 characters a line) and the
//                        master shipper (the saved width); extended summary
//                        (the estimating values editor first), unit pricing
//   shipping list        "Shipping List", ShipList.Rec
//   master shipper       "Master Shipper", report (MastShip.Rec, or
//                        AlphaMas.Rec in mark order at 90 characters on 10
//                        inches) or labels (Labels.Rec, never to PDF)
//
// Each is the common report dialog (report_dialog.h) with its own options;
// which report a shared dialog prints is chosen by its caller, not by a
// process-wide flag. Every dialog prints the open job as saved: the caller
// writes unsaved changes first.
#include <QDialog>
#include <functional>
#include <memory>
#include <string>

#include "reports/forms/report_dialog.h"
#include "start/app_state.h"
#include "store/open_job.h"

namespace kv {

// What every shipping report dialog works with.
struct TShippingReportEnvironment {
  OpenJob& Job;
  TReportRunContext Context;
  TPrinterBackend& Printer;
  TRawSpooler& Spooler;
  TAppStateList& UserSettings;  // the per-user settings the highlight choice is kept in
};

// The per-user setting of the status and shortage reports: true when every
// second mark is not to be shaded.
inline constexpr const char* kStatusReportSettingsOwner = "ShippingStatusOrShortageReport";
inline constexpr const char* kPreventGrayBackground = "PreventGrayBackground";

std::unique_ptr<TReportDialog> CreateShippingStatusOrShortageReport(TShippingReportEnvironment& env,
                                                                    bool shortageReportRequested,
                                                                    QWidget* parent = nullptr);

// The estimating values editor, shown before the destination when the
// extended summary is asked for; tests replace it.
using TShowEstimatingValues = std::function<void(QWidget* owner)>;
std::unique_ptr<TReportDialog> CreateShippingEstimatingReport(
    TShippingReportEnvironment& env, bool masterShipperEstimatingRequested, QWidget* parent = nullptr,
    TShowEstimatingValues showEstimatingValues = {});

std::unique_ptr<TReportDialog> CreateShippingListReport(TShippingReportEnvironment& env,
                                                        QWidget* parent = nullptr);

std::unique_ptr<TReportDialog> CreateMasterShipperReport(TShippingReportEnvironment& env, bool printingLabels,
                                                         QWidget* parent = nullptr);

// The main window's commands of these reports, on the open job as saved.
enum class TShippingReportCommand {
  UnsortedReport,
  UnsortedEstimating,
  StatusReport,
  ShortageReport,
  ShippingEstimating,
  MasterShipperEstimating,
  ShippingList,
  MasterShipperReport,
  MasterShipperLabels,
};
// The material list in the order it was entered, plain or with prices.
std::unique_ptr<TReportDialog> CreateUnsortedReport(TShippingReportEnvironment& env,
                                                    QWidget* parent = nullptr);
std::unique_ptr<TReportDialog> CreateUnsortedEstimatingReport(
    TShippingReportEnvironment& env, QWidget* parent = nullptr,
    TShowEstimatingValues showEstimatingValues = {});

void RunShippingReportCommand(OpenJob& openJob, TShippingReportCommand command, QWidget* parent);

}  // namespace kv
