#pragma once
// The page margins of every report, printer and PDF alike. They are fixed:
// no dialog, file or setting changes them.
#include <cstdint>

namespace kv {

// Inches from the edges of the paper.
struct TPageMargins {
  double Left = 0;
  double Top = 0;
  double Right = 0;
  double Bottom = 0;
};

// The part of each margin beyond the output device's unprintable border, in
// the device's pixels, from the edges of its printable area.
struct TPageMarginOffsets {
  std::int32_t Left = 0;
  std::int32_t Top = 0;
  std::int32_t Right = 0;
  std::int32_t Bottom = 0;
};

// Set at start-up (InitializeDefaultPageMargins) and read-only afterwards.
extern const TPageMargins& DefaultPageMargins;
// Derived from DefaultPageMargins by the report printing for each output device.
extern TPageMarginOffsets PageMarginOffsets;

// Offsets 0; margins 0.525 (left), 0.25 (top), 0.335 (right), 0.335 (bottom).
void InitializeDefaultPageMargins();

}  // namespace kv
