// The shipping-ticket forms as a user goes through them: the builder form
// with its side dialogs, then the ticket print dialog with the history
// write, the fixed width of the report and the labels.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "fake_printer_backend.h"
#include "platform/posix_io.h"
#include "print_file_bytes.h"
#include "reports/forms/shipping_ticket_builder_form.h"
#include "reports/forms/shipping_ticket_form.h"
#include "reports/forms/shipping_ticket_side_dialogs.h"
#include "reports/print_codes.h"
#include "reports/shipping_ticket_history.h"
#include "reports/unsorted_report_fixture.h"
#include "store/shipping_history.h"
#include "support/event_loop_wait.h"
#include "support/modal_steps.h"

namespace kv {
namespace {

// The user's settings folder of a test's tree: one of its own below the
// data root, as a user's is.
std::string SettingsFolderIn(const test::TempFolder& root) {
  // Creating a folder that already exists is no error, so the function may be called repeatedly
  // for the same root.
  const std::string folder = root / "Settings";
  std::filesystem::create_directories(folder);
  return folder;
}

using test::MiscLine;
using test::WaitUntil;

template <typename T>
T* Child(QWidget* parent, const char* name) {
  // The search goes through all levels below parent. ASSERT cannot be used in a function that
  // returns a value, so a wrong name is reported as a failure and null is still returned.
  T* child = parent->findChild<T*>(QString::fromLatin1(name));
  EXPECT_NE(child, nullptr) << name;
  return child;
}

// click() runs the button's handler before it returns, so a button that opens a modal dialog holds
// the caller until that dialog closes. On a disabled button it does nothing.
void Click(QWidget* parent, const char* button) { Child<QAbstractButton>(parent, button)->click(); }

// Reads the rows in the order the view holds them, so a comparison checks the sorting as well as
// the texts.
QStringList Column(QTreeWidget* view, int column) {
  QStringList texts;
  for (int row = 0; row < view->topLevelItemCount(); ++row) texts << view->topLevelItem(row)->text(column);
  return texts;
}

// Stands in for a raw printer queue. Opening reports 0, and the bytes are collected in memory in
// the order they were written.
class RecordingSpooler : public TRawSpooler {
 public:
  int OpenRawPrinter(const std::string&, const std::string&) override { return 0; }
  void WriteRaw(std::string_view bytes) override { raw.append(bytes); }
  void CloseRawPrinter() override {}
  std::string raw;
};

test::FakePrinter Printer(const std::string& name) {
  test::FakePrinter p;
  p.Name = name;
  return p;
}

std::string CharsPerLineCode(int n) {
  // The number is right-aligned in a field of nine characters after the control code: 90 becomes
  // seven blanks and "90". The padding is an unsigned subtraction, so n may have at most nine
  // digits.
  std::string digits = std::to_string(n);
  return PrinterControlCodes().SetCharsPerLine + std::string(9 - digits.size(), ' ') + digits;
}

// A job of three assemblies: B1 (2 of 141 lbs), B2 (3 of 55 lbs), A7 (1 of
// 1,200 lbs), each a frame with clips.
class TicketForms : public test::EntryOrderReportTest {
 protected:
  TicketForms() : printer({Printer("Office_Laser")}, root / "printed.pdf") {
    // The assembly weights include the clips' share: B1 is 100 + 4 x 20.50 / 2 = 141 and B2 is 50
    // + 3 x 5 / 3 = 55. Job order makes B1 record 1, B2 record 2 and A7 record 3, although A7
    // comes first in the sorted lists.
    SaveJob({MiscLine("B1", 2, "FRAME", 100, 0), MiscLine("", 4, "CLIP", 20, 50),
             MiscLine("B2", 3, "FRAME", 50, 0), MiscLine("", 3, "CLIP", 5, 0),
             MiscLine("A7", 1, "GIRDER", 1200, 0)});
    TPrintoutInfo stored;
    // The defaults have to be set first, or they would overwrite the values assigned below.
    // Reports and labels are both sent to a text file, so a test prints there unless it picks
    // another destination.
    SetPrintoutInfoDefaults(root.Path(), stored, true, false);
    stored.ReportRedirectToTextFile = true;
    stored.LabelsRedirectToTextFile = true;
    stored.ReportTextFileName = stored.LabelsTextFileName = root / "Printout.Txt";
    stored.NormalWidthCharsPerLine = 164;  // the ticket ignores a saved width
    stored.MaxUsablePageWidthInches = 14;
    stored.DecimalPlaces = 2;
    stored.Contract = "C-100";
    stored.Project = "NORTH WING";
    stored.RegularReportRemarks = "FOR THE OTHER REPORTS";
    // The options must be in the job's file before a print dialog is created, because the dialog
    // takes its contract and project from there.
    WritePrintoutInfoFile(stored, PrintoutInfoFileName(job.Slot(kOpenJobSlot)));
  }

