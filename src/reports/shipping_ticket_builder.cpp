/*
 * Builds a shipping ticket on the job's shared ShippingWorkspace. The material lines become one
 * record per major mark, the stored history tells how much of each has shipped, and what is
 * neither shipped nor on the ticket is still available. Start has to succeed before any editing,
 * because it loads the workspace, may reload a stored ticket, and fills the status rows and the
 * drop-down list. Adding, shipping the balance and deleting then update the ticket arrays, status
 * rows, drop-down, assembly count and truck weight together, so a change to one of these must be
 * carried to the others.
 */
#include "reports/shipping_ticket_builder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "dimensions/weight_dispatch.h"
#include "files/file_folder_ops.h"
#include "reports/estimating_summary.h"
#include "shared/ansi_codec.h"
#include "shared/kv_error.h"
#include "shared/number_text.h"
#include "shared/string_routines.h"
#include "shared/user_messages.h"
#include "store/job_files.h"
#include "store/job_paths.h"
#include "store/job_save.h"
#include "store/material_types.h"
#include "store/piece_mark_scheme.h"
#include "store/shipping_history.h"
#include "store/shipping_marks.h"

namespace kv {

namespace {

const char* const kHistoryReadFailed =
    "An error occurred while reading the job's production-control history.  This ticket must be aborted.";

// Cuts a long mark and pads a short one with blanks, so the result has exactly kPieceMarkWidth
// characters.
std::string Nineteen(const std::string& mark) {
  std::string chars = mark.substr(0, std::min<std::size_t>(mark.size(), kPieceMarkWidth));
  chars.resize(kPieceMarkWidth, ' ');
  return chars;
}

// The mark without its padding, which is the form used in the status rows and the drop-down and
// compared in FindRecordByText.
std::string MarkText(const shipping_ticket_record& r) {
  return TrimTrailingSpaces(FixedCharsToString(r.major_mark));
}

// Marks are numbered from 1, with mark 1 in element 0. A mark of 0, meaning not found, must be
// ruled out before calling this.
shipping_ticket_record& Record(ShippingWorkspace& s, int mark) {
  return s.shipping_ticket_info[static_cast<std::size_t>(mark - 1)];
}
const shipping_ticket_record& Record(const ShippingWorkspace& s, int mark) {
  return s.shipping_ticket_info[static_cast<std::size_t>(mark - 1)];
}

bool NaturallyBefore(const std::string& a, const std::string& b) {
  return CompareStringsNaturally(a, b, false) < 0;
}

// A whole number as the quantity box takes it: an optional sign and digits.
bool ParseWholeNumber(const std::string& text, int& value) {
  if (text.empty()) return false;
  std::size_t i = (text[0] == '-' || text[0] == '+') ? 1 : 0;
  if (i == text.size()) return false;
  long long v = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    v = v * 10 + (text[i] - '0');
    // Testing after each digit keeps v far from overflow however long the text is. 2147483647
    // passes and 2147483648 is refused; on refusal value keeps what it held.
    if (v > 2147483647LL) return false;
  }
  value = static_cast<int>(text[0] == '-' ? -v : v);
  return true;
}

std::string ShipBalanceQuoted() { return "\"Ship Balance of Job\""; }

}  // namespace

