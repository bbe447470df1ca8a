#pragma once
// Versions before the text PrntInfo file kept a job's printout options as
// one binary record of 1325 bytes.
#include <string>

namespace kv {

constexpr int kBinaryPrintoutInfoBytes = 1325;

// Replaces the job's binary PrntInfo file by the text file with the same
// options. Nothing happens when the job has no such file. A file whose
// record cannot be converted (too short, a text the new file cannot keep) is
// deleted without a word: the job then gets the default options. A failure
// of the file layer (a read, a write, a look failing) leaves the file as it
// was and raises its KvInOutError, naming the file. The job's file is reached
// by paths, as every step of a folder's conversion: rootDir is the work copy
// that step runs in, which only this run's user can write.
void UpgradeBinaryPrintoutInfoFile(const std::string& rootDir, int folderIndex, int jobIndex);

}  // namespace kv