  TShippingReportEnvironment Environment() {
    // Combines the fixture's job, fake printer, spooler and settings. The tests keep the result in
    // a local declared before the dialog, so it outlives the dialog made from it.
    return TShippingReportEnvironment{
        job,
        TReportRunContext{SettingsFolderIn(root), root.Path(), PrintoutInfoFileName(job.Slot(kOpenJobSlot)),
                          printFile},
        printer, spooler, settings};
  }

  // The builder form, shown and through its start-up.
  std::unique_ptr<TfrmShippingTicketMarksAndQuantities> StartedBuilder() {
    // The form is shown without exec(), so the test keeps control after start-up. Side dialogs
    // that come up on the way run while this function waits, so their ModalSteps must be set up
    // before the call.
    auto form = std::make_unique<TfrmShippingTicketMarksAndQuantities>(job);
    form->show();
    // Start-up is over when the Done button shows or when the form has closed itself. Both end the
    // wait, so a caller that needs the form open checks isVisible().
    EXPECT_TRUE(WaitUntil(
        [&] { return Child<QPushButton>(form.get(), "btnDone")->isVisible() || !form->isVisible(); }));
    return form;
  }
  void Add(QWidget* form, const QString& mark, const QString& quantity) {
    // The mark is set as typed text and not picked from the list, so it reaches the form in the
    // spelling and case the test gives.
    Child<QComboBox>(form, "cbMarks")->setEditText(mark);
    Child<QLineEdit>(form, "edtQuantity")->setText(quantity);
    Click(form, "btnAddMarkAndQuantity");
  }
  // A ticket of (record, quantity) lines stored in the history on date.
  void StoreTicket(const std::vector<std::pair<int, int>>& lines, const std::string& date) {
    // Reading the job fills shipping_ticket_info, which the history writer is given below. The
    // pairs refer to records of this reading: 1 is B1, 2 is B2 and 3 is A7.
    ReadTicketJob(job, 2, false);
    TTicketLineIntegers marks(kMaxTicketLines), quantities(kMaxTicketLines);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      marks[i] = lines[i].first;
      quantities[i] = lines[i].second;
    }
    // With no replacement asked for, every call adds a further ticket, so the order of the calls
    // gives the tickets their numbers 1, 2, 3.
    WriteShippingTicket(job, static_cast<int>(lines.size()), job.Shipping.shipping_ticket_info, marks,
                        quantities, FileExists(HistoryPath()).Present(), false, 0, date,
                        TTicketSpecificInformation{});
  }
  // Quantities of each line of stored ticket n.
  std::vector<int> StoredQuantities(int n) {
    // The arrays are as long as a ticket can be. The reader reports through count how many lines
    // were stored, and the rest is cut off so that the result compares directly with a short list.
    TTicketLineIntegers marks(kMaxTicketLines), quantities(kMaxTicketLines);
    int count = 0;
    TTicketSpecificInformation header;
    ReadShippingTicket(job, job.Shipping.shipping_ticket_info, marks, quantities, count, n, header);
    return std::vector<int>(quantities.begin(), quantities.begin() + count);
  }
  int StoredTicketCount() {
    ShippingWorkspace& s = job.Shipping;
    bool exists = false;
    int dates = 0;
    shipping_history_integer_matrix quantities;
    // The history has one date per ticket, so the number of dates is the number of tickets. The
    // call also refreshes the dates and the shipment history in the workspace, and a test may read
    // TicketDates right after it.
    BuildShipmentHistoryByMark(job, exists, s.shipping_ticket_info, quantities, s.ShipmentYearHistory,
                               s.ShipmentMonthHistory, s.ShipmentDayHistory, dates, s.TicketDates);
    return dates;
  }
  // A ticket composed as the builder leaves it: B2 x 2, then B1 x 1.
  void ComposeTicket(bool storeOnPrint) {
    // Goes around the form and fills the workspace directly. The job must be read first, since the
    // indexes 2 and 1 assigned below are its record numbers.
    ReadTicketJob(job, 2, false);
    ShippingWorkspace& s = job.Shipping;
    s.num_marks_to_print = 2;
    s.TicketMarkIndexes[0] = 2;
    s.TicketQuantities[0] = 2;
    s.TicketMarkIndexes[1] = 1;
    s.TicketQuantities[1] = 1;
    s.ShipmentDate = DateRecordToDateTime(TDateRecord{2026, 3, 7});
    s.ShipmentDateText = "3/7/2026";
    s.ShippingHistoryExists = FileExists(HistoryPath()).Present();
    // The two flags are opposites. A ticket that will be stored has its date fixed already, and
    // one that will not be stored lets the user choose the date in the print dialog.
    s.StoreTicketInHistoryOnPrint = storeOnPrint;
    s.OfferTicketDateOnPrint = !storeOnPrint;
  }
  // Print to the text renderer; the print file it was given.
  int Print(TReportDialog& dialog, std::string& rendered) {
    // Returns what the dialog returns: 0 when it printed, 1 when it was cancelled or failed. If
    // the renderer is not reached, rendered keeps its previous content, so an empty string shows
    // that nothing was printed.
    TRenderers r;
    // The file's bytes are copied while the renderer runs, so the test does not depend on the file
    // afterwards. The string is captured by reference and has to stay alive for as long as the
    // dialog may print.
    r.TextFile = [&rendered](TPrintJob&, const std::string& file, const std::string&, bool) {
      rendered = test::ReadFileBytes(file);
    };
    dialog.Renderers = r;
    return dialog.Print();
  }
  // Looks the button up by its visible text. Null means the destination is not offered, which the
  // labels test relies on for PDF.
  static QRadioButton* Destination(TReportDialog& dialog, const QString& name) {
    for (QRadioButton* button : dialog.findChildren<QRadioButton*>())
      if (button->text() == name) return button;
    return nullptr;
  }

