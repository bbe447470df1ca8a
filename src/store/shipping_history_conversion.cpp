#include "store/shipping_history_conversion.h"

#include <cerrno>
#include <memory>

#include "files/atomic_file_save.h"
#include "files/file_folder_ops.h"
#include "files/file_variable.h"
#include "files/retrying_file_ops.h"
#include "shared/kv_error.h"
#include "shared/string_routines.h"
#include "store/job_paths.h"
#include "store/shipping_history.h"
#include "store/shipping_history_cells.h"

namespace kv {
namespace {

constexpr int kOldShortMarkWidth = 9;

bool WritesShortCells(int dataVersion) { return dataVersion >= 80 && dataVersion <= 123; }

// The 596 header cells every converted ticket gets.
std::string ConvertedHeaderCells(const std::string& folderDirectory, int jobNumber,
                                 const PrintoutTicketTextsReader& readPrintoutTexts) {
  const std::string printoutName = PrintoutInfoFileNameInFolder(folderDirectory, jobNumber);
  if (readPrintoutTexts && FileExists(printoutName).Present()) {
    try {
      TTicketSpecificInformation texts;
      readPrintoutTexts(printoutName, texts);
      TTicketSpecificInformation header;
      header.Contract = texts.Contract;
      header.Project = texts.Project;
      header.CustomerPo = texts.CustomerPo;
      return TicketHeaderCells(header);
    } catch (KvError& e) {
      // Options that cannot be read as such go; a file that the file layer
      // failed to read is kept, and the conversion fails on it.
      if (IsFileLayerFailure(e)) {
        e.SetMessage(AppendExceptionDetails(
            "The following printout options file could not be read: " + LineBreak + printoutName));
        throw;
      }
      DeleteFileIfPresent(printoutName, true);
    }
  }
  std::string blanks;
  for (int i = 0; i < kTicketHeaderCells; ++i) AppendCell(blanks, ' ');
  return blanks;
}

// One cell of the old file as a 32-bit value; 16-bit cells keep their sign.
std::int32_t OldCellAt(const std::string& bytes, std::size_t index, bool shortCells) {
  if (!shortCells) return CellAt(bytes, index);
  const auto low = static_cast<unsigned char>(bytes[2 * index]);
  const auto high = static_cast<unsigned char>(bytes[2 * index + 1]);
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(low | (high << 8)));
}

std::string ReadOldCells(FileVariable& file, std::int64_t count, std::uint32_t cellSize) {
  std::string bytes(static_cast<std::size_t>(count * cellSize), '\0');
  BlockReadWithRetries(file, bytes.data(), count);
  return bytes;
}

// Converts every ticket of the open old file into out.
void ConvertTickets(FileVariable& old, FileVariable& out, bool shortCells, const std::string& header) {
  const std::uint32_t cellSize = shortCells ? 2 : 4;
  const int markCells = shortCells ? kOldShortMarkWidth : kPieceMarkWidth;
  const std::int64_t size = FileSize(old);
  for (int ticket = 1; FilePosition(old) < size; ++ticket) {
    if (size - FilePosition(old) < kTicketStartCells)
      RaiseDamagedHistory(old.Name(), ticket, "is cut off at the end of the file");
    const std::string start = ReadOldCells(old, kTicketStartCells, cellSize);
    const std::int32_t lines = OldCellAt(start, 0, shortCells);
    if (lines < 0 || lines > kMaxTicketLines)
      RaiseDamagedHistory(old.Name(), ticket, "says it holds " + std::to_string(lines) + " lines");
    const std::int64_t lineCells = std::int64_t{markCells + 1} * lines;
    if (size - FilePosition(old) < lineCells)
      RaiseDamagedHistory(old.Name(), ticket, "is cut off at the end of the file");
    const std::string body = ReadOldCells(old, lineCells, cellSize);

    std::string converted;
    converted.reserve(static_cast<std::size_t>(4 * (kTicketStartCells + kTicketLineCells * lines)) +
                      header.size());
    for (std::size_t i = 0; i < kTicketStartCells; ++i)
      AppendCell(converted, OldCellAt(start, i, shortCells));
    for (std::int32_t line = 0; line < lines; ++line) {
      const auto first = static_cast<std::size_t>(line) * static_cast<std::size_t>(markCells + 1);
      for (int c = 0; c < markCells; ++c)
        AppendCell(converted, OldCellAt(body, first + static_cast<std::size_t>(c), shortCells));
      for (int c = markCells; c < kPieceMarkWidth; ++c) AppendCell(converted, ' ');
      AppendCell(converted, OldCellAt(body, first + static_cast<std::size_t>(markCells), shortCells));
    }
    converted += header;
    BlockWriteWithRetries(out, converted.data(), static_cast<std::int64_t>(converted.size() / 4));
  }
}

// The history that could not be converted goes beside it under a name no
// reader takes for a history, so the job can be used and the data is kept.
// A rename or a look that fails raises: the history must not stay in place
// in its old layout.
void SetUnconvertedHistoryAside(const std::string& historyFileName) {
  for (int attempt = 1; attempt < 1000; ++attempt) {
    const std::string aside = UnconvertedShippedHistoryPath(historyFileName, attempt);
    if (FileExists(aside).Present()) continue;
    RenameFileWithRetries(historyFileName, aside, false);
    return;
  }
  throw KvInOutError(
      "No free name was found to keep the following history aside: " + LineBreak + historyFileName, EEXIST);
}

}  // namespace

bool ConvertShippedHistoryFile(const std::string& historyFileName, const std::string& folderDirectory,
                               int jobNumber, int dataVersion,
                               const PrintoutTicketTextsReader& readPrintoutTexts) {
  const std::string header = ConvertedHeaderCells(folderDirectory, jobNumber, readPrintoutTexts);
  const bool shortCells = WritesShortCells(dataVersion);

  FileVariable old;
  AssignFile(old, historyFileName);
  {
    ScopedOpenMode mode(kOpenModeReadDenyWrite);
    ResetWithRetries(old, shortCells ? 2 : 4);
  }
  bool converted = false;
  {
    std::unique_ptr<AtomicFileReplacement> work;
    try {
      work = std::make_unique<AtomicFileReplacement>(historyFileName, FileKind::Untyped, 4);
    } catch (...) {
      CloseFileIgnoringErrors(old);
      throw;
    }
    try {
      ConvertTickets(old, work->File(), shortCells, header);
      // The old file is let go before the new one takes its name.
      CloseFileWithRetries(old);
      work->Commit();
      converted = true;
    } catch (KvError& e) {
      if (old.IsOpen()) CloseFileIgnoringErrors(old);
      // Only tickets that do not add up make a history unconvertible. A
      // failure of the file layer leaves the history as it was (the work file
      // goes) and fails the conversion.
      if (IsFileLayerFailure(e)) {
        e.SetMessage(AppendExceptionDetails(
            "The following Production-Control History file could not be converted: " + LineBreak +
            historyFileName));
        throw;
      }
    }
  }
  if (!converted) SetUnconvertedHistoryAside(historyFileName);
  return converted;
}

}  // namespace kv
