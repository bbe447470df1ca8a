#pragma once
// What every installation reads back at its end of the modes of the
// programs it placed, and what it tells of them: the setup window in a
// warning, an installation without windows on standard error.
#include <string>
#include <vector>

#include "setup/system_folder_permissions.h"

namespace kv {

struct TProgramModesReadBack {
  // ProgramsWithoutTheirMode of the system folder; empty where they could
  // not be read back.
  std::vector<TProgramMode> Off;
  // ProgramModesNotKeptText of them, or why they could not be read back;
  // empty when there is nothing to tell.
  std::string Text;
};

TProgramModesReadBack ReadBackProgramModes(const std::string& systemFolder);

}  // namespace kv
