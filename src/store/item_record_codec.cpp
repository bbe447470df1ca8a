/*
 * Turns material lines into the variable-length records of the item files and back, working only
 * on bytes in memory. One table of field widths by material type drives the length arithmetic, the
 * range checks, the encoder and the decoder, so that they agree on which fields a type stores.
 * Encoding checks the whole item first, packs the text lengths and the quantity's width into two
 * header bytes, and appends the finished record in one piece. Decoding works out the length from
 * the header and reads the fields only when the whole record is there. Encoder and decoder must
 * keep the same field order.
 */
#include "store/item_record_codec.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "shared/byte_cursor.h"
#include "shared/kv_error.h"
#include "shared/string_routines.h"
#include "store/item_file_words.h"
#include "store/material_types.h"
#include "store/store_types.h"

namespace kv {
namespace {

// Header 2, first byte of Desc1 1, length 2, sequence 4, grade prefix 1, grade 2, grade suffix 12,
// whole price 2 and nine one-byte fields: 35 in all. The quantity is left out because its width
// varies from record to record.
constexpr int kFixedRecordBytes = 35;
constexpr int kMaxByte = 255;

// Bytes of the size fields and the camber by material type; 0 means absent.
struct TypeLayout {
  // At least one byte, because every type stores Desc1; that first byte is counted in
  // kFixedRecordBytes.
  int desc1 = 1;
  int desc2 = 0;
  int desc3 = 0;
  int camber = 0;
};

// These widths are part of the file format: changing one shifts the fields of records already
// stored. Type 12, for example, gets two bytes each for Desc1 and Desc2, one for Desc3 and no
// camber, while types 20 to 22 match no case and keep just the one-byte Desc1.
constexpr TypeLayout ComputeLayout(int t) {
  TypeLayout layout;
  if ((t >= 1 && t <= 9) || t == 12 || t == 13 || (t >= 15 && t <= 19)) layout.desc1 = 2;
  if ((t >= 1 && t <= 12) || (t >= 15 && t <= 18))
    layout.desc2 = 2;
  else if (t == 13 || t == 14 || t == 19)
    layout.desc2 = 1;
  if (t == 12 || (t >= 14 && t <= 16)) layout.desc3 = 1;
  if ((t >= 1 && t <= 11) || t == 23 || t == 24) layout.camber = 1;
  return layout;
}

// Looked up once per record read, so worked out once for every type.
constexpr std::array<TypeLayout, kMaterialTypeCount + 1> kLayouts = [] {
  // Entry 0 is filled as well, because LayoutOf falls back on it.
  std::array<TypeLayout, kMaterialTypeCount + 1> layouts{};
  for (int t = 0; t <= kMaterialTypeCount; ++t) layouts[static_cast<std::size_t>(t)] = ComputeLayout(t);
  return layouts;
}();

// A number that is no type has the layout of 0: no size field beyond Desc1.
const TypeLayout& LayoutOf(int t) {
  return kLayouts[IsValidMaterialType(t) ? static_cast<std::size_t>(t) : 0];
}

// Desc1 counts only with its second byte, the first being among the fixed ones. For type 1 that is
// (2 - 1) + 2 + 0 + 1 = 4.
int ExtraBytesOf(const TypeLayout& layout) {
  return (layout.desc1 - 1) + layout.desc2 + layout.desc3 + layout.camber;
}

// A type 1 record with a five-character mark, a one-byte quantity and no other text takes 35 + 5 +
// 1 + 4 = 45 bytes.
int RecordLengthOf(const TypeLayout& layout, const ItemRecordHeader& header) {
  return kFixedRecordBytes + header.MarkLength + header.QuantityWidth + ExtraBytesOf(layout) +
         header.MillLength + header.RemarksLength;
}

// Width 0 gives 255 as well, so callers must deal with fields that are not stored before asking.
int MaxOfWidth(int width) { return width == 2 ? kMaxWord : kMaxByte; }

// The bytes of one record, put together on the stack and appended to the
// file's bytes at once: appending byte by byte checks the room every time.
class RecordBytes {
 public:
  // The longest record: fixed bytes, the longest texts, a two-byte quantity
  // and every size field and the camber stored.
  static constexpr std::size_t kLongest =
      kFixedRecordBytes + kPieceMarkWidth + 2 + 5 + kMillMarkWidth + kRemarksWidth;
  // None of these writers checks the room left. The buffer suffices because
  // AppendMaterialItemRecord refuses texts that are too long before it starts, and because the
  // extra bytes of a type come to at most 4, within the 5 reserved.
  void Byte(int value) { bytes_[size_++] = static_cast<char>(value & 0xFF); }
  void Number(int value, int width) {
    // A width other than 2 writes one byte, and so does 0: the caller must skip a field the type
    // does not store.
    if (width == 2) Byte(value >> 8);
    Byte(value);
  }
  void Text(std::string_view text) {
    std::memcpy(bytes_ + size_, text.data(), text.size());
    size_ += text.size();
  }
  // Blank-padded or cut to width.
  void FixedText(std::string_view text, std::size_t width) {
    const std::size_t used = std::min(text.size(), width);
    std::memcpy(bytes_ + size_, text.data(), used);
    std::memset(bytes_ + size_ + used, ' ', width - used);
    size_ += width;
  }
  void AppendTo(std::string& bytes) const { bytes.append(bytes_, size_); }

