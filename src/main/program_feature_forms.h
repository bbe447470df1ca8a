#pragma once
// The feature forms the program hands its main window: the window only
// starts them (main_window.h, Environment). One place, so that the program
// and the tests of the window's enabling rules start from the same set.
#include "main/main_window.h"

namespace kv {

// The Nest Material dialog on the open job with its inventory settings and
// inventory update, and the buy-list generator.
void AddProgramFeatureForms(TfrmMain::Environment& environment);

}  // namespace kv
