/*
 * Makes random hex marks and checks text against the same length and alphabet.
 */
#include "shared/random_mark.h"

#include <random>

namespace kv {
namespace {
constexpr std::string_view kHexDigits = "0123456789abcdef";
}  // namespace

std::string NewRandomMark() {
  std::random_device source;
  std::string mark;
  while (mark.size() < kRandomMarkDigits) {
    const unsigned value = source();
    // Each value gives up to eight digits, lowest four bits first, so four values fill a mark of
    // 32.
    for (int shift = 0; shift < 32 && mark.size() < kRandomMarkDigits; shift += 4)
      mark += kHexDigits[(value >> shift) & 0xF];
  }
  return mark;
}

bool IsRandomMark(std::string_view text) {
  return text.size() == kRandomMarkDigits && text.find_first_not_of(kHexDigits) == std::string_view::npos;
}

}  // namespace kv
