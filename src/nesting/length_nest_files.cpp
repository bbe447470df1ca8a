/*
 * Converts length-nest results, work-file patterns and Stocks records to strings of 16-bit words
 * and back, and saves two of the three to disk. Encoders push each field through a WordWriter, and
 * decoders pull the fields through a WordReader; both throw KvError on a value they refuse. The
 * words carry no field names, so each encoder and its decoder must handle the same fields in the
 * same order under the same conditions. Results and work files share one pattern layout, handled
 * by PutPattern and ReadPatternAfterIndex. No state is kept between calls.
 */
#include "nesting/length_nest_files.h"

#include "files/atomic_file_save.h"
#include "files/drives.h"
#include "files/environment.h"
#include "nesting/lineal_types.h"
#include "nesting/plate_word_file.h"
#include "shared/kv_error.h"
#include "store/material_item.h"

namespace kv {
namespace {

// Collects words in a byte string, low byte first whatever the byte order of the machine.
class WordWriter {
 public:
  // Values -32768..32767 as they are; codes 32768..65535 (size fields and
  // grades, unsigned in the item records) keep their 16 bits.
  void Put(int value, const char* what) {
    if (value < -32768 || value > 65535)
      throw KvError(std::string("The length-nesting value ") + what + " (" + std::to_string(value) +
                    ") cannot be written as a 16-bit word.");
    // The cast wraps a negative value to its 16-bit pattern and keeps the shift below free of sign
    // bits. For example, -30000 becomes 35536 (0x8AD0) and is stored as the bytes D0 8A.
    const auto word = static_cast<std::uint16_t>(value);
    bytes_ += static_cast<char>(word & 0xFF);
    bytes_ += static_cast<char>(word >> 8);
  }
  // A value that a reader takes as signed: must lie in -32768..32767.
  void PutSigned(int value, const char* what) {
    // Without this test 40000 would be stored and come back as -25536. The lower limit is left to
    // Put.
    if (value > 32767)
      throw KvError(std::string("The length-nesting value ") + what + " (" + std::to_string(value) +
                    ") is larger than 32767 and cannot be written.");
    Put(value, what);
  }
  // Moves the bytes out, so this is the last call on a writer.
  std::string Take() { return std::move(bytes_); }

 private:
  std::string bytes_;
};

// The words of a length-nesting file, with the checks its fields need.
class WordReader {
 public:
  WordReader(std::string_view bytes, const char* fileKind)
      : words_(bytes, fileKind, std::string("The ") + fileKind + " cannot be read: it ends early."),
        kind_(fileKind) {
    // An odd byte count is refused here, before a decoder reads its first word.
    if (bytes.size() % 2 != 0) Fail("its length is not a whole number of words");
  }
  bool AtEnd() const { return words_.AtEnd(); }
  int Next() { return words_.Next(); }
  int Peek() const { return words_.Peek(); }
  int NextInRange(int low, int high, const char* what) {
    const int value = Next();
    if (value < low || value > high)
      Fail(std::string(what) + " " + std::to_string(value) + " at word " +
           std::to_string(words_.WordIndex() - 1) + " is outside " + std::to_string(low) + ".." +
           std::to_string(high));
    return value;
  }
  [[noreturn]] void Fail(const std::string& why) const {
    throw KvError(std::string("The ") + kind_ + " cannot be read: " + why + ".");
  }

