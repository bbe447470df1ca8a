/*
 * Reads and writes the single parts of an item record directly at the position of an open file,
 * where the record codec works on whole records in memory. The file position is what links the
 * calls, so they must come in the record's field order, the header first, because it gives the
 * lengths and the quantity width that later calls need. Reads go through ReadRecordsOrFail, which
 * turns a file that ends early into a KvInOutError. The packing of the header and the record
 * length come from the codec, so both ways of access share one format.
 */
#include "store/item_record_fields.h"

#include <cerrno>

#include "shared/ansi_codec.h"
#include "shared/kv_error.h"
#include "shared/retrying_file_ops.h"

namespace kv {
namespace {

constexpr int kWordCellTextWidth = 12;
constexpr int kOldTextWidth = 10;

[[noreturn]] void RaiseReadPastEnd(const FileVariable& file) {
  throw KvInOutError(
      "A BlockRead from the following file failed: \r\n" + file.Name() + "\r\n\r\nRead beyond end of file",
      EIO);
}

// Has to run before a value is narrowed to bytes: 256 written as one byte would be stored as 0.
void CheckValue(int value, int max, const char* what) {
  if (value < 0 || value > max) {
    throw KvError("The value " + std::to_string(value) + " does not fit " + what + " (0.." +
                  std::to_string(max) + ").");
  }
}

void WriteBytes(FileVariable& file, const std::string& bytes) {
  BlockWriteWithRetries(file, bytes.data(), static_cast<std::int64_t>(bytes.size()));
}

// A count beyond the text raises before anything is written, instead of reading past the string:
// "AB" with a count of 3 is refused. A count of 0 or less writes nothing.
void WriteFirstChars(FileVariable& file, const std::string& text, int count) {
  if (count <= 0) return;
  if (static_cast<std::size_t>(count) > text.size()) {
    throw KvError("Cannot write " + std::to_string(count) + " characters of a text of " +
                  std::to_string(text.size()) + ".");
  }
  BlockWriteWithRetries(file, text.data(), count);
}

// With width 4, "12" becomes "12  " and "12345" becomes "1234".
std::string FixedWidth(const std::string& text, int width) {
  std::string fixed = text.substr(0, width);
  fixed.resize(width, ' ');
  return fixed;
}

std::string ReadText(FileVariable& file, int count) {
  if (count <= 0) return {};
  std::string text(count, '\0');
  ReadRecordsOrFail(file, text.data(), count);
  return text;
}

// The count is tested before the read, so a refusal leaves the position where it was. The array is
// overwritten only after the read has succeeded; a count of 0 leaves it all blanks.
template <std::size_t N>
void ReadIntoFixed(FileVariable& file, std::array<char, N>& chars, int count) {
  if (count > static_cast<int>(N)) {
    throw KvInOutError("The following file holds a damaged item record: \r\n" + file.Name(), EIO);
  }
  const std::string text = ReadText(file, count);
  chars.fill(' ');
  std::copy(text.begin(), text.end(), chars.begin());
}

// The trimmed view points into the argument, often a temporary, so it is copied into a string
// before that is gone.
std::string TrimTrailingBlanks(const std::string& text) { return std::string(TrimItemRecordTextEnd(text)); }

// Each cell is two bytes, low byte first: 41 00 is "A". The read counts cells, not bytes, so the
// file must be open with a record size of 2.
std::string ReadWordCells(FileVariable& file, int cells) {
  std::string raw(cells * 2, '\0');
  ReadRecordsOrFail(file, raw.data(), cells);
  std::string text;
  for (int i = 0; i < cells; ++i) {
    const char32_t value =
        static_cast<unsigned char>(raw[2 * i]) | (static_cast<unsigned char>(raw[2 * i + 1]) << 8);
    unsigned char byte = static_cast<unsigned char>(value);
    // Values up to 255 are taken as the byte itself, which matches what
    // WriteGradeSuffixToWordCells stores. Larger ones are looked up as code points, and one
    // without an ANSI byte becomes a question mark, so the text keeps one character per cell.
    if (value > 0xFF && !CodePointToAnsiByte(value, byte)) byte = '?';
    text.push_back(static_cast<char>(byte));
  }
  return text;
}

}  // namespace

// A count of 0 or less leaves the file alone. After a failure the buffer may hold the part that
// was there.
void ReadRecordsOrFail(FileVariable& file, void* buffer, std::int64_t count) {
  // The file layer's read takes everything there is, so a short read is the end of the file.
  if (count > 0 && BlockRead(file, buffer, count) < count) RaiseReadPastEnd(file);
}

void WriteByteValue(FileVariable& file, int value) {
  CheckValue(value, 255, "one byte");
  const unsigned char byte = static_cast<unsigned char>(value);
  BlockWriteWithRetries(file, &byte, 1);
}

void WriteCharByte(FileVariable& file, char character) { BlockWriteWithRetries(file, &character, 1); }

// 300 is written as the bytes 1 and 44, high byte first, whatever the byte order of the machine.
void WriteBigEndianWord(FileVariable& file, int value) {
  CheckValue(value, 65535, "two bytes");
  const unsigned char bytes[2] = {static_cast<unsigned char>(value >> 8), static_cast<unsigned char>(value)};
  BlockWriteWithRetries(file, bytes, 2);
}

int ReadByteAsInteger(FileVariable& file) {
  unsigned char byte = 0;
  ReadRecordsOrFail(file, &byte, 1);
  return byte;
}

// Hands back one byte as a character, with no conversion between code pages.
char ReadByteAsWord(FileVariable& file) { return static_cast<char>(ReadByteAsInteger(file)); }

int ReadBigEndianWord(FileVariable& file) {
  unsigned char bytes[2] = {0, 0};
  ReadRecordsOrFail(file, bytes, 2);
  return (bytes[0] << 8) | bytes[1];
}

void ReadByteIntoInteger(FileVariable& file, int& value) { value = ReadByteAsInteger(file); }
void ReadByteIntoWord(FileVariable& file, char& value) { value = ReadByteAsWord(file); }
void ReadBigEndianWordInto(FileVariable& file, int& value) { value = ReadBigEndianWord(file); }

// The count should be the mark length given by WriteItemRecordHeader; no padding is added, so
// another count would shift all the fields that follow.
void WritePieceMarkChars(FileVariable& file, const std::string& text, int count) {
  WriteFirstChars(file, text, count);
}
void WriteMillMarkChars(FileVariable& file, const std::string& text, int count) {
  WriteFirstChars(file, text, count);
}
void WriteRemarksChars(FileVariable& file, const std::string& text, int count) {
  WriteFirstChars(file, text, count);
}

// Takes four bytes whatever the text's length, which is why the header holds no length for it.
void WriteSequenceChars(FileVariable& file, const std::string& text) {
  WriteBytes(file, FixedWidth(text, kSequenceWidth));
}

void WriteGradeSuffixChars(FileVariable& file, const std::string& text) {
  WriteBytes(file, FixedWidth(text, kGradeSuffixWidth));
}

void WriteGradeSuffixToWordCells(FileVariable& file, const std::string& text) {
  const std::string fixed = FixedWidth(text, kWordCellTextWidth);
  std::string cells;
  for (char c : fixed) {
    cells.push_back(c);
    cells.push_back('\0');
  }
  // Counts the twelve cells, not their 24 bytes, so this too needs a file with a record size of 2.
  BlockWriteWithRetries(file, cells.data(), kWordCellTextWidth);
}

// Not trimmed: the header gave the exact length, so blanks in it belong to the text.
void ReadMillMarkString(FileVariable& file, std::string& text, int count) { text = ReadText(file, count); }

void ReadPieceMarkChars(FileVariable& file, piece_mark_type& chars, int count) {
  ReadIntoFixed(file, chars, count);
}
void ReadRemarksChars(FileVariable& file, remarks_type& chars, int count) {
  ReadIntoFixed(file, chars, count);
}

// Trimmed at both ends, as in DecodeMaterialItemRecord, so both ways of reading give the same
// sequence.
void ReadSequenceString(FileVariable& file, std::string& text) {
  text = std::string(TrimItemRecordText(ReadText(file, kSequenceWidth)));
}

void ReadGradeSuffixString(FileVariable& file, std::string& text) {
  text = TrimTrailingBlanks(ReadText(file, kGradeSuffixWidth));
}

void ReadGradeSuffixFromWordCells(FileVariable& file, std::string& text) {
  text = TrimTrailingBlanks(ReadWordCells(file, kWordCellTextWidth));
}

// Ten cells, 20 bytes, against the twelve of ReadGradeSuffixFromWordCells; using the wrong one
// would leave the position inside or beyond the field.
void ReadTenWordCellString(FileVariable& file, std::string& text) {
  text = TrimTrailingBlanks(ReadWordCells(file, kOldTextWidth));
}

// The four results are set only after the header has been written, so a failure leaves the
// caller's values alone.
void WriteItemRecordHeader(FileVariable& file, const std::string& pieceMark, int& markLength,
                           const std::string& millMark, int& millLength, const std::string& remarks,
                           int& remarksLength, int quantity, int& quantityWidth) {
  TMaterialItem texts;
  texts.PieceMark = pieceMark;
  texts.MillMark = millMark;
  texts.Remarks = remarks;
  texts.Quantity = quantity;
  if (pieceMark.size() > kPieceMarkWidth || millMark.size() > kMillMarkWidth ||
      remarks.size() > kRemarksWidth) {
    // The type passed here does not matter to the message, because the text lengths are tested
    // before any field that depends on the type.
    throw KvError("The item could not be written. " + ItemRecordRangeProblem(kTypeW, texts));
  }
  const ItemRecordHeader header = ItemRecordHeaderOf(texts);
  unsigned char bytes[2];
  EncodeItemRecordHeader(header, bytes[0], bytes[1]);
  BlockWriteWithRetries(file, bytes, 2);
  markLength = header.MarkLength;
  millLength = header.MillLength;
  remarksLength = header.RemarksLength;
  quantityWidth = header.QuantityWidth;
}

// Leaves the position just after the two header bytes, where the piece mark begins. The results
// are set only when the header is valid.
void DecodeItemRecordHeader(FileVariable& file, int& markLength, int& millLength, int& remarksLength,
                            int& quantityWidth) {
  unsigned char bytes[2] = {0, 0};
  ReadRecordsOrFail(file, bytes, 2);
  ItemRecordHeader header;
  if (!DecodeItemRecordHeaderBytes(bytes[0], bytes[1], header)) {
    throw KvInOutError("The following file holds a damaged item record: \r\n" + file.Name(), EIO);
  }
  markLength = header.MarkLength;
  millLength = header.MillLength;
  remarksLength = header.RemarksLength;
  quantityWidth = header.QuantityWidth;
}

void SkipRestOfItemRecord(FileVariable& file, int materialType, int markLength, int millLength,
                          int remarksLength, int quantityWidth) {
  const ItemRecordHeader header{markLength, millLength, remarksLength, quantityWidth};
  // The length includes the two header bytes already read, hence the 2 taken off: a 45-byte record
  // is left by moving 43 bytes on. The position counts bytes only in a file with a record size of
  // 1.
  const std::int64_t next = FilePosition(file) + ItemRecordLength(materialType, header) - 2;
  // Tested before the seek, so a record cut short raises with the position unmoved. Landing
  // exactly on the end is fine: that was the last record.
  if (next > FileSize(file)) RaiseReadPastEnd(file);
  SeekWithRetries(file, next);
}

}  // namespace kv
