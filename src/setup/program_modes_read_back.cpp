/*
 * Asks which programs lack their mode and puts the answer into words, turning a failed look into
 * text so that it does not end the installation.
 */
#include "setup/program_modes_read_back.h"

#include "shared/blank_line.h"
#include "shared/kv_error.h"

namespace kv {

TProgramModesReadBack ReadBackProgramModes(const std::string& systemFolder) {
  TProgramModesReadBack readBack;
  // The change of mode may have succeeded and changed nothing.
  try {
    readBack.Off = ProgramsWithoutTheirMode(systemFolder);
    if (!readBack.Off.empty()) readBack.Text = ProgramModesNotKeptText(systemFolder, readBack.Off);
  } catch (const KvError& e) {
    // Off is still empty when the look itself threw, so a caller must go by Text, not Off, to
    // learn of the failure.
    readBack.Text = "Setup could not read back the modes of the programs in " + systemFolder + ":" +
                    kBlankLine + e.Message() + kBlankLine +
                    "If a program does not start, the file system there does not keep the modes setup sets.";
  }
  return readBack;
}

}  // namespace kv