// Walks the material lines once, opening a record at each major mark and adding the lines that
// follow to its weight and area. Problems come back as flags in the scan, so the caller has to
// test these before using the records.
TicketJobScan ReadTicketJob(OpenJob& openJob, int decimalPlaces, bool forceRoundUp) {
  TicketJobScan scan;
  ShippingWorkspace& s = openJob.Shipping;
  const TFolderAndJobCombo& slot = openJob.Slot(kOpenJobSlot);
  // With no such file the job has no lines. The workspace is left as it was, so its records mean
  // nothing when Empty is set.
  if (FileExists(GetUnsortPathInFolder(slot.Folder.WorkingDirectory, slot.Job.FilenameSuffix)).Absent()) {
    scan.Empty = true;
    return scan;
  }
  char dimensionSystem = 'E';
  TTypesPresent present{};
  ReadJobTypes(openJob.RootDir, slot.Folder.Index, slot.Job.Index, dimensionSystem, present);
  const bool metric = dimensionSystem == 'M';

  std::vector<TMaterialItem> lines;
  int lineCount = 0;
  TMaterialLineCount lineCounts{};
  LoadJobMaterialFiles(openJob.RootDir, slot.Folder.Index, slot.Job.Index, lines, lineCount, lineCounts);
  // Cuts the vector to the count reported by the loader; a negative count is taken as zero.
  lines.resize(static_cast<std::size_t>(std::max(lineCount, 0)));

  s.num_main_marks = 0;
  s.NumMiscAndMainDescriptions = 0;
  double weight = 0;
  double area = 0;
  TEstimatingSummaryTotals areaByMetal;
  bool haveMark = false;
  bool badState = false;
  int mainQuantity = 0;
  // A mark's totals are known only when the next major mark or the end of the list is reached, so
  // they are stored on the record at that point. Before the first mark there is nothing to close.
  auto closeMark = [&] {
    if (!haveMark || s.num_main_marks < 1) return;
    Record(s, s.num_main_marks).weight_of_all = weight;
    Record(s, s.num_main_marks).area_of_all = area;
  };

  int lineNumber = 0;
  for (const TMaterialItem& item : lines) {
    // Skipped before counting, so lineNumber 1 is the first line with a valid type, not
    // necessarily the first in the list.
    if (!IsValidMaterialType(item.MaterialType)) continue;
    ++lineNumber;
    const bool major =
        !item.PieceMark.empty() && IsMajorPieceMark(Nineteen(item.PieceMark), s.JobUsesNormalPieceMarkScheme);
    if (major && !scan.TooManyMajorMarks) {
      // Beyond the limit no further records are opened and later lines run into the last mark's
      // totals. ReadAndCheck rejects such a scan before anything else is tested.
      if (s.num_main_marks >= kMaxMajorMarks) {
        scan.TooManyMajorMarks = true;
      } else {
        closeMark();
        ++s.num_main_marks;
        const int m = s.num_main_marks;
        shipping_ticket_record& r = Record(s, m);
        // Wipes whatever an earlier read left in this record, including its detail_item_error
        // flag.
        r = shipping_ticket_record{};
        r.major_mark = ToFixedChars<kPieceMarkWidth>(Nineteen(item.PieceMark));
        r.main_member_quantity = item.Quantity;
        r.main_member_type = item.MaterialType;
        r.descrip1 = item.Desc1;
        r.descrip2 = item.Desc2;
        r.descrip3 = item.Desc3;
        r.length = item.ItemLength;
        if (item.MaterialType == kTypeMiscItem || item.MaterialType == kTypeMainMember) {
          std::string description =
              item.Remarks.substr(0, std::min<std::size_t>(item.Remarks.size(), kRemarksWidth));
          description.resize(kMiscOrMainDescriptionWidth, ' ');
          s.MiscAndMainDescriptions[static_cast<std::size_t>(s.NumMiscAndMainDescriptions)] = description;
          ++s.NumMiscAndMainDescriptions;
          // Taken after the increment, so the index counts from 1: the first description is in
          // element 0 and has index 1.
          r.index_of_misc_or_main_desc = s.NumMiscAndMainDescriptions;
        }
        for (int k = 1; k <= kShipmentSlots; ++k) s.quantity_history(m, k) = 0;
        haveMark = true;
        weight = 0;
        area = 0;
        badState = false;
        mainQuantity = item.Quantity;
      }
    }
    // Without a leading major mark the details have no assembly to belong to, so reading stops at
    // once.
    if (lineNumber == 1 && !major) {
      scan.FirstLineNotMajor = true;
      break;
    }
    // Details come in whole multiples of the assembly count; an assembly of
    // quantity 0 can only carry details of quantity 0.
    const bool multiple = mainQuantity == 0 ? item.Quantity == 0 : item.Quantity % mainQuantity == 0;
    // Stays set until the next major mark, so one bad detail marks the whole assembly.
    if (!multiple) badState = true;
    if (badState && s.num_main_marks >= 1) {
      Record(s, s.num_main_marks).detail_item_error = true;
      scan.BadDetailQuantities = true;
    }
    const double lineWeight =
        item.MaterialType == kTypeMainMember ? 0.0 : MaterialItemLineWeight(item, metric);
    // Each line is rounded before it is added, so the mark's weight equals the sum of its rounded
    // line weights. Main member lines add nothing.
    weight += RoundToDecimals(lineWeight, decimalPlaces, forceRoundUp);
    // Only types up to kTypeRebar in the type order add to the surface area.
    if (item.MaterialType <= kTypeRebar) AccumulateItemSurfaceArea(item, metric, area, areaByMetal);
  }
  if (!scan.FirstLineNotMajor) closeMark();
  return scan;
}

