#pragma once
// Colours of printed text (WriteColorCode).

namespace kv {

constexpr int kRedColor = 255;

}  // namespace kv