  test::ScriptedUserMessages messages;
  test::FakePrinterBackend printer;
  RecordingSpooler spooler;
  TAppStateList settings;
};

// ---- the side dialogs ----

TEST_F(TicketForms, TheChooseTicketListNumbersEachStoredTicketAndSelectsTheNewest) {
  TfrmChooseExistingTicketOrCreateNewOne form({"03/07/2026", "03/08/2026", "11/21/2026"}, 3);
  form.show();
  // The list is not yet filled when show() returns, so the test runs the event loop until the
  // three entries are there.
  ASSERT_TRUE(WaitUntil([&] { return form.Tickets()->count() == 3; }));
  const std::string format = ProcessDateSettings().ShortDateFormat;
  // The expected entries below are written in this format, so a different setting should stop the
  // test here and not look like a fault in the list.
  ASSERT_EQ(format, "m/d/yyyy");
  EXPECT_EQ(form.Tickets()->item(0)->text(), QStringLiteral("1)  3/7/2026"));
  EXPECT_EQ(form.Tickets()->item(1)->text(), QStringLiteral("2)  3/8/2026"));
  EXPECT_EQ(form.Tickets()->item(2)->text(), QStringLiteral("3)  11/21/2026"));
  EXPECT_EQ(form.Tickets()->currentRow(), 2);
  form.Tickets()->setCurrentRow(1);
  // Rows count from 0 and tickets from 1, so selecting row 1 retrieves ticket 2. A new ticket is
  // reported as number 0.
  Click(&form, "btnRetrieveSelectedExistingTicket");
  EXPECT_TRUE(form.RetrieveExistingTicket());
  EXPECT_EQ(form.TicketNumberToRetrieve(), 2);

  TfrmChooseExistingTicketOrCreateNewOne fresh({"03/07/2026"}, 1);
  // Calls the filling step directly, so this form needs neither showing nor waiting.
  fresh.Timer1Timer();
  Click(&fresh, "btnCreateNewTicket");
  EXPECT_FALSE(fresh.RetrieveExistingTicket());
  EXPECT_EQ(fresh.TicketNumberToRetrieve(), 0);
}

TEST_F(TicketForms, TheHistoryDateDialogKeepsEveryChangeButOnlyUpdateSetsTheText) {
  ShippingWorkspace& s = job.Shipping;
  const QDate today = QDate::currentDate();
  struct Case {
    const char* name;
    QDate start;
    bool retrievedParagraph;
    bool update;
  } cases[] = {
      {"a new ticket, updated", today, false, true},
      {"a retrieved ticket, cancelled", today.addDays(-30), true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The start date is the one thing that differs between the cases before the dialog is built,
    // so it alone decides whether the paragraph about a retrieved ticket appears.
    s.ShipmentDate = QDateToTicketDate(c.start);
    s.ShipmentDateText = "1/1/1980";
    TfrmShippingHistoryUpdate form(s);
    form.show();
    const QString text = form.Instructions()->text();
    EXPECT_TRUE(text.startsWith(QStringLiteral("Specifying the correct shipment date is critical")));
    EXPECT_EQ(text.contains(QStringLiteral("retrieved from the job's Production-Control history")),
              c.retrievedParagraph);
    EXPECT_EQ(form.DateTimePicker1()->date(), c.start);
    // A day before the start date is a real change in both cases, so the check that it is kept at
    // once cannot pass on the old value.
    const QDate chosen = c.start.addDays(-1);
    form.DateTimePicker1()->setDate(chosen);
    EXPECT_EQ(TicketDateToQDate(s.ShipmentDate), chosen);  // kept at once
    Click(&form, c.update ? "btnUpdate" : "btnCancel");
    EXPECT_EQ(form.result(), c.update ? QDialog::Accepted : QDialog::Rejected);
    // Cancel leaves the old text in place although ShipmentDate has already changed, so after a
    // cancel the two no longer agree.
    EXPECT_EQ(s.ShipmentDateText, c.update ? ShortDateText(QDateToTicketDate(chosen)) : "1/1/1980");
  }
}

// ---- the builder form ----

TEST_F(TicketForms, AJobThatCannotBeShippedShowsItsMarksAndEndsTheTicket) {
  struct Case {
    const char* name;
    std::vector<TMaterialItem> lines;
    const char* dialog;
    QStringList listed;
  } cases[] = {
      {"a mark with three bad details",
       {MiscLine("B1", 2, "FRAME", 1, 0), MiscLine("", 3, "CLIP", 1, 0), MiscLine("", 5, "CLIP", 1, 0),
        MiscLine("", 7, "CLIP", 1, 0), MiscLine("B2", 1, "FRAME", 1, 0)},
       "frmShowMarksWithBadDetailItemQuantities",
       {QStringLiteral("B1                 ")}},
      {"a mark three times",
       {MiscLine("B1", 1, "FRAME", 1, 0), MiscLine("b1", 1, "FRAME", 1, 0), MiscLine("B1", 1, "FRAME", 1, 0),
        MiscLine("B1", 1, "FRAME", 1, 0)},
       "frmShowDuplicateMajorMarks",
       {QStringLiteral("B1                 ")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SaveJob(c.lines);
    QStringList listed;
    test::ModalSteps steps;
    // The step must be registered before exec(), which does not return until the form closes. It
    // copies the list first, because pressing Ok ends the dialog. The entries are padded to 19
    // characters, and the repeated mark appears once.
    steps.Then(c.dialog, [&](QWidget* dialog) {
      QListWidget* list = Child<QListWidget>(dialog, "lbMarkList");
      for (int row = 0; row < list->count(); ++row) listed << list->item(row)->text();
      Click(dialog, "btbtnOk");
    });
    TfrmShippingTicketMarksAndQuantities form(job);
    form.exec();
    EXPECT_TRUE(steps.Done());
    EXPECT_EQ(listed, c.listed);
    EXPECT_TRUE(form.AbortTicket());
  }
}

TEST_F(TicketForms, BuildingATicketAndStoringItFixesTheDateForThePrintDialog) {
  auto form = StartedBuilder();
  ASSERT_TRUE(form->isVisible());
  QTreeWidget* status = Child<QTreeWidget>(form.get(), "ListViewMarkStatus");
  QTreeWidget* ticket = Child<QTreeWidget>(form.get(), "ListViewShippingTicket");
  // Sorted by mark and not in job order, where A7 is last. The weights in column 2 are for one
  // assembly, so B1 shows 141.00 and not 282.00.
  EXPECT_EQ(Column(status, 0), (QStringList{"A7", "B1", "B2"}));
  EXPECT_EQ(Column(status, 2), (QStringList{"1,200.00", "141.00", "55.00"}));
  EXPECT_FALSE(Child<QPushButton>(form.get(), "btnDone")->isEnabled());

  Add(form.get(), QStringLiteral("b2"), QStringLiteral("2"));  // the case of the typed mark does not matter
  Add(form.get(), QStringLiteral("B1"), QStringLiteral("3"));  // too many: refused, nothing added
  ASSERT_EQ(messages.Texts().size(), 1u);
  EXPECT_EQ(messages.Texts()[0], "The quantity must be in the range of 1..2.");
  EXPECT_EQ(Child<QLineEdit>(form.get(), "edtQuantity")->text(), QStringLiteral("3"));  // kept for retyping
  Add(form.get(), QStringLiteral("B1"), QStringLiteral("1"));
  EXPECT_EQ(Column(ticket, 0), (QStringList{"B2", "B1"}));
  EXPECT_EQ(Column(ticket, 1), (QStringList{"2", "1"}));
  // One piece of each mark is left: A7 was not touched, B1 has 2 - 1 and B2 has 3 - 2. The refused
  // entry of 3 took nothing.
  EXPECT_EQ(Column(status, 1), (QStringList{"1", "1", "1"}));
  EXPECT_EQ(Child<QLabel>(form.get(), "lblAssembliesShipping")->text(), QStringLiteral("3"));
  // The truck carries 2 x 55 + 1 x 141 = 251 lbs.
  EXPECT_EQ(Child<QLabel>(form.get(), "lblTruckWeight")->text(), QStringLiteral("251.00"));
  EXPECT_EQ(Child<QComboBox>(form.get(), "cbMarks")->currentText(), QString());

  // B1 moves above B2 and stays selected.
  ticket->topLevelItem(1)->setSelected(true);
  Click(form.get(), "btnMoveSelectionUp");
  EXPECT_EQ(Column(ticket, 0), (QStringList{"B1", "B2"}));
  EXPECT_TRUE(ticket->topLevelItem(0)->isSelected());
  EXPECT_EQ(job.Shipping.TicketMarkIndexes[0], 1);  // B1 is the first record

  // Done: store it (Yes), with a date picked in the history dialog.
  const QDate shipped = QDate::currentDate().addDays(-1);
  messages.Answer(MessageButton::Yes);
  test::ModalSteps steps;
  steps.Then("frmShippingHistoryUpdate", [&](QWidget* dialog) {
    Child<QDateEdit>(dialog, "DateTimePicker1")->setDate(shipped);
    Click(dialog, "btnUpdate");
  });
  // The click is posted to the event loop, so it runs, together with the date dialog it opens,
  // while WaitUntil is processing events.
  QTimer::singleShot(0, form.get(), [&] { Click(form.get(), "btnDone"); });
  ASSERT_TRUE(WaitUntil([&] { return !form->isVisible(); }));
  EXPECT_FALSE(form->AbortTicket());
  const ShippingWorkspace& s = job.Shipping;
  EXPECT_TRUE(s.StoreTicketInHistoryOnPrint);
  EXPECT_FALSE(s.OfferTicketDateOnPrint);
  EXPECT_EQ(s.ShipmentDateText, ShortDateText(QDateToTicketDate(shipped)));
  EXPECT_FALSE(FileExists(HistoryPath()).Present());  // stored only when printed

  // The print dialog prints with that date and offers no other.
  TShippingReportEnvironment env = Environment();
  auto print = CreateShippingTicketForm(env, false);
  EXPECT_FALSE(print->DateBox()->isVisibleTo(print.get()));
  EXPECT_FALSE(Child<QGroupBox>(print.get(), "grpbxShippingTicketDate")->isVisibleTo(print.get()));
  EXPECT_EQ(print->DateBox()->date(), shipped);
}

// Completing a typed mark must not take the user's next click: a click into
// the quantity box puts the cursor there, so the quantity typed next lands
// in it and not in the mark box.
TEST_F(TicketForms, CompletingAMarkLeavesTheNextClickToTheQuantityBox) {
  auto form = StartedBuilder();
  ASSERT_TRUE(form->isVisible());
  // Keyboard focus goes to a widget only in the active window. Without these two calls the focus
  // checks below could fail for reasons that have nothing to do with completion.
  form->activateWindow();
  QApplication::setActiveWindow(form.get());
  auto* marks = Child<QComboBox>(form.get(), "cbMarks");
  auto* quantity = Child<QLineEdit>(form.get(), "edtQuantity");
  marks->setFocus();
  QTest::keyClicks(marks->lineEdit(), QStringLiteral("b"));
  // An open completion popup would take the next mouse press for itself, and the quantity box
  // would not get it.
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
  // The click is sent to the window and not to the line edit, so Qt has to find the target itself
  // as it does for a real mouse. The position is therefore translated into the form's coordinates.
  QTest::mouseClick(form->windowHandle(), Qt::LeftButton, {},
                    quantity->mapTo(form.get(), quantity->rect().center()));
  EXPECT_EQ(QApplication::focusWidget(), quantity);
  // Typing goes to whichever widget has the focus, so a digit that ended up in the mark box would
  // show.
  QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("2"));
  EXPECT_EQ(quantity->text(), QStringLiteral("2"));
  EXPECT_TRUE(marks->currentText().startsWith(QLatin1Char('B'), Qt::CaseInsensitive))
      << marks->currentText().toStdString();
}

TEST_F(TicketForms, CancellingATicketWithLinesAsksAndOnlyYesAbortsIt) {
  auto form = StartedBuilder();
  Add(form.get(), QStringLiteral("A7"), QStringLiteral("1"));
  // The answers are used in order: No for the first Cancel, which leaves the form open, and Yes
  // for the second, which closes it and marks the ticket as aborted.
  messages.Answer(MessageButton::No).Answer(MessageButton::Yes);
  Click(form.get(), "btnCancel");
  EXPECT_TRUE(form->isVisible());
  EXPECT_FALSE(form->AbortTicket());
  Click(form.get(), "btnCancel");
  EXPECT_FALSE(form->isVisible());
  EXPECT_TRUE(form->AbortTicket());
  ASSERT_EQ(messages.Texts().size(), 2u);
  EXPECT_EQ(messages.Texts()[0], "Are you sure you want to cancel this Shipping Ticket?");
}

TEST_F(TicketForms, ShipBalanceAsksOnlyFromSixMarksOn) {
  for (const int marks : {5, 6}) {
    SCOPED_TRACE(std::to_string(marks) + " marks");
    std::vector<TMaterialItem> lines;
    for (int i = 1; i <= marks; ++i) lines.push_back(MiscLine("M" + std::to_string(i), 1, "FRAME", 10, 0));
    SaveJob(lines);
    messages.Clear();
    // An answer is prepared only for the larger job. With five marks no question may come up,
    // which the count of messages below confirms.
    if (marks >= 6) messages.Answer(MessageButton::Yes);
    auto form = StartedBuilder();
    Click(form.get(), "btnShipBalanceOfJob");
    EXPECT_EQ(messages.Texts().size(), marks >= 6 ? 1u : 0u);
    EXPECT_EQ(Child<QTreeWidget>(form.get(), "ListViewShippingTicket")->topLevelItemCount(), marks);
    EXPECT_FALSE(Child<QPushButton>(form.get(), "btnShipBalanceOfJob")->isEnabled());
    EXPECT_EQ(Child<QComboBox>(form.get(), "cbMarks")->count(), 0);
  }
}

TEST_F(TicketForms, RetrievingTicketTwoOfThreeAndStoringItReplacesItInPlace) {
  // Three tickets for three different records, so that a change to ticket 1 or 3 would be noticed
  // when ticket 2 is replaced. They must be stored before the builder starts, or it would have
  // nothing to offer.
  StoreTicket({{1, 1}}, "3/7/2026");
  StoreTicket({{2, 2}}, "3/8/2026");
  StoreTicket({{3, 1}}, "3/9/2026");
  test::ModalSteps steps;
  steps.Then("frmChooseExistingTicketOrCreateNewOne", [](QWidget* dialog) {
    QListWidget* list = Child<QListWidget>(dialog, "lstbxTickets");
    ASSERT_TRUE(WaitUntil([&] { return list->count() == 3; }));
    list->setCurrentRow(1);
    Click(dialog, "btnRetrieveSelectedExistingTicket");
  });
  auto form = StartedBuilder();
  ASSERT_TRUE(steps.Done());
  QTreeWidget* ticket = Child<QTreeWidget>(form.get(), "ListViewShippingTicket");
  EXPECT_EQ(Column(ticket, 0), QStringList{"B2"});
  // B2's two pieces are back from the history and on the ticket again: of
  // its 3, 1 is left.
  QTreeWidget* status = Child<QTreeWidget>(form.get(), "ListViewMarkStatus");
  // The rows are A7, B1, B2. A7's only piece went with ticket 3, and B1 has 2 - 1 left after
  // ticket 1.
  EXPECT_EQ(Column(status, 1), (QStringList{"0", "1", "1"}));
  // B2 is on the ticket already. Adding it again makes a second line and does not raise the first,
  // which is why ticket 2 is later read back as 2 and 1.
  Add(form.get(), QStringLiteral("B2"), QStringLiteral("1"));

  // Done keeps the stored date (the history's); storing asks for no other.
  messages.Answer(MessageButton::Yes);
  test::ModalSteps dateSteps;
  // Update is pressed without touching the date, so the date of the retrieved ticket is the one
  // written back.
  dateSteps.Then("frmShippingHistoryUpdate", [](QWidget* dialog) { Click(dialog, "btnUpdate"); });
  QTimer::singleShot(0, form.get(), [&] { Click(form.get(), "btnDone"); });
  ASSERT_TRUE(WaitUntil([&] { return !form->isVisible(); }));
  EXPECT_EQ(job.Shipping.ShipmentDateText, "3/8/2026");

  TShippingReportEnvironment env = Environment();
  auto print = CreateShippingTicketForm(env, false);
  std::string rendered;
  EXPECT_EQ(Print(*print, rendered), 0);
  ASSERT_EQ(StoredTicketCount(), 3);
  EXPECT_EQ(StoredQuantities(1), std::vector<int>{1});
  EXPECT_EQ(StoredQuantities(2), (std::vector<int>{2, 1}));
  EXPECT_EQ(StoredQuantities(3), std::vector<int>{1});
  // Reads the dates that StoredTicketCount has just refreshed. The array counts from 0, so entry 1
  // belongs to ticket 2, which kept its place in the history.
  EXPECT_EQ(job.Shipping.TicketDates[1], "03/08/2026");
}

// ---- the print dialog ----

TEST_F(TicketForms, TheTicketReportIsNinetyCharactersWideWithItsClosingBlock) {
  ComposeTicket(false);
  TShippingReportEnvironment env = Environment();
  auto dialog = CreateShippingTicketForm(env, false);
  EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Shipping Ticket"));
  EXPECT_EQ(dialog->OwnSettingsFile(), "ShipTick.Rec");
  // The date box shows because the ticket was composed without storing. When a ticket is to be
  // stored, the same dialog hides it.
  EXPECT_TRUE(dialog->DateBox()->isVisibleTo(dialog.get()));  // not fixed: the user may choose
  EXPECT_EQ(dialog->DateBox()->date(), QDate(2026, 3, 7));
  // Contract, project and remarks under "Your Information"; the date in a group of its own.
  auto* date = Child<QGroupBox>(dialog.get(), "grpbxShippingTicketDate");
  EXPECT_EQ(date->title(), QStringLiteral("Shipping Ticket Date"));
  EXPECT_TRUE(date->isAncestorOf(dialog->DateBox()));
  EXPECT_TRUE(date->isVisibleTo(dialog.get()));
  QGroupBox* yours = nullptr;
  // The group box is looked up by its title, so renaming the group means changing this test too.
  for (QGroupBox* group : dialog->findChildren<QGroupBox*>())
    if (group->title() == QStringLiteral("Your Information")) yours = group;
  ASSERT_NE(yours, nullptr);
  EXPECT_EQ(yours->findChildren<QLineEdit*>().size(), 3);
  EXPECT_TRUE(yours->isAncestorOf(dialog->RemarksBox()));
  EXPECT_EQ(yours->findChildren<QLineEdit*>().front()->text(), QStringLiteral("C-100"));
  EXPECT_NE(Destination(*dialog, QStringLiteral("PDF")), nullptr);
  Child<QLineEdit>(dialog.get(), "eShipToLine1")->setText(QStringLiteral("SITE OFFICE"));
  Child<QLineEdit>(dialog.get(), "eCustomerPo")->setText(QStringLiteral("PO-77"));
  Child<QLineEdit>(dialog.get(), "eShipVia")->setText(QStringLiteral("OWN TRUCK"));
  dialog->RemarksBox()->setText(QStringLiteral("GATE 3"));
  Child<QCheckBox>(dialog.get(), "cbCompleteShipment")->setChecked(true);
  std::string rendered;
  ASSERT_EQ(Print(*dialog, rendered), 0);
  // The options file asks for 164 characters per line. Finding the code for 90, and none for 164,
  // shows that the ticket sets its own width.
  EXPECT_NE(rendered.find(CharsPerLineCode(90)), std::string::npos);
  EXPECT_EQ(rendered.find(CharsPerLineCode(164)), std::string::npos);
  const std::string golden = test::GoldenPrintFile("shipping_ticket_90.prn");
  // On a difference the actual bytes are saved in the test's temporary folder, where they can be
  // compared with the golden file. The check after it compares readable forms of the printer
  // codes.
  if (rendered != golden) test::WriteFileBytes(::testing::TempDir() + "shipping_ticket_90.prn", rendered);
  EXPECT_EQ(test::ShowPrintCodes(rendered), test::ShowPrintCodes(golden));
  EXPECT_FALSE(FileExists(HistoryPath()).Present());  // nothing was to be stored

  // The header went into the job's options as the ticket's; the other
  // reports keep their remarks.
  TPrintoutInfo saved;
  ReadPrintoutInfoFile(root.Path(), PrintoutInfoFileName(job.Slot(kOpenJobSlot)), saved, false);
  EXPECT_EQ(saved.ShippingTicketRemarks, "GATE 3");
  EXPECT_EQ(saved.RegularReportRemarks, "FOR THE OTHER REPORTS");
  EXPECT_EQ(saved.ShipToLine1, "SITE OFFICE");
  EXPECT_EQ(job.Shipping.CurrentTicketInfo.CustomerPo, "PO-77");
}

TEST_F(TicketForms, TicketLabelsAreOnePerAssemblyWithTheAssemblyWeight) {
  ComposeTicket(false);
  TShippingReportEnvironment env = Environment();
  // The second argument selects labels instead of the ticket report. Title, settings file and
  // destinations follow from it, while both dialogs print the same composed ticket.
  auto dialog = CreateShippingTicketForm(env, true);
  EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Shipping Ticket Labels"));
  EXPECT_EQ(dialog->OwnSettingsFile(), "Labels.Rec");
  EXPECT_EQ(Destination(*dialog, QStringLiteral("PDF")), nullptr);
  EXPECT_FALSE(Child<QCheckBox>(dialog.get(), "cbAlphaSortPieceMarks")->isVisibleTo(dialog.get()));
  EXPECT_FALSE(Child<QCheckBox>(dialog.get(), "cbCompleteShipment")->isVisibleTo(dialog.get()));
  std::string rendered;
  ASSERT_EQ(Print(*dialog, rendered), 0);
  // B2 x 2 and B1 x 1: three labels of 18 lines, each with one assembly's weight.
  EXPECT_EQ(std::count(rendered.begin(), rendered.end(), '\n'), 3 * 18);
  std::vector<std::string> weights;
  // Takes each line from the caption to its line end, and starts the next search one character
  // further on so that the same caption is not found twice. Printer codes are stripped to leave
  // plain text for the weight comparisons.
  for (std::size_t at = rendered.find("ASSEMBLY WEIGHT: "); at != std::string::npos;
       at = rendered.find("ASSEMBLY WEIGHT: ", at + 1)) {
    std::string line = rendered.substr(at, rendered.find("\r\n", at) - at);
    StripPrinterCodes(line);
    weights.push_back(line);
  }
  // The ticket lists B2 before B1, but the labels come out as B1, B2, B2. Each shows the weight of
  // a single assembly, so B2's labels say 55.00 and not 110.00.
  ASSERT_EQ(weights.size(), 3u);
  EXPECT_NE(weights[0].find("141.00"), std::string::npos)
      << weights[0];  // labels come in mark order: B1 first
  EXPECT_NE(weights[1].find("55.00"), std::string::npos) << weights[1];
  EXPECT_NE(weights[2].find("55.00"), std::string::npos) << weights[2];
}

TEST_F(TicketForms, TheTicketIsStoredOnceThoughTheFirstPrintWasCancelled) {
  ComposeTicket(true);
  TShippingReportEnvironment env = Environment();
  auto dialog = CreateShippingTicketForm(env, false);
  EXPECT_FALSE(dialog->DateBox()->isVisibleTo(dialog.get()));
  // To the printer, whose dialog is cancelled: stored already, nothing printed.
  Destination(*dialog, QStringLiteral("Printer"))->setChecked(true);
  // Returning false stands for the user cancelling the choice of a printer.
  dialog->ChoosePrinter = [](bool&) { return false; };
  std::string rendered;
  EXPECT_EQ(Print(*dialog, rendered), 1);
  // The history is written before the printer is chosen, so the ticket is stored even though Print
  // returned 1. The second Print must recognize this, or the history would hold the same shipment
  // twice.
  EXPECT_EQ(StoredTicketCount(), 1);
  EXPECT_EQ(StoredQuantities(1), (std::vector<int>{2, 1}));
  // Again, to a text file: printed, not stored twice; Cancel no longer asks.
  Destination(*dialog, QStringLiteral("Text File"))->setChecked(true);
  EXPECT_EQ(Print(*dialog, rendered), 0);
  EXPECT_EQ(StoredTicketCount(), 1);
  EXPECT_NE(rendered.find("3/7/2026"), std::string::npos);  // the stored date
  EXPECT_TRUE(messages.Texts().empty());
}

TEST_F(TicketForms, AFailedHistoryWriteKeepsTheOldHistoryAndTheDialog) {
  // An existing history is needed here, so that the failed write has something it could damage.
  StoreTicket({{3, 1}}, "3/1/2026");
  const std::string before = test::ReadFileBytes(HistoryPath());
  ComposeTicket(true);
  TShippingReportEnvironment env = Environment();
  auto dialog = CreateShippingTicketForm(env, false);
  std::string rendered;
  {
    // The injected error lasts as long as this object, and the braces end it before the second
    // Print. Writing then works again without rebuilding the dialog.
    posix::FaultInjector faults;
    faults.Fail(posix::Call::Write, ENOSPC, 1000);
    EXPECT_EQ(Print(*dialog, rendered), 1);
  }
  EXPECT_FALSE(messages.Texts().empty());  // the file layer's message
  // The comparison is byte for byte, so even a partly written ticket would show. The report must
  // not have been rendered either, since storing comes first.
  EXPECT_EQ(test::ReadFileBytes(HistoryPath()), before);
  EXPECT_TRUE(rendered.empty());
  // The flag has to survive the failure, because it is what makes the next Print try the history
  // again. The count of 2 below is the old ticket plus this one, stored once.
  EXPECT_TRUE(job.Shipping.StoreTicketInHistoryOnPrint);
  // The disk has room again: the next Print stores it.
  EXPECT_EQ(Print(*dialog, rendered), 0);
  EXPECT_EQ(StoredTicketCount(), 2);
}

TEST_F(TicketForms, CancelWithAnUpdatePendingAsksAndOnlyYesCloses) {
  ComposeTicket(true);
  TShippingReportEnvironment env = Environment();
  auto dialog = CreateShippingTicketForm(env, false);
  dialog->show();
  // The composed ticket is still waiting to be stored, and that is what makes Cancel ask. No keeps
  // the dialog open with the update still pending.
  messages.Answer(MessageButton::No);
  Click(dialog.get(), "btnCancel");
  EXPECT_TRUE(dialog->isVisible());
  messages.Answer(MessageButton::Yes);
  Click(dialog.get(), "btnCancel");
  EXPECT_FALSE(dialog->isVisible());
  ASSERT_EQ(messages.Texts().size(), 2u);
  // rfind with position 0 can match only at the start of the text, so this checks how the message
  // begins and leaves the rest open.
  EXPECT_EQ(
      messages.Texts()[1].rfind("An update of the this job's Production-Control history is pending.", 0), 0u);
  // Closing with Yes gives the update up: no history file is written on the way out.
  EXPECT_FALSE(FileExists(HistoryPath()).Present());
}

}  // namespace
}  // namespace kv
