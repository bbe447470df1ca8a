#pragma once
// The names the main window is known by in the stored settings.

namespace kv {

inline constexpr char kApplicationTitle[] = "Kelvatro";
inline constexpr char kMainFormName[] = "frmMain";

}  // namespace kv
