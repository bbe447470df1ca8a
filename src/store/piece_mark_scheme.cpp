#include "store/piece_mark_scheme.h"

#include "shared/atomic_file_save.h"
#include "shared/file_folder_ops.h"
#include "shared/file_variable.h"
#include "shared/kv_error.h"
#include "shared/retrying_file_ops.h"
#include "shared/string_routines.h"
#include "store/ascii_letters.h"
#include "store/job_paths.h"
#include "store/opened_job_folder.h"

namespace kv {
namespace {

std::string SchemeFileText(bool normalScheme) { return std::string(normalScheme ? "N" : "A") + LineBreak; }

}  // namespace

bool ReadPieceMarkScheme(const std::string& dataRoot, int folderNumber, int jobNumber) {
  std::string path = GetPieceMarkSchemePath(dataRoot, folderNumber, jobNumber);
  if (FileExists(path).Absent()) path = GetDefaultPieceMarkSchemePath(dataRoot);
  FileVariable file(FileKind::Text);
  AssignFile(file, path);
  if (FileExists(path).Present()) {
    ResetTextWithRetries(file);
  } else {
    // Neither file is there, and waiting will not bring one: fail at once.
    try {
      ResetText(file);
    } catch (KvError& e) {
      e.SetMessage(
          AppendExceptionDetails("The following file could not be opened with Reset: " + LineBreak + path));
      throw;
    }
  }
  const std::string line = ReadFirstTextLineAndClose(file);
  return !line.empty() && line[0] == 'N';
}

void WritePieceMarkScheme(const std::string& dataRoot, int folderNumber, int jobNumber, bool normalScheme,
                          bool alsoDefault) {
  SaveFileInJobFolder(GetPieceMarkSchemePath(dataRoot, folderNumber, jobNumber),
                      SchemeFileText(normalScheme));
  if (alsoDefault) SaveFileAtomically(GetDefaultPieceMarkSchemePath(dataRoot), SchemeFileText(normalScheme));
}

bool IsMajorPieceMark(std::string_view mark, bool normalScheme) {
  if (mark.empty()) return false;
  if (!normalScheme) return IsUpperLetter(mark[0]) || IsLowerLetter(mark[0]);
  bool hasUpper = false;
  for (char c : mark) {
    if (IsLowerLetter(c)) return false;
    if (IsUpperLetter(c)) hasUpper = true;
  }
  return hasUpper;
}

}  // namespace kv
