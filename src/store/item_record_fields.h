#pragma once
// Single fields of item records on an open untyped file (record size 1; the
// word-cell forms record size 2), for features that read, skip or write
// records field by field, and for their own files in the same encodings.
// Each leaves the position just behind what it read or wrote.
//
// Reads that would run past the end of the file fail at once with
// KvInOutError instead of waiting out the retries. Writers refuse values
// their bytes cannot hold (KvError), so a bad value never shifts every
// later record.
#include <cstdint>
#include <string>

#include "shared/file_variable.h"
#include "store/item_record_codec.h"
#include "store/store_types.h"

namespace kv {

void WriteByteValue(FileVariable& file, int value);  // 0..255
void WriteCharByte(FileVariable& file, char character);
void WriteBigEndianWord(FileVariable& file, int value);  // 0..65535, high byte first

int ReadByteAsInteger(FileVariable& file);
// One byte as a character (grade prefixes).
char ReadByteAsWord(FileVariable& file);
int ReadBigEndianWord(FileVariable& file);
void ReadByteIntoInteger(FileVariable& file, int& value);
void ReadByteIntoWord(FileVariable& file, char& value);
void ReadBigEndianWordInto(FileVariable& file, int& value);

// The first count bytes of the text; nothing for a count of 0 or less.
void WritePieceMarkChars(FileVariable& file, const std::string& text, int count);
void WriteMillMarkChars(FileVariable& file, const std::string& text, int count);
void WriteRemarksChars(FileVariable& file, const std::string& text, int count);
// Blank-padded or cut to 4 and 12 characters.
void WriteSequenceChars(FileVariable& file, const std::string& text);
void WriteGradeSuffixChars(FileVariable& file, const std::string& text);
// Twelve little-endian 16-bit cells, one character in the low byte of each.
void WriteGradeSuffixToWordCells(FileVariable& file, const std::string& text);

// count bytes; a count of 0 or less reads nothing and gives an empty text.
void ReadMillMarkString(FileVariable& file, std::string& text, int count);
// count bytes into the first positions, blanks after them. A count longer
// than the field comes only from a damaged header: KvInOutError, nothing read.
void ReadPieceMarkChars(FileVariable& file, piece_mark_type& chars, int count);
void ReadRemarksChars(FileVariable& file, remarks_type& chars, int count);
void ReadSequenceString(FileVariable& file, std::string& text);     // trimmed at both ends
void ReadGradeSuffixString(FileVariable& file, std::string& text);  // trailing blanks removed
void ReadGradeSuffixFromWordCells(FileVariable& file, std::string& text);
// Texts of ten cells in data of older versions; trailing blanks removed.
void ReadTenWordCellString(FileVariable& file, std::string& text);

// Works out the header of a record with these texts and quantity, writes its
// two bytes and gives the lengths and the quantity width.
void WriteItemRecordHeader(FileVariable& file, const std::string& pieceMark, int& markLength,
                           const std::string& millMark, int& millLength, const std::string& remarks,
                           int& remarksLength, int quantity, int& quantityWidth);
// Reads the two header bytes. A header no record can have (a text longer
// than its field) raises KvInOutError.
void DecodeItemRecordHeader(FileVariable& file, int& markLength, int& millLength, int& remarksLength,
                            int& quantityWidth);

// Moves past a record of the given type whose header has just been decoded.
void SkipRestOfItemRecord(FileVariable& file, int materialType, int markLength, int millLength,
                          int remarksLength, int quantityWidth);

// Reads exactly count records at the position; a file that ends first fails
// at once. Other failures are the file layer's.
void ReadRecordsOrFail(FileVariable& file, void* buffer, std::int64_t count);

}  // namespace kv
