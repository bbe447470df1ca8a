/*
 * Hands out room at the end of one heap block, moving to a larger one when needed.
 */
#include "files/whole_file_buffer.h"

#include <algorithm>
#include <cstring>

#include "platform/memory_use.h"

namespace kv {

void WholeFileBuffer::Reserve(std::size_t bytes) {
  if (capacity_ - size_ >= bytes) return;
  // With 90 of 100 bytes used, 20 more gives max(110, 200) = 200.
  const std::size_t capacity = std::max(size_ + bytes, 2 * capacity_);
  std::unique_ptr<char[]> grown = std::make_unique_for_overwrite<char[]>(capacity);
  posix::PrepareLargeBlock(grown.get(), capacity);
  if (size_ > 0) std::memcpy(grown.get(), data_.get(), size_);
  data_ = std::move(grown);
  capacity_ = capacity;
}

char* WholeFileBuffer::Append(std::size_t bytes) {
  Reserve(bytes);
  // Worked out only after Reserve, which may have replaced the block.
  char* at = data_.get() + size_;
  size_ += bytes;
  return at;
}

}  // namespace kv