// Lists the flagged marks in job order, each text once even if several records carry it.
std::vector<std::string> MarksWithBadDetailQuantities(const ShippingWorkspace& shipping) {
  std::vector<std::string> marks;
  for (int i = 1; i <= shipping.num_main_marks; ++i) {
    const shipping_ticket_record& r = Record(shipping, i);
    const std::string mark = FixedCharsToString(r.major_mark);
    if (r.detail_item_error && std::find(marks.begin(), marks.end(), mark) == marks.end())
      marks.push_back(mark);
  }
  return marks;
}

// For marks A, B, A the first A finds its twin and is listed; the second A is already in the list
// and is skipped. Each duplicated mark is thus named once, in job order.
std::vector<std::string> DuplicatedMajorMarks(const ShippingWorkspace& shipping) {
  std::vector<std::string> marks;
  for (int i = 1; i <= shipping.num_main_marks; ++i) {
    const std::string mark = FixedCharsToString(Record(shipping, i).major_mark);
    if (std::find(marks.begin(), marks.end(), mark) != marks.end()) continue;
    for (int j = i + 1; j <= shipping.num_main_marks; ++j) {
      if (Record(shipping, j).major_mark == Record(shipping, i).major_mark) {
        marks.push_back(mark);
        break;
      }
    }
  }
  return marks;
}

// Takes a quantity back out of a mark's history, starting with the latest shipment. A reloaded
// ticket needs this, because its pieces would otherwise count both as shipped and as on the
// ticket.
void ReturnQuantityToSlots(ShippingWorkspace& shipping, int mark, int quantity) {
  // Starts at the first empty slot, or at the last slot when all are filled.
  int k = kShipmentSlots;
  for (int slot = 1; slot <= kShipmentSlots; ++slot) {
    if (shipping.quantity_history(mark, slot) == 0) {
      k = slot;
      break;
    }
  }
  int q = quantity;
  // With slots 5, 3, 0 and a quantity of 4, slot 2 is emptied and leaves 1 to return, then slot 1
  // drops to 4. If the quantity is more than the slots hold, they all end at zero and the excess
  // is dropped.
  while (q > 0 && k >= 1) {
    const int v = shipping.quantity_history(mark, k);
    if (v > q) {
      shipping.quantity_history(mark, k) = v - q;
      q = 0;
    } else {
      q -= std::max(v, 0);
      shipping.quantity_history(mark, k) = 0;
    }
    --k;
  }
}

// Adds slots until the first empty one. Slot 1 is taken without a test, as an unshipped mark
// simply has 0 there.
int ShippedOfMark(const ShippingWorkspace& shipping, int mark) {
  int shipped = shipping.quantity_history(mark, 1);
  for (int k = 2; k <= kShipmentSlots && shipping.quantity_history(mark, k) > 0; ++k)
    shipped += shipping.quantity_history(mark, k);
  return shipped;
}

// Main quantity less shipped less on the ticket: 10 pieces with 4 shipped and 2 on the ticket
// leave 4. All ticket lines are searched, since one mark can stand on several. The result is
// negative if more was shipped than the job now calls for.
int RemainingToShip(const ShippingWorkspace& shipping, int mark) {
  int onTicket = 0;
  for (int line = 1; line <= shipping.num_marks_to_print; ++line)
    if (shipping.TicketMarkIndexes[static_cast<std::size_t>(line - 1)] == mark)
      onTicket += shipping.TicketQuantities[static_cast<std::size_t>(line - 1)];
  return Record(shipping, mark).main_member_quantity - ShippedOfMark(shipping, mark) - onTicket;
}

std::string TwoDecimalsWithSeparators(double value) {
  char buffer[64];
  // Values that would round to zero are set to 0.0 first, so a tiny negative prints as "0.00" and
  // not "-0.00".
  std::snprintf(buffer, sizeof buffer, "%.2f", std::fabs(value) < 0.005 ? 0.0 : value);
  std::string text = buffer;
  const bool negative = text[0] == '-';
  if (negative) text.erase(0, 1);
  std::size_t point = text.find('.');
  // Works leftward from the decimal point: 1234567.89 becomes 1234,567.89 and then 1,234,567.89 if
  // the separator is a comma. The sign was taken off above, or -123456.00 would get a separator
  // right after the minus.
  for (std::size_t pos = point; pos > 3; pos -= 3) text.insert(pos - 3, 1, kThousandSeparator);
  return negative ? "-" + text : text;
}

