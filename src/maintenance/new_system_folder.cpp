/*
 * Builds a system folder from nothing: first the folder and its group rights, then the data tree
 * through an opened folder handle, and last the users' folder and the version file by path. The
 * data tree is written relative to the handle instead of the path, so its helpers take an
 * OpenedFolder and pass on bare file names. A folder list that cannot be saved is only reported,
 * while a folder that has moved ends the work with an exception.
 */
#include "maintenance/new_system_folder.h"

#include <cerrno>

#include "files/atomic_file_save.h"
#include "files/copy_into_opened_folder.h"
#include "files/file_folder_ops.h"
#include "files/folder_access_rights.h"
#include "files/share_mode.h"
#include "processing/price_unit_routines.h"
#include "shared/file_error_messages.h"
#include "shared/file_name_of_path.h"
#include "shared/kv_error.h"
#include "shared/string_routines.h"
#include "store/data_tree.h"
#include "store/job_lists.h"
#include "store/job_paths.h"
#include "store/lists_in_opened_folder.h"
#include "store/material_item.h"

namespace kv {
namespace {

constexpr int kInitialDataFolderCount = 52;
constexpr int kInventoryFolder = 9;
constexpr int kSamplesFolder = 19;
// The folder of the data folders in the system folder.
constexpr char kDataFoldersName[] = "Data";

void CreateFolderWhenMissing(const std::string& folder) {
  if (FolderExists(folder).Absent()) CreateDirectoryVerified(folder);
}

}  // namespace

TPriceUnitArray InitialPriceUnits() {
  // Indexed by material type, so element 0 belongs to no type and stays zero.
  TPriceUnitArray units{};
  // Hundredweight is the general case and the lines below overwrite the exceptions, so they must
  // come after this loop. Types 1 to 11, 13, 14, 20 and 21 keep it.
  for (int type = 1; type <= kMaterialTypeCount; ++type) units[type] = puCWT;
  units[12] = puSqFt;                                          // bar grating
  for (int type = 15; type <= 19; ++type) units[type] = puFt;  // tube, HSS, pipe
  units[22] = pu100;                                           // bolts
  units[23] = puEach;                                          // miscellaneous items
  units[24] = puLb;                                            // main members
  return units;
}

int CreateInitialFolderList(const OpenedFolder& root) {
  TFolderList folders(kListSlotCount);
  for (int slot = 1; slot <= kListSlotCount; ++slot) {
    // Slots count from 1 and the vector from 0: slot 9 is element 8.
    TFolder& folder = folders[static_cast<std::size_t>(slot - 1)];
    folder.Index = slot;
    folder.WorkingDirectory = GetFolderDirectory(root.Path(), slot);
  }
  folders[kInventoryFolder - 1].Name = "INVENTORY / PRICES";
  folders[kSamplesFolder - 1].Name = "SAMPLES";
  int code = kFileOpenDone;
  try {
    // A moved folder is rethrown ahead of the general handler, so that it is not reduced to an
    // open code and the layout stops. Other failures become a code, with a file in use told apart
    // from the rest.
    SaveFolderListInto(root, folders);
  } catch (const KvFolderMovedError&) {
    throw;
  } catch (const KvError& e) {
    code = e.ErrorCode() == SharingViolationError() ? kFileOpenInUse : kFileOpenError;
  }
  if (code != kFileOpenDone) ShowFileOpenError("folders.txt", code, true);
  return code;
}

void CreateInitialPriceUnitsFile(const OpenedFolder& root) {
  WritePriceUnitsFileInto(root, InitialPriceUnits());
}

void CreateInitialPieceMarkSchemeFile(const OpenedFolder& root) {
  // The path routine supplies only the file name here; the folder written into is the opened one.
  SaveFileIntoOpenedFolder(root, FileNameOfPath(GetDefaultPieceMarkSchemePath(root.Path())), "N" + LineBreak);
}

void CreateNewDataTree(const OpenedFolder& root, const TNewDataTreeProgress& progress) {
  const auto status = [&progress](const std::string& text) {
    // Both callbacks may be left empty, and calling an empty std::function throws, hence the test
    // before each call.
    if (progress.Status) progress.Status(text);
  };
  status("Creating outermost data folder...");
  // Asked before the first folder is made, so that nothing is created in a folder that no longer
  // stands at its name.
  root.StopUnlessAtItsName();
  root.MakeFolderIfMissing(kDataFoldersName);
  const OpenedFolder dataFolders(root, kDataFoldersName);
  status("Creating initial folder directory file...");
  // The returned code is dropped on purpose of the flow: the failure has been shown already, and
  // the remaining files do not depend on the list.
  CreateInitialFolderList(root);
  status("Creating initial estimating values file...");
  CreateInitialPriceUnitsFile(root);
  status("Building data folders...");
  if (progress.DataFolders) progress.DataFolders(0);
  for (int folder = 1; folder <= kInitialDataFolderCount; ++folder) {
    CreateFolderDirectoryIn(dataFolders, folder);
    // Multiplied before dividing, as integer division would otherwise give 0 until the last
    // folder. Folder 1 gives 1, folder 26 gives 50 and folder 52 gives 100.
    if (progress.DataFolders) progress.DataFolders(folder * 100 / kInitialDataFolderCount);
  }
  CreateInitialPieceMarkSchemeFile(root);
}

void LayOutNewSystemFolder(const std::string& folder, const TSystemVersion& version) {
  ForceDirectoriesWithRetries(folder);
  // The grant comes first as well, so that the files written below inherit
  // the group's rights on file systems that pass them on.
  GrantAccessToObject(folder);
  {
    const OpenedFolder opened(folder);
    // The error number separates the two cases for the caller: ENOENT when the open failed because
    // of a move, EIO otherwise.
    if (!opened.Opened())
      throw KvInOutError("Could not open " + folder + ": it is missing, or is a link, which is not followed.",
                         opened.OpenFailedForMove() ? ENOENT : EIO);
    CreateNewDataTree(opened);
  }
  CreateFolderWhenMissing(folder + "/OruUsers");
  // Three lines in this order: the data version number, the version text, the release text.
  SaveFileAtomically(folder + "/" + kVersionFileName, std::to_string(version.Version) + LineBreak +
                                                          version.VersionText + LineBreak +
                                                          version.ReleaseText + LineBreak);
  // The second grant walks the finished tree and so also covers what did not inherit the rights.
  // Unlike the first, its failure is raised.
  if (!GrantAccessToFileOrFolderTree(folder))
    throw KvInOutError("The users' group could not be given access to " + folder + ".");
}

TSystemVersion ThisBuildsSystemVersion() { return {kCurrentSystemVersion, "17.2a", "Development build"}; }

}  // namespace kv
