#pragma once
// Bytes of the old data layouts, built from their layout tables field by
// field, for the tests of the upgrade. Widths are given by each test as the
// tables state them, never taken from the code under test.
#include <cstdint>
#include <string>
#include <string_view>

namespace kv::test {

struct ByteBuilder {
  std::string bytes;
  ByteBuilder& Byte(int v) {
    bytes += static_cast<char>(v & 0xFF);
    return *this;
  }
  // Big-endian word (item records, counts, grades).
  ByteBuilder& Word(int v) { return Byte(v >> 8).Byte(v); }
  // Signed 16-bit little-endian word (nesting files).
  ByteBuilder& LittleWord(int v) {
    const auto u = static_cast<std::uint16_t>(static_cast<std::int16_t>(v));
    return Byte(u & 0xFF).Byte(u >> 8);
  }
  ByteBuilder& Number(int v, int width) { return width == 2 ? Word(v) : width == 1 ? Byte(v) : *this; }
  ByteBuilder& Text(std::string_view t) {
    bytes += t;
    return *this;
  }
  ByteBuilder& Padded(std::string_view t, std::size_t width) {
    bytes += t.substr(0, width);
    if (t.size() < width) bytes.append(width - t.size(), ' ');
    return *this;
  }
  operator std::string() const { return bytes; }
};

// One line's values, as an old record stores them.
struct OldLine {
  std::string mark = "B12";
  int quantity = 4;
  int desc1 = 20, desc2 = 30, desc3 = 3;
  int length = 3840;
  std::string mill = "H7";
  std::string sequence = "S1";
  char prefix = 'A';
  int grade = 572;
  std::string suffix;  // as it reads back, trailing blanks trimmed
  int camber = 5;
  std::string remarks = "EPOXY";
  int wholePrice = 300, decimalPrice = 25, wholeShop = 2, decimalShop = 50, wholeField = 1, decimalField = 75;
};

// Bytes of the fields that vary by layout and type (0 = absent).
struct RecordWidths {
  int desc1, desc2, desc3, suffix, camber;
  bool hours;  // the four bytes of equipment and crane hours (current layout only)
};

inline std::string RecordBytes(const OldLine& l, const RecordWidths& w) {
  ByteBuilder b;
  b.Byte(static_cast<int>(l.mark.size()) * 10 + static_cast<int>(l.mill.size()));
  b.Byte(static_cast<int>(l.remarks.size()) + (l.quantity >= 256 ? 200 : 100));
  b.Text(l.mark).Number(l.quantity, l.quantity >= 256 ? 2 : 1);
  b.Number(l.desc1, w.desc1).Number(l.desc2, w.desc2).Number(l.desc3, w.desc3);
  b.Word(l.length).Text(l.mill).Padded(l.sequence, 4).Byte(l.prefix).Word(l.grade);
  if (w.suffix) b.Padded(l.suffix, static_cast<std::size_t>(w.suffix));
  b.Number(l.camber, w.camber).Text(l.remarks);
  b.Word(l.wholePrice)
      .Byte(l.decimalPrice)
      .Byte(l.wholeShop)
      .Byte(l.decimalShop)
      .Byte(l.wholeField)
      .Byte(l.decimalField);
  if (w.hours) b.Byte(0).Byte(0).Byte(0).Byte(0);
  return b;
}

inline std::string ItemFileBytes(std::initializer_list<std::string> records) {
  ByteBuilder b;
  b.Word(static_cast<int>(records.size()));
  for (const std::string& r : records) b.Text(r);
  return b;
}

}  // namespace kv::test
