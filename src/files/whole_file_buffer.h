#pragma once
// One buffer for the whole files a reader takes in together (a job's item
// files), kept by the reader: bytes are appended without being zero-filled
// first, and the room grows only when a file does not fit. Files are found
// again by offset and size, which stay valid as the buffer grows.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace kv {

class WholeFileBuffer {
 public:
  // Room for at least bytes more without growing.
  void Reserve(std::size_t bytes);
  // Forgets the files read, keeping the room.
  void Clear() { size_ = 0; }
  std::size_t Size() const { return size_; }
  // bytes more at the end, not yet written; the pointer is valid until the
  // next Reserve or Append.
  char* Append(std::size_t bytes);
  // Takes back the last bytes appended.
  void Drop(std::size_t bytes) { size_ -= bytes; }
  std::string_view Bytes(std::size_t offset, std::size_t size) const {
    return std::string_view(data_.get() + offset, size);
  }

 private:
  std::unique_ptr<char[]> data_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

// Opens the file for reading, others allowed to read and write (with the
// retries of ResetWithRetries, as ReadFileStartWithRetries), appends the whole
// file to buffer with one read, and closes it; offset and size say where it
// lies. A file longer than tooLong (when not negative) is not read: the
// result is false. On false or a failure the buffer is as it was.
bool ReadWholeFileInto(const std::string& name, WholeFileBuffer& buffer, std::int64_t tooLong,
                       std::size_t& offset, std::size_t& size);

}  // namespace kv
