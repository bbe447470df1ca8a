/*
 * Turns a printer settings record into a fixed block of bytes and back, and keeps that block in a
 * file reached through its folder. Encoding converts the name to UTF-16 and places the numbers
 * behind it by a table of members; decoding walks the same table, so both directions agree on the
 * order. The reader answers a KvError from the file layer with false, while the writer lets it
 * through to the caller.
 */
#include "reports/printer_settings_file.h"

#include <memory>

#include "files/file_folder_ops.h"
#include "files/retrying_file_ops.h"
#include "files/user_settings_folder.h"
#include "shared/kv_error.h"

namespace kv {
namespace {

// Two bytes for each name unit: 64 * 2 = 128. Eleven values of four bytes follow, and 128 + 44
// gives the record size of 172.
constexpr std::size_t kFirstValueOffset = kPrinterNameUnits * 2;

// A byte that starts no good sequence becomes U+FFFD and only that byte is skipped, so the text
// after it survives: the bytes C3 41 give U+FFFD and then "A".
std::u16string Utf8ToUtf16(std::string_view s) {
  std::u16string out;
  std::size_t i = 0;
  while (i < s.size()) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    char32_t cp = 0xFFFD;
    std::size_t length = 1;
    if (c < 0x80) {
      cp = c;
    } else if ((c >> 5) == 0x6 || (c >> 4) == 0xE || (c >> 3) == 0x1E) {
      length = (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : 4;
      // The mask keeps the payload bits of the first byte, and each following byte adds six more.
      // E2 82 AC starts with 2, becomes 0x82 and ends as 0x20AC.
      cp = c & (length == 2 ? 0x1F : length == 3 ? 0x0F : 0x07);
      // The length is tested before the loop, whose condition looks at `good` first, so a sequence
      // cut off by the end of the text is never read past it.
      bool good = i + length <= s.size();
      for (std::size_t k = 1; good && k < length; ++k) {
        const unsigned char t = static_cast<unsigned char>(s[i + k]);
        good = (t >> 6) == 0x2;
        cp = (cp << 6) | (t & 0x3F);
      }
      if (!good || cp > 0x10FFFF) {
        cp = 0xFFFD;
        length = 1;
      }
    }
    i += length;
    if (cp >= 0x10000) {
      // Code points above 0xFFFF need two units. For 0x1F5A8 the rest is 0xF5A8, whose upper bits
      // give 0xD83D and whose lower ten bits give 0xDDA8.
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  return out;
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

std::string Utf16ToUtf8(const std::u16string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    char32_t cp = s[i];
    // A high half counts only with a low half right after it, and the extra step of i then
    // consumes both. A half on its own, also at the end of the name, becomes U+FFFD.
    if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp < 0xE000) {
      cp = 0xFFFD;
    }
    AppendUtf8(out, cp);
  }
  return out;
}

// Shifting the unsigned value puts the low byte first whatever the machine's own byte order: 2100
// (0x834) is stored as 34 08 00 00, and -1 as four bytes FF.
void PutInt32(std::string& bytes, std::size_t offset, std::int32_t value) {
  const auto u = static_cast<std::uint32_t>(value);
  for (int k = 0; k < 4; ++k) bytes[offset + k] = static_cast<char>((u >> (8 * k)) & 0xFF);
}

// Without the cast to unsigned char, a byte of 0x80 or more could widen as a negative number and
// set the bits above it.
std::int32_t GetInt32(std::string_view bytes, std::size_t offset) {
  std::uint32_t u = 0;
  for (int k = 0; k < 4; ++k)
    u |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[offset + k])) << (8 * k);
  return static_cast<std::int32_t>(u);
}

// The eleven values in file order.
std::array<std::int32_t TPrinterSettingsRecord::*, 11> kValues{
    &TPrinterSettingsRecord::Orientation,  &TPrinterSettingsRecord::BinNum,
    &TPrinterSettingsRecord::PaperSize,    &TPrinterSettingsRecord::PaperWidth,
    &TPrinterSettingsRecord::PaperLength,  &TPrinterSettingsRecord::DuplexMode,
    &TPrinterSettingsRecord::Collation,    &TPrinterSettingsRecord::Scale,
    &TPrinterSettingsRecord::ColorSetting, &TPrinterSettingsRecord::PrintQuality,
    &TPrinterSettingsRecord::YResolution};

}  // namespace

