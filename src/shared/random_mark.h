#pragma once
// A random mark of 32 lower-case hex digits (128 bits), for names that must
// read the same on every computer and through every mount of a share and
// that nobody can guess or make twice: the mark of a folder a swap moves, the
// key of the record of who installed a system.
#include <string>
#include <string_view>

namespace kv {

inline constexpr std::size_t kRandomMarkDigits = 32;

// A new mark from the system's source of random numbers.
std::string NewRandomMark();

// Whether text is a mark as NewRandomMark makes them.
bool IsRandomMark(std::string_view text);

}  // namespace kv