// Counts below ten stand in parentheses and 1 takes the singular verb: "(1) remains", "(7)
// remain", "12 remain".
std::string RemainToShipHint(int available) {
  if (available == 1) return "(1) remains to ship";
  if (available < 10) return "(" + std::to_string(available) + ") remain to ship";
  return std::to_string(available) + " remain to ship";
}

// The order matters. A reloaded ticket must hand back its quantities before the status rows are
// worked out, and the drop-down is filled from those rows. False means the session has to end; the
// user has been told why, except where a dialog callback is not set.
bool ShippingTicketBuilder::Start(int decimalPlaces, bool forceRoundUp, const TicketBuilderDialogs& dialogs) {
  if (!ReadAndCheck(decimalPlaces, forceRoundUp, dialogs)) return false;
  if (!RetrieveStoredTicket(dialogs)) return false;
  SetHideFullyShipped(false);
  FillDropDown();
  shipBalanceAllowed_ = true;
  // A reloaded ticket with lines stays open even if nothing else is left to ship, because its
  // lines can still be moved or deleted.
  if (dropDown_.empty() && s_.num_marks_to_print == 0) {
    std::string text =
        "This job is fully shipped; no further marks / quantities exist to be added to a new ticket.  This "
        "shipping "
        "ticket session will thus be automatically canceled when you click Ok.";
    if (s_.NumTicketDates > 0)
      text +=
          "\n\nShipping tickets have been stored in the Production-Control history for this job.  You may "
          "wish to "
          "try again, and retrieve one of the old tickets.  You may also wish to simply add more major marks "
          "to "
          "the job before re-trying.";
    ShowInformationMessage(text);
    return false;
  }
  return true;
}

// Reads the job and stops at the first problem found. The shipment history is built last, when the
// mark records are known to be complete and free of duplicates.
bool ShippingTicketBuilder::ReadAndCheck(int decimalPlaces, bool forceRoundUp,
                                         const TicketBuilderDialogs& dialogs) {
  TicketJobScan scan;
  try {
    scan = ReadTicketJob(job_, decimalPlaces, forceRoundUp);
  } catch (const KvError& e) {
    // The file layer has given up: the ticket ends rather than wait forever.
    ShowErrorMessage(e.what());
    return false;
  }
  if (scan.TooManyMajorMarks) {
    ShowErrorMessage(
        "Kelvatro cannot process jobs containing more than " + std::to_string(kMaxMajorMarks) +
        " major piece marks, and this job exeeds that limit.\n\nThe Shipping Ticket must be canceled.");
    return false;
  }
  if (scan.FirstLineNotMajor) {
    ShowErrorMessage(
        "The first material item does not contain a major piece mark.  Your request to print this Shipping "
        "Ticket "
        "has been canceled.");
    return false;
  }
  if (scan.Empty) {
    ShowErrorMessage(
        "The job is empty; it does not yet contain any material items.  Your request to print this Shipping "
        "Ticket "
        "has been canceled.");
    return false;
  }
  if (scan.BadDetailQuantities) {
    // The dialog callbacks may be unset. The ticket is refused either way, just without the list
    // of marks.
    if (dialogs.ShowBadDetailQuantities) dialogs.ShowBadDetailQuantities(MarksWithBadDetailQuantities(s_));
    return false;
  }
  const std::vector<std::string> duplicates = DuplicatedMajorMarks(s_);
  if (!duplicates.empty()) {
    if (dialogs.ShowDuplicateMarks) dialogs.ShowDuplicateMarks(duplicates);
    return false;
  }
  try {
    BuildShipmentHistoryByMark(job_, s_.ShippingHistoryExists, s_.shipping_ticket_info, s_.quantity_history,
                               s_.ShipmentYearHistory, s_.ShipmentMonthHistory, s_.ShipmentDayHistory,
                               s_.NumTicketDates, s_.TicketDates);
  } catch (const std::exception&) {
    ShowErrorMessage(kHistoryReadFailed);
    return false;
  }
  return true;
}

