#pragma once
// The variable-length binary record of one material line, encoded into and
// decoded from bytes in memory. Numbers are unsigned, two-byte numbers
// big-endian; texts are Windows-1252 bytes. The record starts with two header
// bytes that give the lengths of the three free texts and the width of the
// quantity, so a reader can step over a record without decoding it.
#include <cstddef>
#include <string>
#include <string_view>

#include "store/material_item.h"

namespace kv {

struct ItemRecordHeader {
  int MarkLength = 0;
  int MillLength = 0;
  int RemarksLength = 0;
  int QuantityWidth = 1;  // bytes of the quantity: 1 or 2
};

// Bytes a type's record holds beyond the 35 fixed ones, the texts and the
// quantity; 0 for a number outside 1..24.
int ItemRecordExtraBytes(int materialType);

// The two header bytes of a record with these texts and quantity.
ItemRecordHeader ItemRecordHeaderOf(const TMaterialItem& item);
void EncodeItemRecordHeader(const ItemRecordHeader& header, unsigned char& byte1, unsigned char& byte2);
// Decodes the header bytes; false when a length is longer than its field
// allows (19, 8, 30), which only a damaged record has.
bool DecodeItemRecordHeaderBytes(unsigned char byte1, unsigned char byte2, ItemRecordHeader& header);

// The whole record's length in bytes, header included.
int ItemRecordLength(int materialType, const ItemRecordHeader& header);

// Empty when the item fits the record of the type; otherwise a text naming
// the first field that does not (a value that would shift every later record).
std::string ItemRecordRangeProblem(int materialType, const TMaterialItem& item);

// Appends the record to bytes. Pads item.Sequence in place with blanks to at
// least four characters; a longer sequence is cut to four on disk, a grade
// suffix to twelve. Fields the type does not store are dropped. Raises
// KvError, appending nothing, when ItemRecordRangeProblem finds a problem.
void EncodeMaterialItemRecord(int materialType, TMaterialItem& item, std::string& bytes);
// The same bytes, the item left as it is (its sequence padded on disk only).
void AppendMaterialItemRecord(int materialType, const TMaterialItem& item, std::string& bytes);

// True when both lines would be stored as the same record: fields the type's
// record does not keep (a Misc Item's Desc2, say) do not count. Lines that
// no record can hold are compared field by field.
bool ItemRecordsAreEqual(const TMaterialItem& a, const TMaterialItem& b);

enum class ItemRecordDecodeResult {
  Ok,
  Truncated,  // the bytes end inside the record
  Damaged,    // the header gives lengths no record can have
};

// Decodes the record at pos. On Ok, pos moves past the record. Otherwise pos
// is unchanged and item holds the material type and whatever could be read
// (the piece mark when its bytes are there). recordLength is set once the
// header could be read, and left as it was when it could not.
ItemRecordDecodeResult DecodeMaterialItemRecord(std::string_view bytes, std::size_t& pos, int materialType,
                                                TMaterialItem& item, int& recordLength);

// Texts read from records lose the blanks and control characters at their
// ends (the sequence at both, fixed-width texts at the end).
std::string_view TrimItemRecordText(std::string_view text);
std::string_view TrimItemRecordTextEnd(std::string_view text);

// The line loaded in place of a record that could not be read: the piece mark
// kept (trimmed, at most 19 characters) and the remark that tells the user to
// delete it.
constexpr std::string_view kDataReadErrorRemark = "*** DATA READ ERROR! ***";
TMaterialItem DataReadErrorPlaceholder(int materialType, std::string_view pieceMark);

// The error dialog's text about a record that could not be read.
std::string ItemReadErrorMessage(int materialType, std::string_view pieceMark);

}  // namespace kv
