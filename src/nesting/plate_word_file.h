#pragma once
// The 16-bit words of the nesting files: signed, little-endian, with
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

// The one reader of the nesting files' words, in order. A read past the last
// whole word raises KvError with endError, which the caller words to name
// its file; by default "The following file ends before its last value: "
// and the name. The bytes must outlive the reader.
class NestingWordReader {
 public:
  NestingWordReader(std::string_view bytes, std::string name, std::string endError = {});
  bool AtEnd() const { return WordsLeft() == 0; }
  std::size_t WordsLeft() const { return (bytes_.size() - position_) / 2; }
  // The number of the next word, counted from 1.
  std::size_t WordIndex() const { return position_ / 2 + 1; }
  int Next();
  int Peek() const;
  const std::string& Name() const { return name_; }

 private:
  std::string_view bytes_;
  std::string name_;
  std::string endError_;
  std::size_t position_ = 0;
};

// The Windows-1252 byte of a character cell: the low byte, or for a cell
// above 255 (a Unicode character of another writer) its code-page byte, "?"
// when the code page has none.
char CharacterOfWordCell(int cell);

}  // namespace kv