// A choice outside 1..NumTicketDates, or no chooser at all, starts a new empty ticket and still
// returns true. Only a failed read returns false.
bool ShippingTicketBuilder::RetrieveStoredTicket(const TicketBuilderDialogs& dialogs) {
  s_.ExistingTicketReloaded = false;
  s_.ReloadedTicketNumber = 0;
  if (s_.NumTicketDates > 0 && dialogs.ChooseTicket) {
    const int chosen = dialogs.ChooseTicket(s_.NumTicketDates, s_.TicketDates);
    if (chosen >= 1 && chosen <= s_.NumTicketDates) {
      s_.ExistingTicketReloaded = true;
      s_.ReloadedTicketNumber = chosen;
    }
  }
  assemblies_ = 0;
  truckWeight_ = 0;
  s_.num_marks_to_print = 0;
  if (!s_.ExistingTicketReloaded) return true;
  try {
    int lineCount = 0;
    ReadShippingTicket(job_, s_.shipping_ticket_info, s_.TicketMarkIndexes, s_.TicketQuantities, lineCount,
                       s_.ReloadedTicketNumber, s_.CurrentTicketInfo);
    s_.num_marks_to_print = lineCount;
    for (int line = 1; line <= lineCount; ++line) {
      const int mark = s_.TicketMarkIndexes[static_cast<std::size_t>(line - 1)];
      const int q = s_.TicketQuantities[static_cast<std::size_t>(line - 1)];
      // Moves the pieces from shipped to on the ticket. If 6 of 10 went out on this ticket,
      // shipped falls to 0, the ticket holds 6, and 4 remain as before.
      ReturnQuantityToSlots(s_, mark, q);
      assemblies_ += q;
      truckWeight_ += ShippedWeight(Record(s_, mark).weight_of_all, Record(s_, mark).main_member_quantity, q);
    }
  } catch (const std::exception&) {
    // Drops lines that were only partly taken over, so no half-loaded ticket is left in the
    // workspace.
    s_.num_marks_to_print = 0;
    ShowErrorMessage(kHistoryReadFailed);
    return false;
  }
  return true;
}

// Rebuilds every row from the records, history and ticket lines, so it can be called in the middle
// of a session. The drop-down is not touched here.
void ShippingTicketBuilder::SetHideFullyShipped(bool hide) {
  hide_ = hide;
  status_.clear();
  for (int i = 1; i <= s_.num_main_marks; ++i) {
    const int available = RemainingToShip(s_, i);
    if (hide && available <= 0) continue;
    const shipping_ticket_record& r = Record(s_, i);
    status_.push_back(
        {i, MarkText(r), available, PerPieceValueRounded(r.weight_of_all, r.main_member_quantity, 2, false)});
  }
  // The stable sort keeps job order among marks that compare as equal.
  std::stable_sort(status_.begin(), status_.end(), [](const TicketStatusRow& a, const TicketStatusRow& b) {
    return NaturallyBefore(a.Text, b.Text);
  });
}

// Copies from status_, so the rows must be up to date first; the entries take over their sorted
// order.
void ShippingTicketBuilder::FillDropDown() {
  dropDown_.clear();
  for (const TicketStatusRow& row : status_)
    if (row.Available != 0) dropDown_.push_back(row.Text);
}

// Ignores case, so a mark typed in small letters finds its entry. The result counts from 0, and -1
// means no match.
int ShippingTicketBuilder::FindDropDownEntry(const std::string& typed) const {
  for (std::size_t i = 0; i < dropDown_.size(); ++i)
    if (AnsiUpperCase(dropDown_[i]) == AnsiUpperCase(typed)) return static_cast<int>(i);
  return -1;
}

// Unlike the drop-down search this one respects case and ignores only trailing blanks. It returns
// the mark number from 1, or 0 if there is none.
int ShippingTicketBuilder::FindRecordByText(const std::string& text) const {
  const std::string wanted = TrimTrailingSpaces(text);
  for (int i = 1; i <= s_.num_main_marks; ++i)
    if (MarkText(Record(s_, i)) == wanted) return i;
  return 0;
}

// Null when the mark's row is hidden. The pointer holds only until a row is added to or removed
// from status_.
TicketStatusRow* ShippingTicketBuilder::RowOf(int mark) {
  for (auto it = status_.rbegin(); it != status_.rend(); ++it)
    if (it->Mark == mark) return &*it;
  return nullptr;
}

