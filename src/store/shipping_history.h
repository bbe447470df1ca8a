#pragma once
// The production-control history of a job (Shipped_0012): every shipping
// ticket stored for it, in the order they were stored; ticket N is the N-th
// in the file. The file is a run of signed 32-bit little-endian cells with no
// header. One ticket of n lines is 600 + 20n cells:
//
//   cell 0          n
//   cells 1..3      shipment year (four digits), month, day
//   per line        19 cells, one UTF-16 code unit of the mark's character
//                   each (the mark blank-padded to 19), then the quantity
//   596 cells       the header: Contract 40, Project 40, Remarks 75, then
//                   CustomerPo, ShipVia, ShipmentTrackingNum, ShipToLine1..3,
//                   AttentionName, JobPhone, BillToLine1..3 with 40 each, one
//                   Windows-1252 byte per cell, blank-padded or cut; and the
//                   CompleteShipment cell, 1 for true (any other value is false)
//
// Most routines work on the open job (slot 1 of its FolderAndJobSlots under
// its RootDir, with its Shipping.num_main_marks records in use). A file whose
// tickets do not add up (a line count below 0 or above 7500, a ticket
// running past the end) raises KvError naming the file, at once; nothing is
// read or written past what the file holds.
//
// Each routine reaches the history through the job's folder opened beneath
// the data tree for its run, never by a path made from the folder's name,
// which another member may move away and put a link at: KvFolderMovedError,
// naming the folder, when a link or a file stands at a name on the way, and
// a ticket stored is done only when the folder's names still lead to the
// folder afterwards (nothing is written outside it). The readers of every
// ticket find no history where nothing stands at the folder's name.
#include <string>
#include <vector>

#include "files/file_variable.h"
#include "store/open_job.h"
#include "store/shipping_workspace.h"
#include "store/store_types.h"

namespace kv {

constexpr int kTicketStartCells = 4;
constexpr int kTicketLineCells = kPieceMarkWidth + 1;
constexpr int kTicketHeaderCells = 596;
constexpr int kTicketContractCells = 40;
constexpr int kTicketProjectCells = 40;
constexpr int kTicketRemarksCells = 75;
constexpr int kTicketTextCells = 40;  // each of the other header texts

// On a history file open with 4-byte records, at its position: width header
// cells read back as text (trailing blanks and control characters removed).
void ReadCellString(FileVariable& file, std::string& text, int width);
// The 596 header cells at the position.
void ReadTicketSpecificInformation(FileVariable& file, TTicketSpecificInformation& info);

// Stores one ticket of lineCount lines in the open job's history; line k
// ships quantities[k - 1] pieces of the record at markPositions[k - 1].
// With replace, the ticket takes the place of stored ticket ticketNumber and
// every other ticket stays as it was. Otherwise the ticket is added behind
// the stored ones, or starts the history when the job has none: a history on
// disk is kept even when append says there is none. The file is replaced
// whole through a temporary file, so a failure at any moment leaves the old
// history or the new one.
// A blank mark is reported and stored all the same. Refused with KvError
// before anything is written: a date text that is no date in the short-date
// format, a line count outside 0..7500 or beyond the lists, a mark position
// outside the records, a ticket number that the history does not hold.
void WriteShippingTicket(const OpenJob& openJob, int lineCount, const ship_tick_rec_array& records,
                         const TTicketLineIntegers& markPositions, const TTicketLineIntegers& quantities,
                         bool append, bool replace, int ticketNumber, const std::string& dateText,
                         const TTicketSpecificInformation& info);

// Reads ticket ticketNumber of the open job's history: for each line the
// position of its mark among records 1..Shipping.num_main_marks and its quantity. A
// blank mark is reported. A line whose mark is not among the records is
// reported and left out (lineCount counts only the lines given back), so
// every position given back names a record.
void ReadShippingTicket(const OpenJob& openJob, const ship_tick_rec_array& records,
                        TTicketLineIntegers& markPositions, TTicketLineIntegers& quantities, int& lineCount,
                        int ticketNumber, TTicketSpecificInformation& info);

// Every distinct mark in that job's history (under dataRoot), without its
// trailing blanks, in order of first appearance; none without a history.
void CollectShippedMarks(const std::string& dataRoot, const TFolderAndJobCombo& job, int& count,
                         TShippingMarkList& marks);

// Each distinct mark of the open job's history and the total shipped of it.
// The lists grow with the history; a history of more than 7500 marks is
// counted whole.
void TotalShippedQuantitiesByMark(const OpenJob& openJob, int& count, std::vector<piece_mark_type>& marks,
                                  TTicketLineIntegers& quantities);

// The shipments of each record 1..num_main_marks, by date, added into the
// rows of the matrices (the caller passes free rows). Per mark a date has
// one slot, from slot 1 on; only the year modulo 100 is kept, so dates a
// hundred years apart share a slot. A mark shipped on more than 75 dates
// has the later quantities added to slot 75, so its total stays right.
// Tickets 1..750 give their dates as "mm/dd/yyyy" in dates (ticket t at
// element t - 1) and count in dateCount; later tickets count only in the
// matrices. A mark that is not among the records is reported, once per
// line, and its quantity left out.
void BuildShipmentHistoryByMark(const OpenJob& openJob, bool& historyExists,
                                const ship_tick_rec_array& records,
                                shipping_history_integer_matrix& quantities, ShippingHistoryByteMatrix& years,
                                ShippingHistoryByteMatrix& months, ShippingHistoryByteMatrix& days,
                                int& dateCount, TTicketDateList& dates);

}  // namespace kv
