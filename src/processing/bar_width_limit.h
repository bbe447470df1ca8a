#pragma once
// The widest bar a job may hold.

namespace kv {

constexpr int kMaxBarWidthSixteenths = 384;

}  // namespace kv