// Besides returning the hint, this sets quantityBound_, the upper limit that Add checks. It must
// therefore run for the same mark before Add is called.
std::string ShippingTicketBuilder::EnterQuantity(const std::string& typedMark) {
  const int entry = FindDropDownEntry(typedMark);
  if (entry >= 0) {
    const int mark = FindRecordByText(dropDown_[static_cast<std::size_t>(entry)]);
    const TicketStatusRow* row = mark > 0 ? RowOf(mark) : nullptr;
    quantityBound_ = row ? row->Available : 0;
    return RemainToShipHint(quantityBound_);
  }
  quantityBound_ = 0;
  if (FindRecordByText(typedMark) > 0) return "(0 available to ship)";
  return TrimSpaces(typedMark).empty() ? "Mark is blank!" : "No such mark in job!";
}

bool ShippingTicketBuilder::Add(const std::string& typedMark, const std::string& quantityText) {
  const int entry = FindDropDownEntry(typedMark);
  // lastAdd_ is set ahead of each check to the outcome that applies if the check fails, so after
  // any return it names the step that stopped the entry.
  lastAdd_ = TAddOutcome::MarkRefused;
  if (entry < 0) {
    if (FindRecordByText(typedMark) > 0)
      ShowErrorMessage("Piece mark " + typedMark +
                       " is already fully shipped.  No further items can be shipped for this mark.");
    else if (!TrimSpaces(typedMark).empty())
      ShowErrorMessage(
          "Piece mark " + typedMark +
          " does not exist in the material list.  Type another mark, or select an entry from the "
          "drop-down list.");
    else
      ShowErrorMessage(
          "The piece mark is blank.  Type a major piece mark, or select an entry from the drop-down list.");
    return false;
  }
  const std::string entryText = dropDown_[static_cast<std::size_t>(entry)];
  // Looks up the drop-down's own text rather than the typed one, whose case may differ and which
  // the exact search would then miss.
  const int mark = FindRecordByText(entryText);
  int quantity = 0;
  lastAdd_ = TAddOutcome::QuantityRefused;
  const std::string trimmed = TrimSpaces(quantityText);
  if (trimmed.empty()) {
    ShowErrorMessage("The quantity to ship cannot be left blank.");
    return false;
  }
  if (!ParseWholeNumber(trimmed, quantity)) {
    ShowErrorMessage(
        "Only whole numbers can be entered in this field.  Do not enter letters, decimal points, "
        "punctuation, etc.");
    return false;
  }
  // The limit is the one left by the last EnterQuantity call and is not worked out again here.
  if (quantity < 1 || quantity > quantityBound_) {
    if (quantityBound_ == 1)
      ShowErrorMessage(
          "Only (1) item remains to ship for this mark, so 1 is the only valid number that can be specified "
          "as the "
          "quantity.");
    else
      ShowErrorMessage("The quantity must be in the range of 1.." + std::to_string(quantityBound_) + ".");
    return false;
  }
  lastAdd_ = TAddOutcome::TicketFull;
  if (s_.num_marks_to_print >= kMaxTicketLines) {
    ShowErrorMessage(
        "A shipping ticket can contain a maximum of " + std::to_string(kMaxTicketLines) +
        " lines, and this ticket has already reached that limit.  No further marks can be added.");
    return false;
  }
  lastAdd_ = TAddOutcome::MarkShippedTooOften;
  // Slots fill from 1 upward, so a used last slot means there is no room to record another
  // shipment of this mark.
  if (s_.quantity_history(mark, kShipmentSlots) != 0) {
    ShowErrorMessage("Each major mark can be shipped a maximum of " + std::to_string(kShipmentSlots) +
                     " times, and " + typedMark +
                     " has already reached that limit.  This mark cannot be shipped again.");
    return false;
  }
  lastAdd_ = TAddOutcome::Added;
  AppendLine(mark, quantity);
  TicketStatusRow* row = RowOf(mark);
  if (row) {
    row->Available -= quantity;
    if (row->Available <= 0) {
      RemoveFromDropDown(entryText);
      // The pointer is turned into an index for erase, and row must not be used after this line.
      if (hide_) status_.erase(status_.begin() + (row - status_.data()));
    }
  }
  return true;
}

