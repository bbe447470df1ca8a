#pragma once
// Letter classes of plain ASCII, whatever the locale.

namespace kv {

inline bool IsUpperLetter(char c) { return c >= 'A' && c <= 'Z'; }
inline bool IsLowerLetter(char c) { return c >= 'a' && c <= 'z'; }

}  // namespace kv
