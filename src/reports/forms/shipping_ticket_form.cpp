/*
 * Turns the common report dialog into the print dialog for a composed shipping ticket or its
 * labels, and runs the command that leads to it. The printout info held by the dialog is the
 * shared state: the header boxes are filled from it when the dialog is built, and Print writes
 * them back before the destination is chosen. The report generator then works on a copy of that
 * info and on the open job. The hooks hold plain pointers to the job and the dialog, so the
 * environment's job and printer must outlive the dialog.
 */
#include "reports/forms/shipping_ticket_form.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "reports/forms/qt_printer_backend.h"
#include "reports/forms/rounding_options_form.h"
#include "reports/forms/shipping_ticket_builder_form.h"
#include "reports/forms/shipping_ticket_history_dialogs.h"
#include "reports/forms/shipping_ticket_side_dialogs.h"
#include "reports/print_file.h"
#include "reports/printer_control.h"
#include "reports/raw_label_output.h"
#include "reports/shipping_ticket_history.h"
#include "reports/unsorted_report.h"
#include "shared/forms/qt_text.h"
#include "shared/kv_error.h"
#include "shared/user_messages.h"
#include "store/job_paths.h"

namespace kv {
namespace {

// One header text: its box, its field and its length.
struct HeaderText {
  const char* name;
  const char* caption;
  // A member pointer lets one table entry serve both ways: it fills the box from the info and
  // later takes the edited text back to the same field.
  std::string TTicketSpecificInformation::*field;
  int maxLength;
};

// Builds one titled column of boxes and appends each box with its entry to the caller's list, so
// several groups can share one list. The header is only read here; the edits go back in the Print
// hook.
QGroupBox* HeaderGroup(QWidget* parent, const QString& title, std::initializer_list<HeaderText> texts,
                       TTicketSpecificInformation& header,
                       std::vector<std::pair<QLineEdit*, HeaderText>>& boxes) {
  auto* group = new QGroupBox(title, parent);
  auto* form = new QFormLayout(group);
  for (const HeaderText& t : texts) {
    auto* box = new QLineEdit(AnsiToQString(header.*(t.field)), group);
    box->setObjectName(QString::fromLatin1(t.name));
    // QLineEdit cuts text it already holds to a new limit, so with 25 a stored text of 30
    // characters shows its first 25, and Print writes those 25 back.
    box->setMaxLength(t.maxLength);
    form->addRow(QString::fromLatin1(t.caption), box);
    boxes.emplace_back(box, t);
  }
  return group;
}

}  // namespace

std::unique_ptr<TReportDialog> CreateShippingTicketForm(TShippingReportEnvironment& env, bool printingLabels,
                                                        QWidget* parent) {
  OpenJob* job = &env.Job;
  TPrinterBackend* printer = &env.Printer;
  TReportGenerator generator = [job, printer, printingLabels](TPrintFile& file,
                                                              const std::string& printFileName,
                                                              const TPrintoutInfo& info) {
    // The info arrives const, so the report gets a copy; what it changes there does not reach the
    // dialog's settings.
    TPrintoutInfo run = info;
    TUnsortedReportRequest request;
    request.ReportSelector = usShippingTicket;
    request.PrintingLabels = printingLabels;
    // Asked when the report is generated, so it goes by the printer selected at that time. The
    // index test comes first: with a negative index the printer is not queried and the answer is
    // false.
    request.DotMatrixPrinter = printer->PrinterIndex() >= 0 && IsDotMatrixPrinter(*printer);
    const TFolderAndJobCombo& slot = job->Slot(kOpenJobSlot);
    TUnsortedReportOutput out{file, printFileName, run,
                              TReportHeadingTexts{slot.Job.Name, job->OruSystemInfo},
                              [] { QApplication::processEvents(); }};
    return PrintUnsortedOrderReport(*job, request, out);
  };
  auto dialog = std::make_unique<TReportDialog>(
      TReportDialogSettings{
          printingLabels ? QStringLiteral("Shipping Ticket Labels") : QStringLiteral("Shipping Ticket"),
          printingLabels ? "Labels.Rec" : "ShipTick.Rec", printingLabels},
      env.Context, env.Printer, env.Spooler, generator, parent);
  TReportDialog* d = dialog.get();
  d->setObjectName(QStringLiteral("ShippingTicketForm"));
  ShippingWorkspace& s = env.Job.Shipping;
  TPrintoutInfo& info = d->Info();

  // The remarks box holds the ticket's own remarks; the other reports'
  // remarks stay as they were.
  const std::string regularRemarks = info.RegularReportRemarks;
  d->RemarksBox()->setText(AnsiToQString(info.ShippingTicketRemarks));
  d->GroupHeaderEntries(QStringLiteral("Your Information"), QStringLiteral("Shipping Ticket Date"),
                        QStringLiteral("grpbxShippingTicketDate"));
  d->DateBox()->setDate(TicketDateToQDate(s.ShipmentDate));
  // A date fixed as the ticket was stored is the date it prints with.
  d->SetDateRowVisible(s.OfferTicketDateOnPrint);

  // The Print hook runs long after this function has returned, so it shares ownership of the list.
  // The boxes themselves belong to their Qt parents and live as long as the dialog.
  auto boxes = std::make_shared<std::vector<std::pair<QLineEdit*, HeaderText>>>();
  auto* own = new QWidget(d);
  auto* columns = new QHBoxLayout(own);
  columns->setContentsMargins(0, 0, 0, 0);
  using H = TTicketSpecificInformation;
  columns->addWidget(HeaderGroup(own, QStringLiteral("Destination Information"),
                                 {{"eShipToLine1", "Company", &H::ShipToLine1, 25},
                                  {"eShipToLine2", "Address Line 1", &H::ShipToLine2, 25},
                                  {"eShipToLine3", "Address Line 2", &H::ShipToLine3, 25},
                                  {"eAttentionName", "Attention", &H::AttentionName, 25},
                                  {"eJobPhone", "Job Phone", &H::JobPhone, 25}},
                                 info, *boxes));
  columns->addWidget(HeaderGroup(own, QStringLiteral("Billing Information"),
                                 {{"eBillToLine1", "Company", &H::BillToLine1, 25},
                                  {"eBillToLine2", "Address Line 1", &H::BillToLine2, 25},
                                  {"eBillToLine3", "Address Line 2", &H::BillToLine3, 25},
                                  {"eCustomerPo", "Customer PO#", &H::CustomerPo, 25}},
                                 info, *boxes));
  QGroupBox* carrier =
      HeaderGroup(own, QStringLiteral("Carrier Information"),
                  {{"eShipVia", "Ship Via", &H::ShipVia, 25},
                   {"eShipmentTrackingNum", "Shipment Tracking #", &H::ShipmentTrackingNum, 25}},
                  info, *boxes);
  auto* complete = new QCheckBox(QStringLiteral("Complete Shipment"), carrier);
  complete->setObjectName(QStringLiteral("cbCompleteShipment"));
  complete->setChecked(info.CompleteShipment);
  // The cast relies on HeaderGroup having given the group a QFormLayout; another layout there
  // would make it invalid.
  static_cast<QFormLayout*>(carrier->layout())->addRow(complete);
  columns->addWidget(carrier);
  d->AddOwnOptions(own);

  auto* alpha = new QCheckBox(QStringLiteral("Sort Shipping Marks into Alpha-Numeric Order"), d);
  alpha->setObjectName(QStringLiteral("cbAlphaSortPieceMarks"));
  alpha->setChecked(info.AlphaSortPieceMarks);
  d->OptionsLayout()->addWidget(alpha);
  auto* rounding = new QPushButton(QStringLiteral("Rounding Options"), d);
  rounding->setObjectName(QStringLiteral("Button1"));
  d->OptionsLayout()->addWidget(rounding);
  QObject::connect(rounding, &QPushButton::clicked, d,
                   [d] { ShowRoundingOptions(d->Info().DecimalPlaces, d->Info().ForceRoundUp, d); });
  // Hidden, not removed: Print still reads both check boxes, so for labels the values they were
  // loaded with pass through unchanged.
  if (printingLabels) {
    alpha->hide();
    complete->hide();
  }

  OpenJob* openJob = &env.Job;
  // Runs on Print and returns false to stop it. The boxes must be copied into the info before the
  // ticket is stored, because the store call takes the header from there.
  d->BeforeChoosingDestination = [d, openJob, boxes, complete, alpha, regularRemarks, printingLabels] {
    TPrintoutInfo& run = d->Info();
    ShippingWorkspace& shipping = openJob->Shipping;
    run.ShippingTicketRemarks = QStringToAnsi(d->RemarksBox()->text());
    // Puts back the copy taken when the dialog was built, whatever the field holds by now.
    run.RegularReportRemarks = regularRemarks;
    for (const auto& [box, text] : *boxes) run.*(text.field) = QStringToAnsi(box->text());
    run.CompleteShipment = complete->isChecked();
    try {
      StoreTicketOnPrint(*openJob, shipping, run);
    } catch (const std::exception& e) {
      // The history is replaced whole, so it is as it was; the update is
      // still pending for another Print.
      ShowErrorMessage(e.what());
      return false;
    }
    run.AlphaSortPieceMarks = alpha->isChecked();
    // Set on each ticket print, after the store has succeeded: 90 characters over 10 inches is 9
    // to the inch. Labels keep the widths already in the info.
    if (!printingLabels) {
      run.NormalWidthCharsPerLine = 90;
      run.MaxUsablePageWidthInches = 10;
    }
    return true;
  };
  // The workspace is consulted at the moment of Cancel, so a ticket stored by an earlier Print is
  // taken into account.
  d->ConfirmCancel = [openJob] { return ConfirmTicketPrintCancel(openJob->Shipping); };
  return dialog;
}

void RunShippingTicketCommand(OpenJob& openJob, bool printingLabels, QWidget* parent) {
  // Starts as aborted and is read before the inner block destroys the builder form, which is
  // therefore gone before the print dialog opens.
  bool abortTicket = true;
  {
    TfrmShippingTicketMarksAndQuantities builder(openJob, parent);
    builder.exec();
    abortTicket = builder.AbortTicket();
  }
  if (abortTicket) return;
  TQtPrinterBackend printer;
  TCupsRawSpooler spooler;
  TShippingReportEnvironment env{openJob, OpenJobReportContext(openJob), printer, spooler, AppStateList};
  // The temporary dialog lives until exec returns and is destroyed at the end of this statement,
  // before the environment, spooler and printer it refers to.
  CreateShippingTicketForm(env, printingLabels, parent)->exec();
}

}  // namespace kv