// Writes past the current last line without checking for room, so the caller must first compare
// the line count with kMaxTicketLines.
void ShippingTicketBuilder::AppendLine(int mark, int quantity) {
  const std::size_t line = static_cast<std::size_t>(s_.num_marks_to_print);
  s_.TicketMarkIndexes[line] = mark;
  s_.TicketQuantities[line] = quantity;
  ++s_.num_marks_to_print;
  assemblies_ += quantity;
  truckWeight_ +=
      ShippedWeight(Record(s_, mark).weight_of_all, Record(s_, mark).main_member_quantity, quantity);
}

// Works in two passes: the first only counts and checks, so a refusal or a "no" leaves the ticket
// unchanged. The permission flag is cleared at the start whatever the outcome, and Start or
// DeleteLines sets it again.
bool ShippingTicketBuilder::ShipBalance() {
  shipBalanceAllowed_ = false;
  int marks = 0;
  int items = 0;
  double weight = 0;
  for (const TicketStatusRow& row : status_) {
    if (row.Available <= 0) continue;
    if (s_.quantity_history(row.Mark, kShipmentSlots) != 0) {
      ShowErrorMessage("Each major mark can be shipped a maximum of " + std::to_string(kShipmentSlots) +
                       " times, and " + row.Text +
                       " has already reached that limit.  This mark cannot be shipped "
                       "again, and the " +
                       ShipBalanceQuoted() + " function must be canceled.");
      return false;
    }
    ++marks;
    items += row.Available;
    const shipping_ticket_record& r = Record(s_, row.Mark);
    weight += ShippedWeight(r.weight_of_all, r.main_member_quantity, row.Available);
  }
  // Each remaining mark takes a new line, even if the ticket already has a line for it.
  if (s_.num_marks_to_print + marks > kMaxTicketLines) {
    ShowErrorMessage("A shipping ticket can contain a maximum of " + std::to_string(kMaxTicketLines) +
                     " lines, and this ticket would exceed this limit if the " + ShipBalanceQuoted() +
                     " function were carried out.  This function must be canceled.");
    return false;
  }
  if (marks >= 6 &&
      !AskYesNo("The " + std::to_string(marks) +
                " remaining major marks will be added to this shipping ticket.  "
                "There are " +
                std::to_string(items) + " items weighing a total of " + TwoDecimalsWithSeparators(weight) +
                " lbs.\n\nDo you want to proceed with adding all of these items to the ticket?"))
    return false;
  for (const TicketStatusRow& row : status_) {
    if (row.Available <= 0) continue;
    const std::size_t line = static_cast<std::size_t>(s_.num_marks_to_print);
    s_.TicketMarkIndexes[line] = row.Mark;
    s_.TicketQuantities[line] = row.Available;
    ++s_.num_marks_to_print;
  }
  // Nothing is left available now, so with hiding on no row remains to show; otherwise the rows
  // stay with a zero.
  if (hide_)
    status_.clear();
  else
    for (TicketStatusRow& row : status_) row.Available = 0;
  dropDown_.clear();
  assemblies_ += items;
  truckWeight_ += weight;
  return true;
}

bool ShippingTicketBuilder::MoveUp(const std::vector<int>& selectedLines) {
  if (selectedLines.size() > 1) {
    ShowErrorMessage(
        "Sorry...this function only works on single selections, but multiple piece marks are currently "
        "selected.  "
        "Try again with only one mark selected.");
    return false;
  }
  if (selectedLines.empty()) return false;
  if (s_.num_marks_to_print == 1) {
    ShowErrorMessage(
        "Sorry...the selected piece mark is currently the only one on the shipping ticket.  There is thus no "
        "way to "
        "move it any higher on the ticket.");
    return false;
  }
  const int line = selectedLines[0];
  if (line <= 1) {
    ShowErrorMessage(
        "Sorry...the topmost piece mark is selected.  There is no way to move that mark any higher on the "
        "ticket.  "
        "Try again with some other mark selected.");
    return false;
  }
  const auto a = static_cast<std::size_t>(line - 1);
  std::swap(s_.TicketMarkIndexes[a], s_.TicketMarkIndexes[a - 1]);
  std::swap(s_.TicketQuantities[a], s_.TicketQuantities[a - 1]);
  return true;
}

