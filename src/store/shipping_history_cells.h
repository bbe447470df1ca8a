#pragma once
// The cells of production-control history files, for the history's reader
// and writer and its conversion: little-endian 32-bit values built up in
// memory and read back from what a block read brought in.
#include <cstdint>
#include <string>
#include <string_view>

#include "files/file_variable.h"
#include "store/shipping_history.h"
#include "store/shipping_workspace.h"

namespace kv {

void AppendCell(std::string& bytes, std::int32_t value);
std::int32_t CellAt(std::string_view bytes, std::size_t cellIndex);

// Each character of the mark as its UTF-16 code unit.
void AppendMarkCells(std::string& bytes, const piece_mark_type& mark);
// The mark from 19 cells starting at cellIndex; a code unit that Windows-1252
// cannot hold becomes "?".
piece_mark_type MarkFromCells(std::string_view bytes, std::size_t cellIndex);

// The text cut or blank-padded to width, one byte per cell.
void AppendTextCells(std::string& bytes, std::string_view text, int width);

// Calls visit(text, width) for each text of the ticket header, in the order
// and widths of the layout; Info is TTicketSpecificInformation, const or not.
template <typename Info, typename Visit>
void ForEachTicketHeaderText(Info& info, Visit visit) {
  visit(info.Contract, kTicketContractCells);
  visit(info.Project, kTicketProjectCells);
  visit(info.ShippingTicketRemarks, kTicketRemarksCells);
  for (auto* text : {&info.CustomerPo, &info.ShipVia, &info.ShipmentTrackingNum, &info.ShipToLine1,
                     &info.ShipToLine2, &info.ShipToLine3, &info.AttentionName, &info.JobPhone,
                     &info.BillToLine1, &info.BillToLine2, &info.BillToLine3})
    visit(*text, kTicketTextCells);
}

// The ticket header: its texts, then the CompleteShipment cell.
std::string TicketHeaderCells(const TTicketSpecificInformation& info);

// Reads count cells at the file's position (4-byte records).
std::string ReadCellBlock(FileVariable& file, std::int64_t count);

// Raises the KvError of a history whose ticket does not add up.
[[noreturn]] void RaiseDamagedHistory(const std::string& fileName, int ticketNumber,
                                      const std::string& fault);

}  // namespace kv
