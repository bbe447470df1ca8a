#pragma once
// The count that starts every item file: the number of records after it, a
// big-endian 16-bit word. Every reader of item files takes it from here, so
// that the same damage is the same error everywhere.
#include <cstddef>
#include <string>
#include <string_view>

namespace kv {

inline constexpr std::size_t kItemFileCountBytes = 2;
inline constexpr int kMaxItemFileCount = 65535;

// The count at the start of an item file's bytes. Bytes too short to hold it
// are a damaged file: raises KvInOutError naming the file (name), and nothing
// is taken as a count of 0.
int ReadItemFileCount(std::string_view bytes, const std::string& name);

// The count's two bytes; refuses (KvError) a count the word cannot hold.
std::string ItemFileCountBytes(std::size_t count);

}  // namespace kv
