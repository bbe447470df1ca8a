/*
 * Converts the length-nesting values between memory, in sixteenths, and a compact byte file, and
 * chooses between the job's file and the shared default when reading. Encoder and decoder walk the
 * types in the same order with the same block test, so a change to one needs the same change in
 * the other. Reading opens a file first and decodes it afterwards, and the two steps fail
 * differently: a failed open is returned as a result, a short file is raised as an error. The
 * integer sort at the end serves the nest's stock lists.
 */
#include "nesting/length_nesting_values.h"

#include <optional>

#include "files/file_folder_ops.h"
#include "files/file_variable.h"
#include "files/retry_loop.h"
#include "files/retrying_file_ops.h"
#include "files/share_locks.h"
#include "nesting/job_and_default_files.h"
#include "shared/byte_cursor.h"
#include "shared/kv_error.h"
#include "shared/string_routines.h"
#include "store/job_paths.h"
#include "store/opened_job_folder.h"

namespace kv {
namespace {

// A value outside 0 to 255 is refused, because the cast to one byte would store a different number
// without notice.
void PutByte(std::string& bytes, int value, int type, const char* what) {
  if (value < 0 || value > 255)
    throw KvError(std::string("The length-nesting value \"") + what + "\" of material type " +
                  std::to_string(type) + " (" + std::to_string(value) + ") does not fit the values file.");
  bytes += static_cast<char>(value);
}

void PutFeet(std::string& bytes, int sixteenths, int type, const char* what) {
  // Division drops the inches: 7776 sixteenths, 40 feet 6 inches, is stored as 40. A negative
  // length is passed on undivided, since -100 / 192 would give 0 and slip through the range test.
  PutByte(bytes, sixteenths < 0 ? sixteenths : sixteenths / kSixteenthsPerFoot, type, what);
}

}  // namespace

// Decides which types own a block. Both directions use it, so changing it shifts the position of
// the blocks that follow.
bool HasLengthNestingBlock(int materialType) {
  return IsRolledShape(materialType) || (materialType >= kTypeBar && materialType <= kTypeRebar);
}

std::string EncodeLengthNestingValues(const TLengthNestingValues& values) {
  std::string bytes;
  bytes.reserve(kLengthNestingValuesFileBytes);
  // Type 0 in the error text marks the two limits that belong to no material type.
  PutFeet(bytes, values.AbsoluteLongestStock, 0, "absolute longest stock");
  PutFeet(bytes, values.PreferredLongestStock, 0, "preferred longest stock");
  for (int type = 1; type <= kTypeRebar; ++type) {
    if (!HasLengthNestingBlock(type)) continue;
    const auto t = static_cast<std::size_t>(type);
    for (int length : values.StockLengths[t]) PutFeet(bytes, length, type, "stock length");
    PutFeet(bytes, values.PreferredStock[t], type, "preferred stock");
    PutByte(bytes, values.CutWidth[t], type, "cut width");
    PutByte(bytes, values.MillingClearance[t], type, "milling clearance");
    PutByte(bytes, values.SquaringClearance[t], type, "squaring clearance");
    PutByte(bytes, values.SafetyBuffer[t], type, "safety buffer");
    // This extra byte makes a rolled shape's block 15 bytes against 14: 2 + 9 * 15 + 9 * 14 gives
    // the 263 bytes of the file.
    if (IsRolledShape(type)) bytes += values.NestCamberedItems[t] ? '1' : '0';
  }
  return bytes;
}

// Fills values as it goes, so a caller that needs the old values after a failure must decode into
// a copy. Bytes beyond the last block are not looked at.
bool DecodeLengthNestingValues(std::string_view bytes, TLengthNestingValues& values) {
  ByteCursor cursor(bytes);
  int b = 0;
  if (!cursor.Next(b)) return false;
  values.AbsoluteLongestStock = b * kSixteenthsPerFoot;
  if (!cursor.Next(b)) return false;
  values.PreferredLongestStock = b * kSixteenthsPerFoot;
  for (int type = 1; type <= kTypeRebar; ++type) {
    if (!HasLengthNestingBlock(type)) continue;
    const auto t = static_cast<std::size_t>(type);
    for (int& length : values.StockLengths[t]) {
      if (!cursor.Next(b)) return false;
      length = b * kSixteenthsPerFoot;
    }
    if (!cursor.Next(b)) return false;
    values.PreferredStock[t] = b * kSixteenthsPerFoot;
    // The order of this list is the order of the bytes in the file.
    for (auto* list :
         {&values.CutWidth, &values.MillingClearance, &values.SquaringClearance, &values.SafetyBuffer}) {
      if (!cursor.Next(b)) return false;
      (*list)[t] = b;
    }
    if (IsRolledShape(type)) {
      if (!cursor.Next(b)) return false;
      values.NestCamberedItems[t] = b != '0';
    } else {
      // These types have no flag byte, so it is cleared here rather than left at the caller's old
      // value.
      values.NestCamberedItems[t] = false;
    }
  }
  return true;
}

namespace {

std::string UnreadableText(const std::string& path, const std::string& reason) {
  const std::string text = "The following file could not be opened for reading: " + LineBreak + path;
  return reason.empty() ? text : text + DoubleLineBreak + reason;
}

}  // namespace

std::string LengthNestingValuesUnreadableText(const std::string& dataRoot, const std::string& reason) {
  return UnreadableText(GetDefaultLengthNestingValuesPath(dataRoot), reason);
}

std::string LengthNestingJobValuesUnreadableText(const std::string& dataRoot, int folderNumber, int jobNumber,
                                                 const std::string& reason) {
  return UnreadableText(GetLengthNestingValuesPath(dataRoot, folderNumber, jobNumber), reason);
}

namespace {

// Reads the open file and closes it; a short file raises the read failure.
void ReadOpenValuesFile(FileVariable& file, TLengthNestingValues& values) {
  // The bytes are read and the file closed before decoding starts, so a short file does not leave
  // it open when the error is raised.
  if (!DecodeLengthNestingValues(ReadOpenFileAndClose(file, kLengthNestingValuesFileBytes), values))
    throw KvInOutError("A BlockRead from the following file failed: " + LineBreak + file.Name());
}

}  // namespace

LengthNestingValuesSource ReadLengthNestingValues(const std::string& dataRoot, int folderNumber,
                                                  int jobNumber, TLengthNestingValues& values,
                                                  std::string* unreadableReason) {
  // The job's file is read through its folder as opened: a member's link at
  // the folder's name gets none of theirs read as the job's.
  const auto opened = OpenJobFolderWherePresent(dataRoot, folderNumber);
  // The opened folder is held by this function until the read is done; the callee merely borrows
  // the pointer.
  return ReadLengthNestingValuesIn(opened.get(), dataRoot, folderNumber, jobNumber, values, unreadableReason);
}

LengthNestingValuesSource ReadLengthNestingValuesIn(const OpenedJobFolder* jobFolder,
                                                    const std::string& dataRoot, int folderNumber,
                                                    int jobNumber, TLengthNestingValues& values,
                                                    std::string* unreadableReason) {
  if (jobFolder) {
    const OpenedJobFolder& folder = *jobFolder;
    const std::string jobPath = folder.PathOf(GetLengthNestingValuesPath(dataRoot, folderNumber, jobNumber));
    // An empty result means the job has no file of its own and leads on to the default file. Any
    // other result is final, including the unreadable one.
    const std::optional<LengthNestingValuesSource> source =
        NamingTheJobFolder(folder, [&]() -> std::optional<LengthNestingValuesSource> {
          if (FileExists(jobPath).Absent()) return std::nullopt;
          FileVariable file;
          AssignFile(file, jobPath);
          try {
            // The mode is limited to this block, so it covers the opening and not the reading that
            // follows.
            ScopedOpenMode mode(kOpenModeReadDenyWrite);
            ResetWithRetries(file, 1);
          } catch (const KvError& e) {
            // Just a failed open is turned into a result. The read below stands outside the try,
            // so its failure reaches the caller as an error.
            if (unreadableReason) *unreadableReason = folder.NamedByPath(FailureReason(e));
            return LengthNestingValuesSource::JobFileUnreadable;
          }
          ReadOpenValuesFile(file, values);
          return LengthNestingValuesSource::JobFile;
        });
    if (source) return *source;
  }
  // Reached when there is no job folder or no values file in it.
  FileVariable file;
  std::string reason;
  if (!OpenDefaultFileForReading(GetDefaultLengthNestingValuesPath(dataRoot), file, reason)) {
    if (unreadableReason) *unreadableReason = reason;
    return LengthNestingValuesSource::DefaultUnreadable;
  }
  ReadOpenValuesFile(file, values);
  return LengthNestingValuesSource::DefaultFile;
}

void WriteLengthNestingValues(const std::string& dataRoot, int folderNumber, int jobNumber,
                              const TLengthNestingValues& values, bool writeDefaultsToo) {
  // The values are encoded while the arguments are built, so one that does not fit raises its
  // error before either file is touched.
  WriteJobAndDefaultFiles(GetLengthNestingValuesPath(dataRoot, folderNumber, jobNumber),
                          GetDefaultLengthNestingValuesPath(dataRoot), EncodeLengthNestingValues(values),
                          writeDefaultsToo);
}

void ShellSortIntegersWithCompanion(int count, int* keys, int* companions) {
  // With fewer than two keys there is nothing to order, and the arrays are not accessed.
  if (count < 2) return;
  for (int gap = count - 1; gap > 0; gap /= 2) {
    for (int i = 1; i <= count - gap; ++i) {
      // A smaller key moves down in steps of gap, and j >= 1 keeps slot 0 out of it. Keys 5, 3, 4
      // become 4, 3, 5 at gap 2 and 3, 4, 5 at gap 1.
      for (int j = i; j >= 1 && keys[j] > keys[j + gap]; j -= gap) {
        std::swap(keys[j], keys[j + gap]);
        std::swap(companions[j], companions[j + gap]);
      }
    }
  }
}

}  // namespace kv
