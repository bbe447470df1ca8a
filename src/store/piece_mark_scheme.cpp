#include "store/piece_mark_scheme.h"

#include <optional>

#include "files/file_folder_ops.h"
#include "files/file_variable.h"
#include "files/read_in_system_folder.h"
#include "files/retrying_file_ops.h"
#include "files/save_in_system_folder.h"
#include "shared/kv_error.h"
#include "shared/string_routines.h"
#include "store/ascii_letters.h"
#include "store/job_paths.h"
#include "store/opened_job_folder.h"

namespace kv {
namespace {

std::string SchemeFileText(bool normalScheme) { return std::string(normalScheme ? "N" : "A") + LineBreak; }

// Whether the scheme file reached by path holds the normal scheme.
bool ReadSchemeFile(const std::string& path) {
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

}  // namespace

bool ReadPieceMarkScheme(const std::string& dataRoot, int folderNumber, int jobNumber) {
  // The job's own file is read through its folder as opened: a member's link
  // at the folder's name gets none of theirs read as the job's scheme. The
  // default is read through the system folder as opened.
  if (const auto opened = OpenJobFolderWherePresent(dataRoot, folderNumber)) {
    const OpenedJobFolder& folder = *opened;
    const std::string jobPath = folder.PathOf(GetPieceMarkSchemePath(dataRoot, folderNumber, jobNumber));
    const std::optional<bool> normal = NamingTheJobFolder(folder, [&]() -> std::optional<bool> {
      if (FileExists(jobPath).Absent()) return std::nullopt;
      return ReadSchemeFile(jobPath);
    });
    if (normal) return *normal;
  }
  return ReadInSystemFolder(GetDefaultPieceMarkSchemePath(dataRoot), ReadSchemeFile);
}

void WritePieceMarkScheme(const std::string& dataRoot, int folderNumber, int jobNumber, bool normalScheme,
                          bool alsoDefault) {
  SaveFileInJobFolder(GetPieceMarkSchemePath(dataRoot, folderNumber, jobNumber),
                      SchemeFileText(normalScheme));
  if (alsoDefault)
    SaveFileInSystemFolder(GetDefaultPieceMarkSchemePath(dataRoot), SchemeFileText(normalScheme));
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