 private:
  char bytes_[kLongest];
  std::size_t size_ = 0;
};

// Whether width bytes hold the value; width 0: the type does not store it.
bool FitsWidth(int value, int width) { return width == 0 || (value >= 0 && value <= MaxOfWidth(width)); }

// ItemRecordRangeProblem's answer without its text, for every line a save
// writes: true when it would find no problem.
bool ItemFitsRecord(int materialType, const TMaterialItem& item) {
  // Must accept exactly what ItemRecordRangeProblem accepts: a limit added here alone would refuse
  // an item without giving a reason. The type is tested before LayoutOf, which answers an unknown
  // type with the layout of 0.
  if (!IsValidMaterialType(materialType) || item.PieceMark.size() > kPieceMarkWidth ||
      item.MillMark.size() > kMillMarkWidth || item.Remarks.size() > kRemarksWidth)
    return false;
  const TypeLayout& layout = LayoutOf(materialType);
  // A negative value or one above 255 sets a bit above the low byte.
  const int oneByteFields = item.DecimalPrice | item.WholeShop | item.DecimalShop | item.WholeField |
                            item.DecimalField | item.WholeEquipment | item.DecimalEquipment |
                            item.WholeCrane | item.DecimalCrane;
  // The sequence and the grade suffix are not tested, because the encoder cuts them to their width
  // instead of refusing them.
  return FitsWidth(item.Quantity, 2) && FitsWidth(item.Desc1, layout.desc1) &&
         FitsWidth(item.Desc2, layout.desc2) && FitsWidth(item.Desc3, layout.desc3) &&
         FitsWidth(item.ItemLength, 2) && FitsWidth(item.Grade, 2) && FitsWidth(item.Camber, layout.camber) &&
         FitsWidth(item.WholePrice, 2) && (oneByteFields & ~kMaxByte) == 0;
}

// Compared as unsigned, since where char is signed the letters above 127 would be negative and
// count as control characters.
bool IsBlankOrControl(char c) { return static_cast<unsigned char>(c) <= ' '; }

// Sets a field to a record's text. A job read decodes over the lines of the
// last one, so a text no longer than the field's old one is copied into its
// storage; a longer one is appended to the cleared field. Both stay clear of
// the string's general replace, which costs more than the short copy itself.
inline void PutRecordText(std::string& field, std::string_view text) {
  const std::size_t length = text.size();
  if (length <= field.size()) {
    // An empty view may have a null data pointer, which memcpy must not be given even for no
    // bytes.
    if (length != 0) std::memcpy(field.data(), text.data(), length);
    field.erase(length);
  } else {
    field.clear();
    field.append(text.data(), length);
  }
}

std::string OutOfRange(const char* field, long long value, int max) {
  return std::string(field) + " " + std::to_string(value) + " is outside the range 0.." +
         std::to_string(max) + " that the item record can hold.";
}

std::string TooLong(const char* field, std::size_t length, int max) {
  return std::string(field) + " has " + std::to_string(length) +
         " characters; the item record holds at most " + std::to_string(max) + ".";
}

}  // namespace

// The result points into the caller's bytes and lives no longer than they do. A text of nothing
// but blanks comes back empty.
std::string_view TrimItemRecordTextEnd(std::string_view text) {
  while (!text.empty() && IsBlankOrControl(text.back())) text.remove_suffix(1);
  return text;
}

std::string_view TrimItemRecordText(std::string_view text) {
  while (!text.empty() && IsBlankOrControl(text.front())) text.remove_prefix(1);
  return TrimItemRecordTextEnd(text);
}

int ItemRecordExtraBytes(int materialType) {
  if (!IsValidMaterialType(materialType)) return 0;
  return ExtraBytesOf(LayoutOf(materialType));
}

ItemRecordHeader ItemRecordHeaderOf(const TMaterialItem& item) {
  ItemRecordHeader header;
  header.MarkLength = static_cast<int>(item.PieceMark.size());
  header.MillLength = static_cast<int>(item.MillMark.size());
  header.RemarksLength = static_cast<int>(item.Remarks.size());
  // 255 still takes one byte, 256 takes two. The width goes into the header, so the reader knows
  // it before it reaches the quantity.
  header.QuantityWidth = item.Quantity >= 256 ? 2 : 1;
  return header;
}

// Packs the numbers as decimal digits: mark 5, mill mark 3, remarks 12 and a one-byte quantity
// give 53 and 112, or 53 and 212 with a two-byte quantity. The longest texts give 198 and 230, so
// a byte is enough. Lengths must be within their limits: a mill length of 10 would read back as
// one more mark character and no mill mark.
void EncodeItemRecordHeader(const ItemRecordHeader& header, unsigned char& byte1, unsigned char& byte2) {
  byte1 = static_cast<unsigned char>(header.MarkLength * 10 + header.MillLength);
  byte2 = static_cast<unsigned char>(header.RemarksLength + (header.QuantityWidth == 1 ? 100 : 200));
}

// The header is filled even when the answer is false. A first byte of 255 gives mark length 25 and
// mill length 5 and is refused for the mark. A second byte below 100 counts as a two-byte
// quantity.
bool DecodeItemRecordHeaderBytes(unsigned char byte1, unsigned char byte2, ItemRecordHeader& header) {
  header.MarkLength = byte1 / 10;
  header.MillLength = byte1 % 10;
  header.RemarksLength = byte2 % 100;
  header.QuantityWidth = byte2 / 100 == 1 ? 1 : 2;
  return header.MarkLength <= kPieceMarkWidth && header.MillLength <= kMillMarkWidth &&
         header.RemarksLength <= kRemarksWidth;
}

// Does no checking of its own: the result is a real record length only for a header that
// DecodeItemRecordHeaderBytes accepted.
int ItemRecordLength(int materialType, const ItemRecordHeader& header) {
  return RecordLengthOf(LayoutOf(materialType), header);
}

// The texts are tested before the numbers, and WriteItemRecordHeader relies on that order to get
// the message about a text that is too long.
std::string ItemRecordRangeProblem(int materialType, const TMaterialItem& item) {
  if (!IsValidMaterialType(materialType)) {
    return "Material type " + std::to_string(materialType) + " has no item record.";
  }
  if (item.PieceMark.size() > kPieceMarkWidth)
    return TooLong("The piece mark", item.PieceMark.size(), kPieceMarkWidth);
  if (item.MillMark.size() > kMillMarkWidth)
    return TooLong("The mill mark", item.MillMark.size(), kMillMarkWidth);
  if (item.Remarks.size() > kRemarksWidth) return TooLong("The remarks", item.Remarks.size(), kRemarksWidth);

  const TypeLayout layout = LayoutOf(materialType);
  struct NumberField {
    const char* name;
    int value;
    int width;  // 0: not stored for this type
  };
  const NumberField fields[] = {
      {"The quantity", item.Quantity, 2},
      {"Desc1", item.Desc1, layout.desc1},
      {"Desc2", item.Desc2, layout.desc2},
      {"Desc3", item.Desc3, layout.desc3},
      {"The length", item.ItemLength, 2},
      {"The grade", item.Grade, 2},
      {"The camber", item.Camber, layout.camber},
      {"The whole price", item.WholePrice, 2},
      {"The price hundredths", item.DecimalPrice, 1},
      {"The whole shop hours", item.WholeShop, 1},
      {"The shop hours hundredths", item.DecimalShop, 1},
      {"The whole field hours", item.WholeField, 1},
      {"The field hours hundredths", item.DecimalField, 1},
      {"The whole equipment hours", item.WholeEquipment, 1},
      {"The equipment hours hundredths", item.DecimalEquipment, 1},
      {"The whole crane hours", item.WholeCrane, 1},
      {"The crane hours hundredths", item.DecimalCrane, 1},
  };
  for (const auto& field : fields) {
    // A value in a field that is not stored cannot do harm: a Desc2 of 500 on type 20 is dropped
    // by the encoder, so it is no problem here.
    if (field.width == 0) continue;
    if (field.value < 0 || field.value > MaxOfWidth(field.width)) {
      return OutOfRange(field.name, field.value, MaxOfWidth(field.width));
    }
  }
  return {};
}

// Pads only after the append has succeeded, so an item that is refused keeps its sequence as it
// was. A sequence longer than four characters stays whole in memory.
void EncodeMaterialItemRecord(int materialType, TMaterialItem& item, std::string& bytes) {
  AppendMaterialItemRecord(materialType, item, bytes);
  if (item.Sequence.size() < kSequenceWidth) item.Sequence.append(kSequenceWidth - item.Sequence.size(), ' ');
}

void AppendMaterialItemRecord(int materialType, const TMaterialItem& item, std::string& bytes) {
  // The quick test runs for every line; the slower one that builds a text runs only once the item
  // is known to be refused.
  if (!ItemFitsRecord(materialType, item))
    throw KvError("The item could not be written.  " + ItemRecordRangeProblem(materialType, item));

  const TypeLayout& layout = LayoutOf(materialType);
  const ItemRecordHeader header = ItemRecordHeaderOf(item);
  unsigned char byte1 = 0;
  unsigned char byte2 = 0;
  EncodeItemRecordHeader(header, byte1, byte2);

  RecordBytes record;
  record.Byte(byte1);
  record.Byte(byte2);
  record.Text(item.PieceMark);
  record.Number(item.Quantity, header.QuantityWidth);
  record.Number(item.Desc1, layout.desc1);
  // The test is needed because Number would write a byte for width 0 and shift the rest of the
  // record.
  if (layout.desc2) record.Number(item.Desc2, layout.desc2);
  if (layout.desc3) record.Number(item.Desc3, layout.desc3);
  record.Number(item.ItemLength, 2);
  record.Text(item.MillMark);
  record.FixedText(item.Sequence, kSequenceWidth);
  record.Byte(static_cast<unsigned char>(item.GradePrefix));
  record.Number(item.Grade, 2);
  record.FixedText(item.GradeSuffix, kGradeSuffixWidth);
  if (layout.camber) record.Number(item.Camber, layout.camber);
  record.Text(item.Remarks);
  // The price and the nine bytes after it must stay the last eleven of the record:
  // PatchItemFilePrices finds the price by counting back from the record's end.
  record.Number(item.WholePrice, 2);
  for (int part : {item.DecimalPrice, item.WholeShop, item.DecimalShop, item.WholeField, item.DecimalField,
                   item.WholeEquipment, item.DecimalEquipment, item.WholeCrane, item.DecimalCrane}) {
    record.Byte(part);
  }
  // The caller's bytes change only here, with a complete record.
  record.AppendTo(bytes);
}

// Compares the encoded bytes, so differences that the disk would not show do not count: sequences
// "12" and "12  " are equal, as are grade suffixes that differ only after the twelfth character.
bool ItemRecordsAreEqual(const TMaterialItem& a, const TMaterialItem& b) {
  const int type = a.MaterialType;
  if (type != b.MaterialType || !ItemRecordRangeProblem(type, a).empty() ||
      !ItemRecordRangeProblem(type, b).empty())
    return MaterialItemsAreEqual(a, b, false);
  // Copies, because encoding pads the sequence of the item it is given.
  TMaterialItem first = a;
  TMaterialItem second = b;
  std::string firstBytes;
  std::string secondBytes;
  EncodeMaterialItemRecord(type, first, firstBytes);
  EncodeMaterialItemRecord(type, second, secondBytes);
  return firstBytes == secondBytes;
}

ItemRecordDecodeResult DecodeMaterialItemRecord(std::string_view bytes, std::size_t& pos, int materialType,
                                                TMaterialItem& item, int& recordLength) {
  // The item is reset before the throw, so no earlier line is left in it under the wrong type.
  if (!IsValidMaterialType(materialType)) {
    item = TMaterialItem{};
    item.MaterialType = materialType;
    throw KvError("Material type " + std::to_string(materialType) + " has no item file.");
  }
  const TypeLayout& layout = LayoutOf(materialType);
  // The first test keeps the unsigned subtraction from wrapping round when pos lies beyond the
  // end.
  const bool headerRead = pos <= bytes.size() && bytes.size() - pos >= 2;
  ItemRecordHeader header;
  bool headerValid = false;
  if (headerRead) {
    headerValid = DecodeItemRecordHeaderBytes(static_cast<unsigned char>(bytes[pos]),
                                              static_cast<unsigned char>(bytes[pos + 1]), header);
    // Set for a damaged header too, so a length alone does not mean that the record could be read.
    recordLength = RecordLengthOf(layout, header);
  }
  // headerValid is tested first: it is false when the header was not read, and then neither the
  // subtraction nor recordLength is used.
  if (!headerValid || bytes.size() - pos < static_cast<std::size_t>(recordLength)) {
    item = TMaterialItem{};
    item.MaterialType = materialType;
    if (!headerRead) return ItemRecordDecodeResult::Truncated;
    if (!headerValid) return ItemRecordDecodeResult::Damaged;
    // The mark directly follows the header, so a record cut short later can still tell the user
    // which item it was.
    if (bytes.size() - pos >= 2 + static_cast<std::size_t>(header.MarkLength))
      item.PieceMark.assign(bytes.substr(pos + 2, header.MarkLength));
    return ItemRecordDecodeResult::Truncated;
  }

  // Every field is set, so the item may hold an earlier line.
  ByteCursor in(bytes, pos + 2);
  item.MaterialType = materialType;
  // The mark, the mill mark and the remarks are taken as stored, because the header gives their
  // exact lengths; only the fixed-width texts carry padding to trim. Each read moves the cursor
  // on, so these lines must keep the encoder's order.
  PutRecordText(item.PieceMark, in.Text(header.MarkLength));
  item.Quantity = in.Number(header.QuantityWidth);
  item.Desc1 = in.Number(layout.desc1);
  item.Desc2 = in.NumberOrZero(layout.desc2);
  item.Desc3 = in.NumberOrZero(layout.desc3);
  item.ItemLength = in.Number(2);
  PutRecordText(item.MillMark, in.Text(header.MillLength));
  // Loses the padding the encoder added: "12  " on disk becomes "12" again.
  PutRecordText(item.Sequence, TrimItemRecordText(in.Text(kSequenceWidth)));
  item.GradePrefix = static_cast<char>(in.Byte());
  item.Grade = in.Number(2);
  PutRecordText(item.GradeSuffix, TrimItemRecordTextEnd(in.Text(kGradeSuffixWidth)));
  item.Camber = in.NumberOrZero(layout.camber);
  PutRecordText(item.Remarks, in.Text(header.RemarksLength));
  item.WholePrice = in.Number(2);
  item.DecimalPrice = in.Byte();
  item.WholeShop = in.Byte();
  item.DecimalShop = in.Byte();
  item.WholeField = in.Byte();
  item.DecimalField = in.Byte();
  item.WholeEquipment = in.Byte();
  item.DecimalEquipment = in.Byte();
  item.WholeCrane = in.Byte();
  item.DecimalCrane = in.Byte();
  // Moved only after a complete decode; the early returns leave pos at the start of the record.
  pos = in.Position();
  return ItemRecordDecodeResult::Ok;
}

// The numbers set here fit one byte, so they can be stored whatever widths the type has, and the
// remark's 24 characters are within the 30 allowed.
TMaterialItem DataReadErrorPlaceholder(int materialType, std::string_view pieceMark) {
  TMaterialItem item;
  item.MaterialType = materialType;
  item.PieceMark = TrimSpaces(pieceMark).substr(0, kPieceMarkWidth);
  item.Quantity = 1;
  item.Desc1 = 10;
  item.Desc2 = 10;
  item.Desc3 = 10;
  item.ItemLength = 1;
  item.Remarks = std::string(kDataReadErrorRemark);
  return item;
}

std::string ItemReadErrorMessage(int materialType, std::string_view pieceMark) {
  const std::string blankLine = "\r\n\r\n";
  std::string text =
      "An error occurred while reading an item from an unsorted material file." + blankLine +
      "The affected item is of this material type: " + MaterialTypeName(materialType, true, true, false);
  // A mark of only blanks and control characters gets no sentence, rather than one that names
  // nothing.
  if (const std::string_view mark = TrimItemRecordText(pieceMark); !mark.empty()) {
    text += blankLine + "The item has this piece mark: " + std::string(mark);
  }
  text += blankLine + "Later, look for a special item remark of \"" + std::string(kDataReadErrorRemark) +
          "\", and delete that item.";
  return text;
}

}  // namespace kv
