#pragma once
// The window frame of a dialog that closes only through its own buttons.
#include <Qt>

namespace kv {

constexpr Qt::WindowFlags kButtonsOnly = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;

}  // namespace kv
