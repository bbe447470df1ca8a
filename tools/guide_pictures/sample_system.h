#pragma once
// The system the pictures are taken on: the installation media written by
// the same routine as scripts/package (with stand-ins for the programs,
// which the pictures do not run) and installed as a shop's new system is,
// sample jobs and nesting defaults included; a shop's name and address;
// and a user whose settings ask no first-start questions, in the default
// display style.
#include <string>

namespace kv::guide {

// Installs the system into folder (a new folder under work); KvError when
// it cannot.
void InstallSampleSystem(const std::string& work, const std::string& folder);

// The settings of the user the pictures are taken as: no style chooser, no
// notice about working without a job.
void WriteQuietUserSettings(const std::string& systemFolder);

}  // namespace kv::guide
