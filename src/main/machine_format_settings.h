#pragma once
// The machine's own date and number settings, as the desktop's locale gives
// them, handed to the store's format settings once at start-up.

namespace kv {

void InitializeFormatSettingsFromMachine();

}  // namespace kv
