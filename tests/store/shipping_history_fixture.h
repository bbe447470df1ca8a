#pragma once
// A data tree with job 12 of folder 7 open, for the tests of the
// production-control history, and history cells written out by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "files/file_folder_ops.h"
#include "store/job_paths.h"
#include "store/open_job.h"
#include "store/shipping_history.h"
#include "store/shipping_workspace.h"
#include "support/fake_sleeper.h"
#include "support/scripted_user_messages.h"
#include "support/temp_folder.h"

namespace kv::test {

// Signed 32-bit little-endian cells.
inline std::string Cells(std::initializer_list<std::int32_t> values) {
  std::string bytes;
  for (std::int32_t v : values) {
    const auto u = static_cast<std::uint32_t>(v);
    bytes += {static_cast<char>(u & 0xFF), static_cast<char>((u >> 8) & 0xFF),
              static_cast<char>((u >> 16) & 0xFF), static_cast<char>((u >> 24) & 0xFF)};
  }
  return bytes;
}

inline std::string RepeatedCells(std::int32_t value, int count) {
  std::string bytes;
  for (int i = 0; i < count; ++i) bytes += Cells({value});
  return bytes;
}

// ASCII text as one cell per character, blank cells up to width.
inline std::string AsciiCells(std::string_view text, int width) {
  std::string bytes;
  for (char c : text) bytes += Cells({static_cast<unsigned char>(c)});
  return bytes + RepeatedCells(32, width - static_cast<int>(text.size()));
}

// A ticket of ASCII marks with a blank header (every header cell 32).
inline std::string BlankHeaderTicket(const std::vector<std::pair<std::string, int>>& lines, int year,
                                     int month, int day) {
  std::string bytes = Cells({static_cast<std::int32_t>(lines.size()), year, month, day});
  for (const auto& [mark, quantity] : lines) bytes += AsciiCells(mark, 19) + Cells({quantity});
  return bytes + RepeatedCells(32, 596);
}

// Bytes written out as hexadecimal runs: each text (blanks ignored) repeated
// its count of times.
inline std::string HexRuns(std::initializer_list<std::pair<std::string_view, int>> runs) {
  auto nibble = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
  std::string bytes;
  for (const auto& [hex, count] : runs) {
    std::string once;
    std::string digits;
    for (char c : hex)
      if (c != ' ') digits += c;
    for (std::size_t i = 0; i + 1 < digits.size(); i += 2)
      once += static_cast<char>(nibble(digits[i]) * 16 + nibble(digits[i + 1]));
    for (int n = 0; n < count; ++n) bytes += once;
  }
  return bytes;
}

// The names in a folder, sorted.
inline std::vector<std::string> FolderNames(const std::string& folder) {
  std::vector<std::string> names;
  for (const FolderEntry& entry : ListFolderEntries(folder)) names.push_back(entry.name);
  std::sort(names.begin(), names.end());
  return names;
}

inline ship_tick_rec_array RecordsOf(std::initializer_list<std::string> marks) {
  ship_tick_rec_array records;
  for (const std::string& mark : marks) {
    shipping_ticket_record record;
    record.major_mark = ToFixedChars<kPieceMarkWidth>(mark);
    records.push_back(record);
  }
  return records;
}

class OpenJobFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    openJob_.RootDir = root_.Path();
    TFolderAndJobCombo& open = openJob_.FolderAndJobSlots[kOpenJobSlot];
    open.Folder.Index = 7;
    open.Folder.WorkingDirectory = GetFolderDirectory(root_.Path(), 7);
    open.Job.Index = 12;
    open.Job.FilenameSuffix = GetJobFileSuffix(12);
    ForceDirectoriesWithRetries(open.Folder.WorkingDirectory);
  }

  std::string FolderPath() const { return GetFolderDirectory(root_.Path(), 7); }
  std::string HistoryPath() const { return GetShippedHistoryPath(root_.Path(), 7, 12); }

  // The records become the open job's major marks.
  void UseRecords(ship_tick_rec_array records) {
    records_ = std::move(records);
    openJob_.Shipping.num_main_marks = static_cast<int>(records_.size());
  }

  // Stores a ticket of (mark position, quantity) lines.
  void Store(const std::vector<std::pair<int, int>>& lines, const std::string& date = "3/7/2026",
             const TTicketSpecificInformation& info = {}, bool replace = false, int ticketNumber = 0) {
    TTicketLineIntegers positions;
    TTicketLineIntegers quantities;
    for (const auto& [position, quantity] : lines) {
      positions.push_back(position);
      quantities.push_back(quantity);
    }
    WriteShippingTicket(openJob_, static_cast<int>(lines.size()), records_, positions, quantities, true,
                        replace, ticketNumber, date, info);
  }

  TempFolder root_;
  OpenJob openJob_;  // job 12 of folder 7 under root_
  FakeSleeper sleeper_;
  ScriptedUserMessages messages_;
  ship_tick_rec_array records_;
};

}  // namespace kv::test