bool ShippingTicketBuilder::MoveDown(const std::vector<int>& selectedLines) {
  if (selectedLines.size() > 1) {
    ShowErrorMessage(
        "Sorry...this function only works on single selections, but multiple piece marks are currently "
        "selected.  "
        "Try again with only one mark selected.");
    return false;
  }
  if (selectedLines.empty()) return false;
  if (s_.num_marks_to_print == 1) {
    ShowErrorMessage(
        "Sorry...the selected piece mark is currently the only one on the shipping ticket.  There is thus no "
        "way to "
        "move it any lower on the ticket.");
    return false;
  }
  const int line = selectedLines[0];
  if (line >= s_.num_marks_to_print) {
    ShowErrorMessage(
        "Sorry...the bottom piece mark is selected.  There is no way to move that mark any lower on the "
        "ticket.  "
        "Try again with some other mark selected.");
    return false;
  }
  const auto a = static_cast<std::size_t>(line - 1);
  std::swap(s_.TicketMarkIndexes[a], s_.TicketMarkIndexes[a + 1]);
  std::swap(s_.TicketQuantities[a], s_.TicketQuantities[a + 1]);
  return true;
}

// Puts the text before the first entry that sorts after it, or at the end, so the list stays in
// order without a new sort. Text already present is not added twice.
void ShippingTicketBuilder::InsertIntoDropDown(const std::string& text) {
  if (std::find(dropDown_.begin(), dropDown_.end(), text) != dropDown_.end()) return;
  auto at = std::find_if(dropDown_.begin(), dropDown_.end(),
                         [&](const std::string& entry) { return NaturallyBefore(text, entry); });
  dropDown_.insert(at, text);
}

void ShippingTicketBuilder::RemoveFromDropDown(const std::string& text) {
  dropDown_.erase(std::remove(dropDown_.begin(), dropDown_.end(), text), dropDown_.end());
}

bool ShippingTicketBuilder::DeleteLines(const std::vector<int>& selectedLines) {
  if (selectedLines.empty()) return false;
  const bool one = selectedLines.size() == 1;
  if (!AskYesNo(
          one ? "Are you sure you want to delete the selected mark and quantity from the Shipping Ticket?"
              : "Are you sure you want to delete the selected marks and quantities from the Shipping "
                "Ticket?"))
    return false;
  std::vector<int> lines = selectedLines;
  std::sort(lines.begin(), lines.end());
  lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
  for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
    const int line = *it;
    if (line < 1 || line > s_.num_marks_to_print) continue;
    const auto at = static_cast<std::size_t>(line - 1);
    const int mark = s_.TicketMarkIndexes[at];
    const int q = s_.TicketQuantities[at];
    const shipping_ticket_record& r = Record(s_, mark);
    assemblies_ -= q;
    // With no assemblies left the weight is set to zero outright, so no rounding remainder stays
    // behind.
    if (assemblies_ <= 0)
      truckWeight_ = 0;
    else
      truckWeight_ -= RoundToDecimals(
          r.main_member_quantity == 0 ? 0.0 : r.weight_of_all / r.main_member_quantity * q, 2, false);
    const std::string text = MarkText(r);
    if (TicketStatusRow* row = RowOf(mark)) {
      row->Available += q;
    } else {
      // The row is missing when hiding is on and the mark had been used up. Nothing was available
      // then, so the returned quantity is all there is, and the row goes back at its sorted place.
      TicketStatusRow fresh{mark, text, q,
                            PerPieceValueRounded(r.weight_of_all, r.main_member_quantity, 2, false)};
      auto place = std::find_if(status_.begin(), status_.end(),
                                [&](const TicketStatusRow& row) { return NaturallyBefore(text, row.Text); });
      status_.insert(place, fresh);
    }
    InsertIntoDropDown(text);
    s_.TicketMarkIndexes.erase(s_.TicketMarkIndexes.begin() + static_cast<std::ptrdiff_t>(at));
    // The zero added at the end keeps the array's length, which matters because new lines are
    // written by index and not appended.
    s_.TicketMarkIndexes.push_back(0);
    s_.TicketQuantities.erase(s_.TicketQuantities.begin() + static_cast<std::ptrdiff_t>(at));
    s_.TicketQuantities.push_back(0);
    --s_.num_marks_to_print;
  }
  // Deleted pieces are available again, so shipping the balance makes sense once more.
  shipBalanceAllowed_ = true;
  return true;
}

}  // namespace kv
