#pragma once
// The files beside a job's lines that keep its settings (the length- and
// plate-nesting values, grades, function-key texts, printout options,
// shearing thresholds, extended estimating values, default sequence,
// piece-mark scheme and buy-list options) and its shipping history. A
// settings file is written whole, by a rename over its name; the history
// with the job's lines. One list, for every routine that goes through them
// all: the deletion of a job's files, and the backup, which looks each one
// up by its name where no listing of the folder showed it.
#include <string>
#include <vector>

namespace kv {

std::vector<std::string> JobSettingsFilePaths(const std::string& dataRoot, int folderNumber, int jobNumber);

}  // namespace kv
