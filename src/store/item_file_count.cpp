/*
 * Converts the count between a number and its two bytes, high byte first, and refuses what does
 * not fit.
 */
#include "store/item_file_count.h"

#include <cerrno>

#include "shared/kv_error.h"
#include "shared/string_routines.h"

namespace kv {

int ReadItemFileCount(std::string_view bytes, const std::string& name) {
  if (bytes.size() < kItemFileCountBytes) {
    throw KvDamagedDataError(
        "The following file is too short to hold its count of items and is damaged:" + LineBreak + name, EIO);
  }
  // Without the unsigned casts a byte from 0x80 up could count as negative. Bytes 1 and 44 give
  // 256 + 44 = 300.
  return (static_cast<unsigned char>(bytes[0]) << 8) | static_cast<unsigned char>(bytes[1]);
}

std::string ItemFileCountBytes(std::size_t count) {
  if (count > static_cast<std::size_t>(kMaxItemFileCount)) {
    throw KvError("An item file holds at most " + std::to_string(kMaxItemFileCount) + " lines; " +
                  std::to_string(count) + " were given.");
  }
  return {static_cast<char>(count >> 8), static_cast<char>(count & 0xFF)};
}

}  // namespace kv
