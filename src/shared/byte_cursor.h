#pragma once
// Reads a stored record's fields in file order: bytes, numbers high byte
// first, and texts. Byte, Number and Text do not check the end: they are for
// records whose whole length the caller has checked against the bytes first,
// as the item-file readers do for every record. Next checks, for files read
// field by field that may end early.
#include <cstddef>
#include <string_view>

namespace kv {

class ByteCursor {
 public:
  explicit ByteCursor(std::string_view bytes, std::size_t pos = 0) : bytes_(bytes), pos_(pos) {}

  int Byte() { return static_cast<unsigned char>(bytes_[pos_++]); }
  // A number of one or two bytes, high byte first.
  int Number(int width) {
    int value = Byte();
    if (width == 2) value = (value << 8) | Byte();
    return value;
  }
  // 0 for a field of width 0, one the record does not store.
  int NumberOrZero(int width) { return width == 0 ? 0 : Number(width); }
  // A view into the bytes, valid while they are. Built directly: substr's
  // range check, run for every text of every record, is a tenth of a read.
  std::string_view Text(std::size_t count) {
    const std::string_view text(bytes_.data() + pos_, count);
    pos_ += count;
    return text;
  }

  // The next byte; false at the end, value left as it was, so that what was
  // read before keeps its value.
  bool Next(int& value) {
    if (pos_ >= bytes_.size()) return false;
    value = Byte();
    return true;
  }

  std::size_t Position() const { return pos_; }

 private:
  std::string_view bytes_;
  std::size_t pos_;
};

}  // namespace kv
