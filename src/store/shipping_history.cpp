/*
 * Stores a job's shipping tickets one behind the other in a file of 4-byte cells and reads them
 * back singly, as totals or by date. A ticket is a start (line count, year, month, day), its lines
 * (the mark, one character to a cell, then the quantity) and a header of texts. Tickets have no
 * index: they are numbered from 1 by their place, and reaching one means stepping over those
 * before it. Writing builds a complete new file from the kept cells of the old one plus the new
 * ticket, then puts it in the old one's place. The reading functions share the ReadHistory
 * helpers, which open and close the file around a callback.
 */
#include "store/shipping_history.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "files/atomic_file_save.h"
#include "files/file_folder_ops.h"
#include "files/retrying_file_ops.h"
#include "shared/date_time.h"
#include "shared/kv_error.h"
#include "shared/string_routines.h"
#include "shared/user_messages.h"
#include "store/job_paths.h"
#include "store/opened_job_folder.h"
#include "store/shipping_history_cells.h"
#include "store/shipping_marks.h"

namespace kv {
namespace {

// Bounds the memory one copying step takes: 16384 cells of 4 bytes are 64 KiB.
constexpr std::int64_t kCopyChunkCells = 16384;

// The start of one ticket as ReadTicketStart found it. Both positions count cells from the
// beginning of the file, so endCell is also where the next ticket starts.
struct TicketStart {
  int lines = 0;
  std::int32_t year = 0;
  std::int32_t month = 0;
  std::int32_t day = 0;
  std::int64_t startCell = 0;  // where the ticket begins
  std::int64_t endCell = 0;    // just behind its header
};

// Readers keep writers out while they read; the job lock keeps other users
// out of the job altogether.
void OpenHistoryForReading(FileVariable& file, const std::string& path) {
  // The open mode has to be in force before the reset and ends with this function. The record size
  // of 4 makes file positions, sizes and block counts come out in cells instead of bytes.
  AssignFile(file, path);
  ScopedOpenMode mode(kOpenModeReadDenyWrite);
  ResetWithRetries(file, 4);
}

// An empty file is at its end at once and so holds no tickets.
bool AtEndOfHistory(FileVariable& file) { return FilePosition(file) >= FileSize(file); }

// Reads the start of the ticket at the position, after checking that the
// whole ticket lies within the file.
TicketStart ReadTicketStart(FileVariable& file, int ticketNumber) {
  TicketStart t;
  t.startCell = FilePosition(file);
  const std::int64_t size = FileSize(file);
  // Tested before the read, so that a remnant too short for a start is reported as damage to this
  // ticket and not as a failed read.
  if (size - t.startCell < kTicketStartCells)
    RaiseDamagedHistory(file.Name(), ticketNumber, "is cut off at the end of the file");
  const std::string cells = ReadCellBlock(file, kTicketStartCells);
  const std::int32_t lines = CellAt(cells, 0);
  // The count comes from the file and later sizes a read and the callers' lists, so it is bounded
  // before anything is computed from it. Zero lines are accepted.
  if (lines < 0 || lines > kMaxTicketLines)
    RaiseDamagedHistory(file.Name(), ticketNumber, "says it holds " + std::to_string(lines) + " lines");
  t.lines = lines;
  t.year = CellAt(cells, 1);
  t.month = CellAt(cells, 2);
  t.day = CellAt(cells, 3);
  // Computed in 64 bits. Since the end is checked against the file size here, later reads and
  // skips within this ticket need no check of their own. The position is left at the first line.
  t.endCell = t.startCell + kTicketStartCells + std::int64_t{kTicketLineCells} * lines + kTicketHeaderCells;
  if (t.endCell > size) RaiseDamagedHistory(file.Name(), ticketNumber, "is cut off at the end of the file");
  return t;
}

// Moves relative to the current position without a bounds check; it relies on ReadTicketStart
// having found the whole ticket inside the file.
void SkipCells(FileVariable& file, std::int64_t cells) { SeekWithRetries(file, FilePosition(file) + cells); }

// Copies from the current position of each file, so the caller seeks the source first. With 40000
// cells the chunks are 16384, 16384 and 7232; with 0 nothing is read.
void CopyCells(FileVariable& source, FileVariable& destination, std::int64_t cells) {
  while (cells > 0) {
    const std::int64_t chunk = std::min(cells, kCopyChunkCells);
    const std::string bytes = ReadCellBlock(source, chunk);
    BlockWriteWithRetries(destination, bytes.data(), chunk);
    cells -= chunk;
  }
}

// Adds in 64 bits and clamps, so 2147483647 + 1 stays 2147483647 where a 32-bit sum would
// overflow.
std::int32_t SaturatingAdd(std::int32_t a, std::int32_t b) {
  const std::int64_t sum = std::int64_t{a} + b;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(sum, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

std::string ShippedMarkNotInJobMessage(const std::string& trimmedMark) {
  return "Piece mark " + trimmedMark + " " +
         "was found in one of the job's Production-Control history files, but that mark " +
         "cannot be found in the job itself.  This is an indication that the Production-Control " +
         "history is somehow corrupted.  Results may be unpredictable.";
}

// Control characters and zero bytes count as blank too. The cast matters where char is signed: an
// accented letter such as byte 0xC4 would otherwise compare as -60 and pass for blank.
bool MarkIsBlank(const piece_mark_type& mark) {
  return std::none_of(mark.begin(), mark.end(), [](char c) { return static_cast<unsigned char>(c) > ' '; });
}

std::string TrimmedMark(const piece_mark_type& mark) { return TrimSpaces(FixedCharsToString(mark)); }

// Limits the job's stated mark count to records that exist: a negative count gives 0, and 12 with
// only 10 records gives no more than 10. FindRecordOfMark indexes without a check and depends on
// this.
int RecordCount(const ship_tick_rec_array& records, int mainMarkCount) {
  return std::clamp(mainMarkCount, 0, std::min(static_cast<int>(records.size()), kMaxMajorMarks));
}

// Position of the record whose mark is exactly these 19 characters, 0 when none.
int FindRecordOfMark(const ship_tick_rec_array& records, int recordCount, const piece_mark_type& mark) {
  // Compares padding and letter case as well, and the first of several equal marks wins. Positions
  // start at 1, which leaves 0 free to mean not found.
  for (int p = 1; p <= recordCount; ++p)
    if (records[static_cast<std::size_t>(p - 1)].major_mark == mark) return p;
  return 0;
}

// Errors of this close are ignored so that they cannot replace the exception the caller is about
// to rethrow. A file that was never opened is left alone.
void CloseAfterFailure(FileVariable& file) {
  if (file.IsOpen()) CloseFileIgnoringErrors(file);
}

// The cells of a new ticket: its start and its lines.
std::string TicketStartAndLineCells(int mainMarkCount, int lineCount, const ship_tick_rec_array& records,
                                    const TTicketLineIntegers& markPositions,
                                    const TTicketLineIntegers& quantities, const TDateRecord& date) {
  // Positions must have passed CheckTicketToWrite, because they index records here unchecked. The
  // four start cells go out in the order ReadTicketStart takes them in.
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(4 * (kTicketStartCells + kTicketLineCells * lineCount)));
  AppendCell(bytes, lineCount);
  AppendCell(bytes, date.Year);
  AppendCell(bytes, date.Month);
  AppendCell(bytes, date.Day);
  for (int k = 1; k <= lineCount; ++k) {
    const int position = markPositions[static_cast<std::size_t>(k - 1)];
    const piece_mark_type& mark = records[static_cast<std::size_t>(position - 1)].major_mark;
    // A blank mark is reported but its line is still written; leaving it out would make the line
    // count already stored in the start disagree with the lines that follow.
    if (MarkIsBlank(mark)) {
      ShowErrorMessage("A blank piece mark was somehow written to the Production-Control History file." +
                       DoubleLineBreak + "current_mark_num = " + std::to_string(k) + DoubleLineBreak +
                       "num_marks_to_print = " + std::to_string(lineCount) + DoubleLineBreak +
                       "mark_index = " + std::to_string(position) + DoubleLineBreak +
                       "num_main_marks = " + std::to_string(mainMarkCount));
    }
    // Mark first, then quantity: the readers look for the quantity kPieceMarkWidth cells into the
    // line.
    AppendMarkCells(bytes, mark);
    AppendCell(bytes, quantities[static_cast<std::size_t>(k - 1)]);
  }
  return bytes;
}

void CheckTicketToWrite(int lineCount, const ship_tick_rec_array& records,
                        const TTicketLineIntegers& markPositions, const TTicketLineIntegers& quantities) {
  // The shorter list sets the limit: with 5 positions and 3 quantities, a ticket of 4 lines is
  // refused.
  const auto listed = static_cast<int>(std::min(markPositions.size(), quantities.size()));
  if (lineCount < 0 || lineCount > kMaxTicketLines || lineCount > listed)
    throw KvError("A shipping ticket of " + std::to_string(lineCount) + " lines cannot be stored.");
  // Positions count from 1, so 0 is refused along with anything beyond the records. Entries after
  // lineCount are not looked at.
  for (int k = 1; k <= lineCount; ++k) {
    const int position = markPositions[static_cast<std::size_t>(k - 1)];
    if (position < 1 || position > static_cast<int>(records.size()))
      throw KvError("Line " + std::to_string(k) + " of the shipping ticket names no mark of the job (mark " +
                    std::to_string(position) + "), so the ticket cannot be stored.");
  }
}

// The text is read by the process's date settings, so the same text can mean another day under
// another short date format: 03/04/2024 is 4 March or 3 April.
TDateRecord ShipmentDateOf(const std::string& dateText) {
  const TDateSettings& settings = ProcessDateSettings();
  TDateRecord date;
  if (!ParseDateWithPattern(dateText, settings.ShortDateFormat, settings.DateSeparator, date) ||
      !IsValidDateRecord(date))
    throw KvError("The shipment date \"" + dateText +
                  "\" is not a date, so the shipping ticket cannot be stored.");
  return date;
}

// Reads the lines of the ticket at the position (its start already read).
std::string ReadTicketLines(FileVariable& file, const TicketStart& t) {
  // Leaves the position at the ticket's header, where SkipTicketHeader or
  // ReadTicketSpecificInformation must carry on.
  return ReadCellBlock(file, std::int64_t{kTicketLineCells} * t.lines);
}

void SkipTicketHeader(FileVariable& file) { SkipCells(file, kTicketHeaderCells); }

// Runs read(file) on the history opened for reading, and closes it after.
template <typename Read>
void ReadHistory(const std::string& path, Read read) {
  // The regular close stands inside the try, so a failure to close reaches the caller like a
  // failed read. The callback must leave the file open.
  FileVariable file;
  try {
    OpenHistoryForReading(file, path);
    read(file);
    CloseFileWithRetries(file);
  } catch (...) {
    CloseAfterFailure(file);
    throw;
  }
}

// Calls visit(ticketNumber, start, lines) for each ticket of the history.
template <typename Visit>
void ReadEachTicket(const std::string& path, Visit visit) {
  // The lines are read before visit is called and visit is not given the file, so the position is
  // still at the header when that is skipped. An exception from visit ends the walk and closes the
  // file.
  ReadHistory(path, [&visit](FileVariable& file) {
    for (int ticket = 1; !AtEndOfHistory(file); ++ticket) {
      const TicketStart t = ReadTicketStart(file, ticket);
      const std::string lines = ReadTicketLines(file, t);
      visit(ticket, t, lines);
      SkipTicketHeader(file);
    }
  });
}

// The history's path through the job's folder as opened, so that a member's
// link at the folder's name gets nothing of theirs read as the job's
// history and nothing of the job written there.
std::string HistoryPathIn(const OpenedJobFolder& folder, const std::string& dataRoot,
                          const TFolderAndJobCombo& job) {
  return folder.PathOf(GetShippedHistoryPath(dataRoot, job.Folder.Index, job.Job.Index));
}

// Runs read(path) on that job's history, reached through its folder opened
// for the read; false, reading nothing, where no folder stands at its name
// or the folder holds no history.
template <typename Read>
bool ReadHistoryWherePresent(const std::string& dataRoot, const TFolderAndJobCombo& job, Read read) {
  // The opened folder is held until read returns, as the path given to read goes through it. False
  // means there was nothing to read; a failure while reading leaves as an exception.
  const auto opened = OpenJobFolderWherePresent(dataRoot, job.Folder.Index);
  if (!opened) return false;
  const OpenedJobFolder& folder = *opened;
  return NamingTheJobFolder(folder, [&] {
    const std::string path = HistoryPathIn(folder, dataRoot, job);
    if (FileExists(path).Absent()) return false;
    read(path);
    return true;
  });
}

// Moves to the start of ticket n (from 1). False when the history holds
// fewer tickets; held is then how many it holds.
bool MoveToTicket(FileVariable& file, int n, int& held) {
  held = 0;
  while (!AtEndOfHistory(file)) {
    // For n = 3 two tickets are stepped over, held reaches 2 and the position is at the third
    // ticket's start, still unread. If the file ends after two, the loop stops first and held
    // reports 2.
    if (held == n - 1) return true;
    SeekWithRetries(file, ReadTicketStart(file, held + 1).endCell);
    ++held;
  }
  return false;
}

// Adds a line's quantity into the mark's slot of that date, or into its
// first free slot. When all slots hold other dates, into the last slot, so
// the mark's total shipped stays right.
void AddShipmentToRow(int row, std::int32_t quantity, std::uint8_t year, std::uint8_t month, std::uint8_t day,
                      shipping_history_integer_matrix& quantities, ShippingHistoryByteMatrix& years,
                      ShippingHistoryByteMatrix& months, ShippingHistoryByteMatrix& days) {
  for (int slot = 1; slot <= kShipmentSlots; ++slot) {
    // A quantity below 1 marks a slot as free, so the matrices must come in with zeros in unused
    // slots. As slots fill from the front, the first free one ends the search.
    if (quantities(row, slot) < 1) {
      quantities(row, slot) = quantity;
      years(row, slot) = year;
      months(row, slot) = month;
      days(row, slot) = day;
      return;
    }
    if (years(row, slot) == year && months(row, slot) == month && days(row, slot) == day) {
      quantities(row, slot) = SaturatingAdd(quantities(row, slot), quantity);
      return;
    }
  }
  // The slot keeps the date it already had; only its quantity grows.
  quantities(row, kShipmentSlots) = SaturatingAdd(quantities(row, kShipmentSlots), quantity);
}

}  // namespace

// Each cell carries one character in its low byte. Cells 65, 66, 32 read with width 3 give "AB",
// since trailing blanks and control characters are dropped. A width of 0 or less reads nothing and
// gives an empty text.
void ReadCellString(FileVariable& file, std::string& text, int width) {
  text.clear();
  if (width <= 0) return;
  const std::string cells = ReadCellBlock(file, width);
  for (int i = 0; i < width; ++i)
    text += static_cast<char>(CellAt(cells, static_cast<std::size_t>(i)) & 0xFF);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.pop_back();
}

void ReadTicketSpecificInformation(FileVariable& file, TTicketSpecificInformation& info) {
  // Nothing seeks between the texts, so the visiting order and widths must agree with how the
  // header was written. The completion flag is the cell after the last text; a value other than 1
  // reads as false.
  ForEachTicketHeaderText(info, [&file](std::string& text, int width) { ReadCellString(file, text, width); });
  info.CompleteShipment = CellAt(ReadCellBlock(file, 1), 0) == 1;
}

void WriteShippingTicket(const OpenJob& openJob, int lineCount, const ship_tick_rec_array& records,
                         const TTicketLineIntegers& markPositions, const TTicketLineIntegers& quantities,
                         bool append, bool replace, int ticketNumber, const std::string& dateText,
                         const TTicketSpecificInformation& info) {
  static_cast<void>(append);  // the file on disk decides: see the header
  // The ticket's lines, date and number are checked before the history is opened, so a refused
  // ticket touches no file.
  CheckTicketToWrite(lineCount, records, markPositions, quantities);
  const TDateRecord date = ShipmentDateOf(dateText);
  if (replace && ticketNumber < 1)
    throw KvError("Shipping ticket " + std::to_string(ticketNumber) +
                  " cannot be replaced: there is no such ticket.");
  const TFolderAndJobCombo& job = openJob.Slot(kOpenJobSlot);
  const OpenedJobFolder folder(openJob.RootDir, job.Folder.Index);
  const std::string path = HistoryPathIn(folder, openJob.RootDir, job);

  // Tickets before and after the one written, as cell ranges of the old file.
  FileVariable old;
  // The new file is cells 0 up to keepBefore, the new ticket, then keepAfterFrom up to oldSize.
  // Replacing a ticket in cells 500 to 899 of 1200 sets these to 500 and 900, so 500 cells are
  // copied before it and 300 behind it.
  std::int64_t keepBefore = 0;
  std::int64_t keepAfterFrom = 0;
  std::int64_t oldSize = 0;
  NamingTheJobFolder(folder, [&] {
    // Replacing needs the old file, so its absence must surface as a failed open. Otherwise an
    // existing history is kept and a job without one starts a new file.
    const bool keepOld = replace || FileExists(path).Present();
    try {
      if (keepOld) {
        OpenHistoryForReading(old, path);
        oldSize = FileSize(old);
        if (replace) {
          int held = 0;
          if (!MoveToTicket(old, ticketNumber, held))
            throw KvError("Shipping ticket " + std::to_string(ticketNumber) +
                          " cannot be replaced: the job's Production-Control History holds only " +
                          std::to_string(held) + " tickets.");
          const TicketStart replaced = ReadTicketStart(old, ticketNumber);
          keepBefore = replaced.startCell;
          keepAfterFrom = replaced.endCell;
        } else {
          // Both marks at the end of the file make this an append: everything is copied ahead of
          // the ticket and nothing after it.
          keepBefore = oldSize;
          keepAfterFrom = oldSize;
        }
      }
      // Built before the replacement file is created, so a failure here leaves no new file begun.
      const std::string ticket = TicketStartAndLineCells(openJob.Shipping.num_main_marks, lineCount, records,
                                                         markPositions, quantities, date) +
                                 TicketHeaderCells(info);

      AtomicFileReplacement replacement(path, FileKind::Untyped, 4);
      FileVariable& out = replacement.File();
      if (keepOld) {
        // Finding the ticket to replace moved the position, so copying has to start again from the
        // beginning.
        SeekWithRetries(old, 0);
        CopyCells(old, out, keepBefore);
      }
      // The count is in cells, hence the division of the byte length by 4.
      BlockWriteWithRetries(out, ticket.data(), static_cast<std::int64_t>(ticket.size() / 4));
      if (keepOld) {
        SeekWithRetries(old, keepAfterFrom);
        CopyCells(old, out, oldSize - keepAfterFrom);
        // The old file is let go before the new one takes its name.
        CloseFileWithRetries(old);
      }
      // The new file takes the history's name here; an exception before this point leaves the old
      // history in place.
      replacement.Commit();
    } catch (...) {
      CloseAfterFailure(old);
      throw;
    }
    LookLastAtJobFolder(folder);
  });
}

void ReadShippingTicket(const OpenJob& openJob, const ship_tick_rec_array& records,
                        TTicketLineIntegers& markPositions, TTicketLineIntegers& quantities, int& lineCount,
                        int ticketNumber, TTicketSpecificInformation& info) {
  // Cleared first, so that a failed read does not leave the values of an earlier ticket; lineCount
  // is set only once the lines have been gone through.
  info = TTicketSpecificInformation{};
  lineCount = 0;
  const TFolderAndJobCombo& job = openJob.Slot(kOpenJobSlot);
  const OpenedJobFolder folder(openJob.RootDir, job.Folder.Index);
  NamingTheJobFolder(folder, [&] {
    ReadHistory(HistoryPathIn(folder, openJob.RootDir, job), [&](FileVariable& file) {
      int held = 0;
      // The number is tested first because MoveToTicket counts from 1.
      if (ticketNumber < 1 || !MoveToTicket(file, ticketNumber, held))
        throw KvError("The job's Production-Control History holds no shipping ticket " +
                      std::to_string(ticketNumber) + ".");
      const TicketStart t = ReadTicketStart(file, ticketNumber);
      const std::string lines = ReadTicketLines(file, t);
      // The lists grow when too short but never shrink, so entries from lineCount on are left over
      // and must not be used.
      if (markPositions.size() < static_cast<std::size_t>(t.lines))
        markPositions.resize(static_cast<std::size_t>(t.lines));
      if (quantities.size() < static_cast<std::size_t>(t.lines))
        quantities.resize(static_cast<std::size_t>(t.lines));
      const int recordCount = RecordCount(records, openJob.Shipping.num_main_marks);
      int kept = 0;
      for (int k = 0; k < t.lines; ++k) {
        const std::size_t cell = static_cast<std::size_t>(k) * kTicketLineCells;
        const piece_mark_type mark = MarkFromCells(lines, cell);
        const bool blank = MarkIsBlank(mark);
        if (blank) {
          ShowErrorMessage(
              "A blank piece mark was somehow found while reading one of this job's Production-Control "
              "History "
              "files.  This is an indication that the Production-Control history is somehow corrupted.  "
              "Results may be unpredictable.");
        }
        // A line whose mark the job does not have is reported and dropped, with the later ones
        // moving up. Of 5 stored lines with one unknown, lineCount becomes 4. A blank mark has had
        // its own message, so it gets no second one.
        const int position = FindRecordOfMark(records, recordCount, mark);
        if (position == 0) {
          if (!blank) ShowErrorMessage(ShippedMarkNotInJobMessage(TrimmedMark(mark)));
          continue;
        }
        markPositions[static_cast<std::size_t>(kept)] = position;
        quantities[static_cast<std::size_t>(kept)] = CellAt(lines, cell + kPieceMarkWidth);
        ++kept;
      }
      lineCount = kept;
      // Needs no seek, as reading the lines left the position at the header. It must stay within
      // the callback, because the file is closed afterwards.
      ReadTicketSpecificInformation(file, info);
    });
  });
}

// Lists each mark once, in the order first met across the tickets; the quantities are not looked
// at. Without a history the list comes back empty.
void CollectShippedMarks(const std::string& dataRoot, const TFolderAndJobCombo& job, int& count,
                         TShippingMarkList& marks) {
  count = 0;
  marks.clear();
  ReadHistoryWherePresent(dataRoot, job, [&](const std::string& path) {
    ReadEachTicket(path, [&](int, const TicketStart& t, const std::string& lines) {
      for (int k = 0; k < t.lines; ++k) {
        const std::string mark = TrimTrailingSpaces(
            FixedCharsToString(MarkFromCells(lines, static_cast<std::size_t>(k) * kTicketLineCells)));
        // The search covers the first count entries, so count has to advance with every mark
        // appended.
        int position = 0;
        bool found = false;
        FindStringInMarkList(count, marks, mark, position, found);
        if (!found) {
          marks.push_back(mark);
          ++count;
        }
      }
    });
  });
}

// Sums the quantities of all tickets by mark, whether or not the job still has that mark. marks
// and quantities run in step: the total of marks[i] is quantities[i].
void TotalShippedQuantitiesByMark(const OpenJob& openJob, int& count, std::vector<piece_mark_type>& marks,
                                  TTicketLineIntegers& quantities) {
  count = 0;
  marks.clear();
  quantities.clear();
  ReadHistoryWherePresent(openJob.RootDir, openJob.Slot(kOpenJobSlot), [&](const std::string& path) {
    ReadEachTicket(path, [&](int, const TicketStart& t, const std::string& lines) {
      for (int k = 0; k < t.lines; ++k) {
        const std::size_t cell = static_cast<std::size_t>(k) * kTicketLineCells;
        const piece_mark_type mark = MarkFromCells(lines, cell);
        int position = 0;
        bool found = false;
        FindMarkInMarkArray(count, marks, mark, position, found);
        if (!found) {
          marks.push_back(mark);
          quantities.push_back(0);
          // Positions count from 1, so the raised count is also the position of the entry just
          // appended.
          position = ++count;
        }
        // Taken after the appends, since growing the list could move its elements and leave an
        // earlier reference dangling.
        std::int32_t& total = quantities[static_cast<std::size_t>(position - 1)];
        total = SaturatingAdd(total, CellAt(lines, cell + kPieceMarkWidth));
      }
    });
  });
}

// Spreads the shipped quantities over each mark's date slots, with rows numbered like records from
// 1. The matrices are added to and not cleared, so the caller supplies them zeroed; calling again
// with the same ones would count every shipment again.
void BuildShipmentHistoryByMark(const OpenJob& openJob, bool& historyExists,
                                const ship_tick_rec_array& records,
                                shipping_history_integer_matrix& quantities, ShippingHistoryByteMatrix& years,
                                ShippingHistoryByteMatrix& months, ShippingHistoryByteMatrix& days,
                                int& dateCount, TTicketDateList& dates) {
  dateCount = 0;
  const int recordCount = RecordCount(records, openJob.Shipping.num_main_marks);
  historyExists =
      ReadHistoryWherePresent(openJob.RootDir, openJob.Slot(kOpenJobSlot), [&](const std::string& path) {
        if (dates.size() < static_cast<std::size_t>(kMaxTicketDates)) dates.resize(kMaxTicketDates);
        ReadEachTicket(path, [&](int ticket, const TicketStart& t, const std::string& lines) {
          TDateRecord date;
          // Checked on the 32-bit values before they are narrowed: a stored year of 67560 would
          // otherwise wrap to 2024 and look valid.
          const bool representable =
              t.year >= 1 && t.year <= 9999 && t.month >= 1 && t.month <= 12 && t.day >= 1 && t.day <= 31;
          if (representable) {
            date.Year = static_cast<std::uint16_t>(t.year);
            date.Month = static_cast<std::uint16_t>(t.month);
            date.Day = static_cast<std::uint16_t>(t.day);
          }
          if (!representable || !IsValidDateRecord(date))
            RaiseDamagedHistory(path, ticket, "has no valid shipment date");
          // The slots hold the year as two digits, so 2024 is kept as 24.
          const auto year = static_cast<std::uint8_t>(date.Year % 100);
          const auto month = static_cast<std::uint8_t>(date.Month);
          const auto day = static_cast<std::uint8_t>(date.Day);
          // One date per ticket, at the ticket's own place, so two tickets of one day give two
          // equal entries. Tickets beyond kMaxTicketDates get no date in the list, but their
          // quantities below still count.
          if (ticket <= kMaxTicketDates) {
            ++dateCount;
            dates[static_cast<std::size_t>(ticket - 1)] = DateRecordToText(date);
          }
          for (int k = 0; k < t.lines; ++k) {
            const std::size_t cell = static_cast<std::size_t>(k) * kTicketLineCells;
            const piece_mark_type mark = MarkFromCells(lines, cell);
            const int row = FindRecordOfMark(records, recordCount, mark);
            // Row 0 means the job has no such mark. The line is reported and left out, and the
            // rest of the ticket is still added.
            if (row == 0) {
              ShowErrorMessage(ShippedMarkNotInJobMessage(TrimmedMark(mark)));
              continue;
            }
            AddShipmentToRow(row, CellAt(lines, cell + kPieceMarkWidth), year, month, day, quantities, years,
                             months, days);
          }
        });
      });
}

}  // namespace kv
