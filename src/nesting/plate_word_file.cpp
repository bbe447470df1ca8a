/*
 * Turns numbers into the low-byte-first 16-bit words of the nesting files and back, and a
 * character cell into a text byte. The writer checks the range before it appends anything, and
 * Next reads through Peek, so the position moves on only after a successful read.
 */
#include "nesting/plate_word_file.h"

#include <limits>

#include "shared/ansi_codec.h"
#include "shared/kv_error.h"

namespace kv {

void PlateWordWriter::Put(long long value, std::string_view what) {
  if (value < std::numeric_limits<std::int16_t>::min() || value > std::numeric_limits<std::int16_t>::max()) {
    std::string message =
        "The value " + std::to_string(value) + " (" + std::string(what) + ") does not fit a 16-bit word";
    if (!name_.empty()) message += " of the following file: " + name_;
    throw KvError(message + ".");
  }
  // The shift below needs the unsigned form: -2 becomes 0xFFFE and is stored as the bytes FE FF.
  const auto word = static_cast<std::uint16_t>(static_cast<std::int16_t>(value));
  bytes_.push_back(static_cast<char>(word & 0xFF));
  bytes_.push_back(static_cast<char>(word >> 8));
}

NestingWordReader::NestingWordReader(std::string_view bytes, std::string name, std::string endError)
    : bytes_(bytes), name_(std::move(name)), endError_(std::move(endError)) {
  if (endError_.empty()) endError_ = "The following file ends before its last value: " + name_;
}

int NestingWordReader::Peek() const {
  if (AtEnd()) throw KvError(endError_);
  const auto low = static_cast<unsigned char>(bytes_[position_]);
  const auto high = static_cast<unsigned char>(bytes_[position_ + 1]);
  // The cast back to a signed word restores negatives: FE FF gives 0xFFFE, which is -2 again.
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(low | (high << 8)));
}

int NestingWordReader::Next() {
  const int value = Peek();
  position_ += 2;
  return value;
}

char CharacterOfWordCell(int cell) {
  const auto value = static_cast<char32_t>(static_cast<std::uint16_t>(cell));
  unsigned char byte = static_cast<unsigned char>(value);
  if (value > 0xFF && !CodePointToAnsiByte(value, byte)) byte = '?';
  return static_cast<char>(byte);
}

}  // namespace kv
