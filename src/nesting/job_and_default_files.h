#pragma once
// Option files that a job may have of its own, with a system-wide default
// file beside the data root that stands in for jobs without one (the length
// nesting values, the buy-list options): how both are opened, read and
// written.
#include <string>

#include "files/file_variable.h"

namespace kv {

// Reads up to maxBytes from the open file and closes it; a failed read still
// closes the file and raises the file layer's failure.
std::string ReadOpenFileAndClose(FileVariable& file, int maxBytes);

// Opens the default file for reading with others denied writing: up to 3
// attempts 250 ms apart, each waiting while another user writes the file.
// Only a failure that can pass (a missing file another user may be saving, a
// hold, a share that does not answer) is tried again. False when no attempt
// succeeded, with the reason of the last failure.
bool OpenDefaultFileForReading(const std::string& defaultPath, FileVariable& file,
                               std::string& failureReason);

// Writes the job's file and, with writeDefaultsToo, the default file with the
// same bytes (3 attempts 250 ms apart for a failure that can pass, one for
// any other). The default file's failure reads "The following file could
// not be opened for writing: " and its path, then the reason; the job's own
// failure is raised after the defaults were written.
void WriteJobAndDefaultFiles(const std::string& jobPath, const std::string& defaultPath,
                             const std::string& bytes, bool writeDefaultsToo);

}  // namespace kv
