/*
 * Decodes item records of earlier layouts into TMaterialItem. DecodeOldItemFile reads the count
 * and then calls DecodeOldItemRecord for one record after another, with a shared position that
 * each success moves on. The record decoder gets its field widths from two sources: the two header
 * bytes give the text lengths and the quantity width, and ShapeOf gives the widths that depend on
 * layout and type. The record decoder reports trouble as text, which the file decoder turns into
 * an exception naming the item.
 */
#include "maintenance/old_item_records.h"

#include "shared/byte_cursor.h"
#include "shared/kv_error.h"
#include "store/item_file_count.h"
#include "store/item_record_codec.h"
#include "store/store_types.h"

namespace kv {
namespace {

// Bytes of the fields that vary by layout and type; 0 means absent.
struct OldRecordShape {
  int desc1 = 1;
  int desc2 = 0;
  int desc3 = 0;
  int gradeSuffix = 0;
  int camber = 0;
};

bool In(int t, int from, int to) { return t >= from && t <= to; }

// The type must be in the numbering of the file, not today's: 17 is pipe in the oldest layout and
// round tube in the later ones, with different widths. A wrong width shifts every field after it.
OldRecordShape ShapeOf(OldItemLayout layout, int t) {
  OldRecordShape shape;
  if (layout == OldItemLayout::From80To124) {
    if (In(t, 1, 9) || t == 12 || t == 13 || In(t, 15, 17)) shape.desc1 = 2;
    if (In(t, 1, 12) || t == 15 || t == 16)
      shape.desc2 = 2;
    else if (t == 13 || t == 14 || t == 17)
      shape.desc2 = 1;
    if (t == 12 || t == 14 || t == 15) shape.desc3 = 1;
    if (In(t, 1, 9)) shape.camber = 1;
    return shape;
  }
  // The three later layouts share the description widths and differ only in suffix and camber.
  if (In(t, 1, 9) || t == 12 || t == 13 || In(t, 15, 19)) shape.desc1 = 2;
  if (In(t, 1, 12) || In(t, 15, 18))
    shape.desc2 = 2;
  else if (t == 13 || t == 14 || t == 19)
    shape.desc2 = 1;
  if (t == 12 || In(t, 14, 16)) shape.desc3 = 1;
  if (layout == OldItemLayout::From152To171) {
    shape.camber = In(t, 1, 11) || t == 23 || t == 24 ? 1 : 0;
    shape.gradeSuffix = 12;
  } else {
    shape.camber = In(t, 1, 9) || t == 23 || t == 24 ? 1 : 0;
    shape.gradeSuffix = layout == OldItemLayout::From130To151 ? 10 : 0;
  }
  return shape;
}

constexpr int kSequenceBytes = 4;
constexpr int kPriceAndHoursBytes = 7;  // whole price (2), then five bytes

}  // namespace

// The numbering moved because 16 and 18 were put in between. Old 16 goes up by one and old 17 to
// 20 by two, so no old type maps to today's 16 or 18.
int CurrentTypeOfOldType(int oldType) {
  if (oldType >= 1 && oldType <= 15) return oldType;
  if (oldType == 16) return kTypeRoundTube;
  if (oldType >= 17 && oldType <= 20) return oldType + 2;
  return 0;
}

std::string DecodeOldItemRecord(std::string_view bytes, std::size_t& pos, OldItemLayout layout, int fileType,
                                int currentType, TMaterialItem& item) {
  // The item is reset before any check, so after a failure it holds no data of an earlier record.
  item = TMaterialItem{};
  item.MaterialType = currentType;
  // The first test guards the subtraction, which is unsigned and would wrap to a huge number if
  // pos lay beyond the end.
  if (pos > bytes.size() || bytes.size() - pos < 2) return "the file ends inside the record";
  ItemRecordHeader header;
  if (!DecodeItemRecordHeaderBytes(static_cast<unsigned char>(bytes[pos]),
                                   static_cast<unsigned char>(bytes[pos + 1]), header)) {
    return "its header gives text lengths no record can have";
  }
  const OldRecordShape shape = ShapeOf(layout, fileType);
  // The full length is worked out before any field is read, so the reads below need no checks of
  // their own. For type 1 in the oldest layout the fixed part is 2 + 2 + 2 + 2 + 4 + 1 + 2 + 1 + 7
  // = 23 bytes, to which the header's four widths are added. A field added below must be added
  // here too.
  const std::size_t length = 2 + header.MarkLength + header.QuantityWidth + shape.desc1 + shape.desc2 +
                             shape.desc3 + 2 + header.MillLength + kSequenceBytes + 1 + 2 +
                             shape.gradeSuffix + shape.camber + header.RemarksLength + kPriceAndHoursBytes;
  if (bytes.size() - pos < length) return "the file ends inside the record";

  ByteCursor in(bytes, pos + 2);
  item.PieceMark = in.Text(header.MarkLength);
  item.Quantity = in.Number(header.QuantityWidth);
  item.Desc1 = in.Number(shape.desc1);
  // A width of 0 means the field is not in the file; the item then keeps its default.
  if (shape.desc2) item.Desc2 = in.Number(shape.desc2);
  if (shape.desc3) item.Desc3 = in.Number(shape.desc3);
  item.ItemLength = in.Number(2);
  item.MillMark = in.Text(header.MillLength);
  // Sequence and grade suffix have a fixed width and are trimmed, while the texts whose length the
  // header gives are taken as they are.
  item.Sequence = std::string(TrimItemRecordText(in.Text(kSequenceBytes)));
  item.GradePrefix = static_cast<char>(in.Byte());
  item.Grade = in.Number(2);
  if (shape.gradeSuffix) item.GradeSuffix = std::string(TrimItemRecordTextEnd(in.Text(shape.gradeSuffix)));
  if (shape.camber) item.Camber = in.Number(shape.camber);
  item.Remarks = in.Text(header.RemarksLength);
  item.WholePrice = in.Number(2);
  // One byte each, and the order of the pointers is the order in the file.
  for (int* part :
       {&item.DecimalPrice, &item.WholeShop, &item.DecimalShop, &item.WholeField, &item.DecimalField}) {
    *part = in.Byte();
  }
  // Set only here, so the failures above leave pos at the start of the record.
  pos = in.Position();
  return {};
}

std::vector<TMaterialItem> DecodeOldItemFile(std::string_view bytes, OldItemLayout layout, int fileType,
                                             int currentType, const std::string& name) {
  const int count = ReadItemFileCount(bytes, name);
  std::vector<TMaterialItem> items;
  // Every record takes more than 20 bytes: a count the bytes cannot hold is
  // refused before anything is reserved for it.
  if (count > static_cast<int>(bytes.size())) {
    throw KvError("The item file " + name + " counts " + std::to_string(count) + " items in " +
                  std::to_string(bytes.size()) + " bytes.");
  }
  items.reserve(count);
  std::size_t pos = kItemFileCountBytes;
  for (int i = 1; i <= count; ++i) {
    TMaterialItem item;
    if (const std::string problem = DecodeOldItemRecord(bytes, pos, layout, fileType, currentType, item);
        !problem.empty()) {
      throw KvError("Item " + std::to_string(i) + " of " + std::to_string(count) + " in the item file " +
                    name + " cannot be read: " + problem + ".");
    }
    items.push_back(std::move(item));
  }
  return items;
}

}  // namespace kv