 private:
  NestingWordReader words_;
  // Only the pointer is kept, so the text must outlive the reader; the callers pass string
  // literals.
  const char* kind_;
};

void PutPattern(WordWriter& out, const TLengthNestPattern& p) {
  out.PutSigned(p.StockIndex, "stock index");
  out.PutSigned(p.Source, "stock source");
  for (int item : p.ItemNumbers) {
    // Zero or a negative number would end the piece list early for the reader, and a number above
    // 32767 would read back as negative.
    if (item < 1 || item > kMaxNestItemNumber)
      throw KvError("An item number (" + std::to_string(item) +
                    ") outside 1..32767 cannot be written to a length-nesting file.");
    out.Put(item, "item number");
  }
  // The negated length doubles as the end mark of the piece list, which is why no piece count is
  // written. A used length of 0 still works, since the reader stops at the first word that is not
  // positive.
  out.PutSigned(-p.UsedLength, "used length");
  out.PutSigned(p.Drop, "drop");
}

// After the stock index: the source, the pieces up to the first word that
// is not positive, the used length and the drop.
TLengthNestPattern ReadPatternAfterIndex(WordReader& in, int stockIndex) {
  TLengthNestPattern p;
  p.StockIndex = stockIndex;
  p.Source = in.NextInRange(1, 2, "A stock source");
  // The words 1, 7, 9, -480, 12 give source 1, items 7 and 9, used length 480 and drop 12. The
  // loop condition matters only for the first word: if that is not positive, the list stays empty
  // and is refused below. After each piece the next word is peeked at, so the used length is taken
  // inside the loop.
  for (int word = in.Next(); word > 0; word = in.Next()) {
    if (static_cast<int>(p.ItemNumbers.size()) >= kMaxPiecesPerPattern)
      in.Fail("a pattern holds more than 500 pieces");
    p.ItemNumbers.push_back(word);
    if (in.AtEnd()) in.Fail("it ends inside a pattern");
    if (in.Peek() <= 0) {
      p.UsedLength = -in.Next();
      break;
    }
  }
  if (p.ItemNumbers.empty()) in.Fail("a pattern holds no piece");
  // The negation is done in int, so even the word -32768 becomes 32768 without overflow and is
  // refused here.
  if (p.UsedLength > kMaxNestLength) in.Fail("a used length is longer than 20160");
  p.Drop = in.NextInRange(0, kMaxNestLength, "A drop");
  return p;
}

}  // namespace

// Types are written in the order given, so the caller must supply them by strictly increasing
// material type, or DecodeLengthNestResult refuses the result.
std::string EncodeLengthNestResult(const TLengthNestResultFile& result) {
  WordWriter out;
  out.Put(1, "first word");
  for (const auto& type : result.Types) {
    out.PutSigned(type.MaterialType, "material type");
    out.PutSigned(type.CutWidth, "cut width");
    out.PutSigned(type.MillingClearance, "milling clearance");
    out.PutSigned(type.SquaringClearance, "squaring clearance");
    out.PutSigned(type.SafetyBuffer, "safety buffer");
    // The flag exists only for rolled shapes. The decoder makes the same test; if the two
    // differed, every later word would be read one place off.
    if (IsRolledShape(type.MaterialType)) out.Put(type.NestCamberedItems ? 1 : 0, "camber flag");
    for (const auto& group : type.Groups) {
      out.PutSigned(static_cast<int>(group.StockLengths.size()), "stock count");
      for (int length : group.StockLengths) out.PutSigned(length, "stock length");
      for (const auto& pattern : group.Patterns) PutPattern(out, pattern);
      out.Put(kResultGroupEnd, "group end");
      out.PutSigned(static_cast<int>(group.NonNestable.size()), "non-nestable count");
      for (const auto& entry : group.NonNestable) {
        out.PutSigned(entry.ItemNumber, "item number");
        out.PutSigned(entry.Quantity, "quantity");
        out.PutSigned(entry.Reason, "reason");
      }
    }
    out.Put(kResultTypeEnd, "type end");
  }
  return out.Take();
}

TLengthNestResultFile DecodeLengthNestResult(std::string_view bytes) {
  WordReader in(bytes, "length-nesting result");
  TLengthNestResultFile result;
  in.Next();  // the leading 1
  int previousType = 0;
  while (!in.AtEnd()) {
    TLengthNestTypeResult type;
    type.MaterialType = in.NextInRange(1, 21, "A material type");
    // Starting from 0, the strict comparison also refuses a type that appears twice.
    if (!IsLinealType(type.MaterialType) || type.MaterialType <= previousType)
      in.Fail("material type " + std::to_string(type.MaterialType) +
              " is not a lineal type in increasing order");
    previousType = type.MaterialType;
    type.CutWidth = in.NextInRange(0, 255, "A cut width");
    type.MillingClearance = in.NextInRange(0, 255, "A milling clearance");
    type.SquaringClearance = in.NextInRange(0, 255, "A squaring clearance");
    type.SafetyBuffer = in.NextInRange(0, 255, "A safety buffer");
    if (IsRolledShape(type.MaterialType)) type.NestCamberedItems = in.NextInRange(0, 1, "A camber flag") == 1;
    // The word here is either a group's stock count or the type end mark. The mark is negative and
    // a count is not, so they cannot be confused.
    for (int word = in.Next(); word != kResultTypeEnd; word = in.Next()) {
      if (word < 0 || word > kMaxStocksInGroupHeader)
        in.Fail("a group lists " + std::to_string(word) + " stocks");
      TLengthNestGroupResult group;
      for (int i = 0; i < word; ++i)
        group.StockLengths.push_back(in.NextInRange(1, kMaxNestLength, "A stock length"));
      // A pattern starts with an index of at least 1, so the negative group end mark is distinct
      // from it. A group of 0 stocks can hold no pattern, only non-nestable entries.
      for (int index = in.Next(); index != kResultGroupEnd; index = in.Next()) {
        if (index < 1 || index > word)
          in.Fail("a pattern names stock " + std::to_string(index) + " of " + std::to_string(word));
        group.Patterns.push_back(ReadPatternAfterIndex(in, index));
      }
      const int count = in.NextInRange(0, kMaxNonNestablePerGroup, "A non-nestable count");
      for (int i = 0; i < count; ++i) {
        TNonNestableEntry entry;
        entry.ItemNumber = in.NextInRange(1, kMaxNestItemNumber, "An item number");
        entry.Quantity = in.NextInRange(0, 32767, "A quantity");
        entry.Reason = in.NextInRange(1, 2, "A reason");
        group.NonNestable.push_back(entry);
      }
      type.Groups.push_back(std::move(group));
    }
    result.Types.push_back(std::move(type));
  }
  return result;
}

std::string EncodeStockWorkFile(const std::vector<TLengthNestPattern>& patterns) {
  WordWriter out;
  for (const auto& pattern : patterns) PutPattern(out, pattern);
  return out.Take();
}

// There is no count or end mark: patterns are read until the bytes run out, and empty input gives
// an empty list.
std::vector<TLengthNestPattern> DecodeStockWorkFile(std::string_view bytes, int groupStockCount) {
  WordReader in(bytes, "length-nesting work file");
  std::vector<TLengthNestPattern> patterns;
  while (!in.AtEnd()) {
    const int index = in.NextInRange(1, groupStockCount, "A stock index");
    patterns.push_back(ReadPatternAfterIndex(in, index));
  }
  return patterns;
}

std::string EncodeStocksRecords(const std::vector<TStocksRecord>& records) {
  WordWriter out;
  for (const auto& r : records) {
    out.PutSigned(r.MaterialType, "material type");
    out.PutSigned(r.StockLengthUsed, "stock length");
    out.PutSigned(r.DropLength, "drop length");
    out.Put(r.Desc1, "Desc1");
    out.Put(r.Desc2, "Desc2");
    out.Put(r.Desc3, "Desc3");
    // Where char is signed, a character above 127 would be written as a negative word, which the
    // decoder's range 0..255 refuses; the cast prevents this.
    out.Put(static_cast<unsigned char>(r.GradePrefix), "grade prefix");
    out.Put(r.Grade, "grade");
    if (r.GradeSuffix.size() > 12)
      throw KvError("A grade suffix longer than 12 characters cannot be written.");
    std::string suffix = r.GradeSuffix;
    // Padding to exactly 12 characters keeps every record at 21 words (42 bytes), which the
    // decoder's size check relies on.
    suffix.resize(12, ' ');
    for (char c : suffix) out.Put(static_cast<unsigned char>(c), "grade suffix");
    out.PutSigned(r.Camber, "camber");
  }
  return out.Take();
}

std::vector<TStocksRecord> DecodeStocksRecords(std::string_view bytes) {
  // Checked first, so that input ending inside a record is refused as a whole.
  if (bytes.size() % (2 * kStocksRecordWords) != 0)
    throw KvError("The Stocks file cannot be read: its length is not a whole number of records.");
  WordReader in(bytes, "Stocks file");
  std::vector<TStocksRecord> records;
  // Undoes the sign for fields that may use all 16 bits: 40000 is read as -25536 and restored to
  // 40000. A field written as -1 therefore comes back as 65535.
  auto unsignedWord = [&] { return static_cast<int>(static_cast<std::uint16_t>(in.Next())); };
  while (!in.AtEnd()) {
    TStocksRecord r;
    r.MaterialType = in.NextInRange(1, 21, "A material type");
    r.StockLengthUsed = in.NextInRange(0, kMaxNestLength, "A stock length");
    r.DropLength = in.NextInRange(0, kMaxNestLength, "A drop length");
    r.Desc1 = unsignedWord();
    r.Desc2 = unsignedWord();
    r.Desc3 = unsignedWord();
    r.GradePrefix = static_cast<char>(in.NextInRange(0, 255, "A grade prefix"));
    r.Grade = unsignedWord();
    for (int i = 0; i < 12; ++i)
      r.GradeSuffix += static_cast<char>(in.NextInRange(0, 255, "A grade-suffix character"));
    r.Camber = in.Next();
    records.push_back(std::move(r));
  }
  return records;
}

std::string ChooseNestingWorkFolder(const std::string& jobFolder) {
  if (PathIsLocalAndWritable(jobFolder)) return jobFolder;
  const std::string temp = GetUserTempFolder();
  // "ERROR" is a result text rather than a folder, so it is ruled out before the path is tested.
  if (temp != "ERROR" && PathIsLocalAndWritable(temp)) return temp;
  return jobFolder;
}

void WriteLengthNestResultFile(const std::string& path, const TLengthNestResultFile& result) {
  // The encoding is complete before the save starts, so a value the encoder refuses leaves a file
  // already at this path untouched. WriteStocksFile works the same way.
  SaveFileAtomically(path, EncodeLengthNestResult(result));
}

void WriteStocksFile(const std::string& path, const std::vector<TStocksRecord>& records) {
  SaveFileAtomically(path, EncodeStocksRecords(records));
}

}  // namespace kv