std::string EncodePrinterSettingsRecord(const TPrinterSettingsRecord& record) {
  std::string bytes(kPrinterSettingsRecordSize, '\0');
  std::u16string name = Utf8ToUtf16(record.PrinterName);
  if (name.size() > kPrinterNameUnits) {
    name.resize(kPrinterNameUnits);
    // Half a surrogate pair would decode as garbage.
    if (name.back() >= 0xD800 && name.back() < 0xDC00) name.back() = u' ';
  }
  // Changes nothing after a cut. A shorter name is filled up because the record stores no length
  // for it.
  name.resize(kPrinterNameUnits, u' ');
  for (std::size_t k = 0; k < kPrinterNameUnits; ++k) {
    bytes[2 * k] = static_cast<char>(name[k] & 0xFF);
    bytes[2 * k + 1] = static_cast<char>(name[k] >> 8);
  }
  // Value k lies at 128 + 4 * k, so Orientation is at 128 and YResolution, with k = 10, at 168.
  // Reordering kValues would change the file format.
  for (std::size_t k = 0; k < kValues.size(); ++k)
    PutInt32(bytes, kFirstValueOffset + 4 * k, record.*kValues[k]);
  return bytes;
}

bool DecodePrinterSettingsRecord(std::string_view bytes, TPrinterSettingsRecord& record) {
  // The indexing below has no bounds checks of its own and relies on this exact size.
  if (bytes.size() != kPrinterSettingsRecordSize) return false;
  std::u16string name;
  for (std::size_t k = 0; k < kPrinterNameUnits; ++k)
    name.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * k]) |
                                         (static_cast<unsigned char>(bytes[2 * k + 1]) << 8)));
  // Blanks pad the name; a file written by a program that padded with nulls
  // reads the same.
  while (!name.empty() && (name.back() == u' ' || name.back() == u'\0')) name.pop_back();
  // Filled apart and moved over at the end, so an exception on the way leaves the caller's record
  // as it was.
  TPrinterSettingsRecord read;
  read.PrinterName = Utf16ToUtf8(name);
  for (std::size_t k = 0; k < kValues.size(); ++k)
    read.*kValues[k] = GetInt32(bytes, kFirstValueOffset + 4 * k);
  record = std::move(read);
  return true;
}

bool ReadPrinterSettingsFile(const std::string& fileName, TPrinterSettingsRecord& record) {
  const std::size_t slash = fileName.rfind('/');
  // Without a slash there is no folder to open the file through, so the name counts as unreadable.
  if (slash == std::string::npos) return false;
  std::string bytes;
  try {
    // Read through the user's settings folder as opened: a member's link at
    // its name leads to no printer of theirs applied as this user's.
    const std::unique_ptr<const OpenedUserSettingsFolder> folder =
        OpenUserSettingsFolderWherePresent(fileName.substr(0, slash));
    if (!folder) return false;
    const std::string through = folder->PathOf(fileName.substr(slash + 1));
    if (FileExists(through).Absent()) return false;
    // Anything longer than a record is no record of ours; it is not read whole.
    if (!ReadFileStartWithRetries(through, -1, bytes, kPrinterSettingsRecordSize)) return false;
  } catch (const KvError&) {
    // Only KvError is turned into false; other exceptions, such as running out of memory, still
    // reach the caller.
    return false;
  }
  return DecodePrinterSettingsRecord(bytes, record);
}

// A name without a folder raises here, where the reader just says false: a write that quietly did
// nothing would lose the user's settings.
void WritePrinterSettingsRecordFile(const std::string& fileName, const TPrinterSettingsRecord& record) {
  const std::size_t slash = fileName.rfind('/');
  if (slash == std::string::npos)
    throw KvError("The printer settings " + fileName + " do not lie in your settings folder.");
  SaveFileInUserSettingsFolder(fileName.substr(0, slash), fileName.substr(slash + 1),
                               EncodePrinterSettingsRecord(record));
}

std::string PrinterSettingsFilePath(const std::string& userSettingsFolder, std::string_view fileName) {
  return userSettingsFolder + "/" + std::string(fileName);
}

}  // namespace kv
