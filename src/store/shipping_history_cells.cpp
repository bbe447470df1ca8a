/*
 * Turns ticket values into the history's 32-bit cells and back, all in memory. The append routines
 * grow a byte string that a caller writes out whole; the reading side takes a block from
 * ReadCellBlock and picks cells out of it by index. No index is checked here, so the caller first
 * makes sure that the block holds the cells it asks for.
 */
#include "store/shipping_history_cells.h"

#include "files/retrying_file_ops.h"
#include "shared/ansi_codec.h"
#include "shared/kv_error.h"
#include "shared/string_routines.h"

namespace kv {

void AppendCell(std::string& bytes, std::int32_t value) {
  const auto u = static_cast<std::uint32_t>(value);
  for (int shift = 0; shift < 32; shift += 8) bytes += static_cast<char>((u >> shift) & 0xFF);
}

std::int32_t CellAt(std::string_view bytes, std::size_t cellIndex) {
  std::uint32_t u = 0;
  // Goes from the highest byte down, so the byte stored first ends up lowest: 58 02 00 00 (hex)
  // gives 600. Without the unsigned cast a byte above 127 could spread its sign over the others.
  for (int b = 3; b >= 0; --b)
    u = (u << 8) | static_cast<unsigned char>(bytes[4 * cellIndex + static_cast<std::size_t>(b)]);
  return static_cast<std::int32_t>(u);
}

void AppendMarkCells(std::string& bytes, const piece_mark_type& mark) {
  for (char c : mark)
    AppendCell(bytes, static_cast<std::int32_t>(AnsiByteToCodePoint(static_cast<unsigned char>(c))));
}

piece_mark_type MarkFromCells(std::string_view bytes, std::size_t cellIndex) {
  piece_mark_type mark;
  for (std::size_t i = 0; i < mark.size(); ++i) {
    // Only the low 16 bits count, because a cell converted from a 16-bit history keeps its sign:
    // unit FFFD (hex) is stored there as -3 and comes back as FFFD.
    const char32_t unit = static_cast<std::uint32_t>(CellAt(bytes, cellIndex + i)) & 0xFFFF;
    unsigned char byte = '?';
    if (!CodePointToAnsiByte(unit, byte)) byte = '?';
    mark[i] = static_cast<char>(byte);
  }
  return mark;
}

void AppendTextCells(std::string& bytes, std::string_view text, int width) {
  for (int i = 0; i < width; ++i) {
    const auto byte = static_cast<std::size_t>(i) < text.size()
                          ? static_cast<unsigned char>(text[static_cast<std::size_t>(i)])
                          : static_cast<unsigned char>(' ');
    AppendCell(bytes, byte);
  }
}

std::string TicketHeaderCells(const TTicketSpecificInformation& info) {
  std::string bytes;
  bytes.reserve(4 * kTicketHeaderCells);
  // The texts take 40 + 40 + 75 + 11 * 40 = 595 cells; the flag below is the 596th.
  ForEachTicketHeaderText(
      info, [&bytes](const std::string& text, int width) { AppendTextCells(bytes, text, width); });
  AppendCell(bytes, info.CompleteShipment ? 1 : 0);
  return bytes;
}

std::string ReadCellBlock(FileVariable& file, std::int64_t count) {
  // The count is in records, so the buffer needs four bytes for each.
  std::string bytes(static_cast<std::size_t>(4 * count), '\0');
  BlockReadWithRetries(file, bytes.data(), count);
  return bytes;
}

void RaiseDamagedHistory(const std::string& fileName, int ticketNumber, const std::string& fault) {
  throw KvError("The following Production-Control History file is damaged: " + LineBreak + fileName +
                DoubleLineBreak + "Ticket " + std::to_string(ticketNumber) + " " + fault + ".");
}

}  // namespace kv
