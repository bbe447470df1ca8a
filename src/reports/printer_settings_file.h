#pragma once
// A report's remembered printer: which printer was last used for it and how
// that printer was set up. One file per report dialog in the per-user
// settings folder ("Nested.Rec", "Labels.Rec", ...) and two defaults,
// "DefReprt.Rec" for reports and "DefLabel.Rec" for labels.
//
// On disk: 172 bytes, little-endian, no header. Offset 0: the printer's name
// as 64 UTF-16 units, blank-padded (a longer name is cut to 64); offsets 128
// to 168: eleven Int32 values (orientation, bin, paper size, paper width,
// paper length, duplex, collation, scale, colour, print quality, vertical
// resolution), each -1 (paper size, width, length: 0) when the printer's
// settings do not carry it.
//
// A missing, short, long or unreadable file is simply not applied: the
// reader says false and the caller falls back to the defaults. Writing
// replaces the file whole (a crash leaves the old file or the new one).
// Both reach the file through its folder, the user's settings folder, as
// opened (files/user_settings_folder.h): a write into a folder that cannot
// be opened so, or left its name, raises KvFolderMovedError naming it.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace kv {

constexpr std::size_t kPrinterSettingsRecordSize = 172;
constexpr std::size_t kPrinterNameUnits = 64;

struct TPrinterSettingsRecord {
  std::string PrinterName;  // UTF-8, as the desktop's print system names the queue
  std::int32_t Orientation = -1;
  std::int32_t BinNum = -1;
  std::int32_t PaperSize = 0;
  std::int32_t PaperWidth = 0;
  std::int32_t PaperLength = 0;
  std::int32_t DuplexMode = -1;
  std::int32_t Collation = -1;
  std::int32_t Scale = -1;
  std::int32_t ColorSetting = -1;
  std::int32_t PrintQuality = -1;
  std::int32_t YResolution = -1;

  bool operator==(const TPrinterSettingsRecord&) const = default;
};

// The 172 bytes of the record. A name of more than 64 UTF-16 units is cut
// (never inside a surrogate pair).
std::string EncodePrinterSettingsRecord(const TPrinterSettingsRecord& record);
// False for anything but 172 bytes; the name loses its trailing blanks.
bool DecodePrinterSettingsRecord(std::string_view bytes, TPrinterSettingsRecord& record);

// False when the file is missing or cannot be read as a record.
bool ReadPrinterSettingsFile(const std::string& fileName, TPrinterSettingsRecord& record);
// Raises the file layer's KvError when the file cannot be written.
void WritePrinterSettingsRecordFile(const std::string& fileName, const TPrinterSettingsRecord& record);

// The files the report dialogs use, in the per-user settings folder.
std::string PrinterSettingsFilePath(const std::string& userSettingsFolder, std::string_view fileName);
inline constexpr std::string_view kDefaultReportSettingsFile = "DefReprt.Rec";
inline constexpr std::string_view kDefaultLabelSettingsFile = "DefLabel.Rec";

}  // namespace kv
