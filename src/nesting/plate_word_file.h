#pragma once
// The 16-bit words of the plate-nesting files: signed, little-endian, with
// negative sentinels. The writer refuses a value that a word cannot hold, so
// no wrapped number ever shifts the words after it; the reader refuses a file
// that ends inside what it is reading. Both raise KvError naming the file.
#include <cstdint>
#include <string>
#include <string_view>

namespace kv {

class PlateWordWriter {
 public:
  explicit PlateWordWriter(std::string name = {}) : name_(std::move(name)) {}
  // what names the value in the message of a refusal.
  void Put(long long value, std::string_view what);
  const std::string& Bytes() const { return bytes_; }
  std::string TakeBytes() { return std::move(bytes_); }
  void Clear() { bytes_.clear(); }
  std::size_t WordCount() const { return bytes_.size() / 2; }

 private:
  std::string name_;
  std::string bytes_;
};

class PlateWordReader {
 public:
  PlateWordReader(std::string bytes, std::string name) : bytes_(std::move(bytes)), name_(std::move(name)) {}
  bool AtEnd() const { return position_ + 2 > bytes_.size(); }
  int Next();
  const std::string& Name() const { return name_; }

 private:
  std::string bytes_;
  std::string name_;
  std::size_t position_ = 0;
};

// The Windows-1252 byte of a character cell: the low byte, or for a cell
// above 255 (a Unicode character of another writer) its code-page byte, "?"
// when the code page has none.
char CharacterOfWordCell(int cell);

}  // namespace kv
