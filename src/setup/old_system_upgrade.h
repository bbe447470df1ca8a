#pragma once
// The upgrade of an installed system of data version 80 (release 8.0) to
// 171 when setup installs the current version over it. The whole data tree
// is converted where it lies:
// - up to 14.1 the old one-letter data folders (SortDat<c>) move into the
//   numbered tree, the old folders kept under Backups/Data_Old_Version_<v>,
//   and the old 40-byte folder list becomes the 9999-slot folders.txt;
// - then every folder goes through the same conversion a restore of an old
//   folder backup uses, which works on a staging copy and swaps it in, so a
//   crash leaves each folder old or converted, and a job that cannot be
//   converted is set aside beside its folder with a note, never deleted
//   (folder_upgrade_swap.h);
// - the system-wide nesting values and default grades, and the price units
//   of the 22-type numbering, are converted; the old users' settings are
//   moved aside; the primary archive is extracted last.
// A run broken off at any point leaves the old version in the system's
// Ver.Txt, so setup upgrades again; that run converts only what is still
// old: a folder moved already is not moved again, a folder in the current
// layout is not converted again (folder_upgrade.h), the folder list, the
// defaults and the price units in their current layouts (each longer than
// any old one) stay as they are, and settings moved aside are not moved
// again.
// Failures: a folder that cannot be converted is reported and the others
// go on; errors of the file layer after its retries end the installation.
#include <string>

#include "setup/system_files_installation.h"

namespace kv {

// root + "/SortDat" + the file character of folder n.
std::string OldSortDataFileName(const std::string& root, int folderNumber);

// Each step works in the system folder as setup opened it, and in the
// folders opened beneath it, never by a path made from its name: once one of
// them no longer stands at its name (another member moved it away and put a
// link or a folder of theirs there), the step raises KvFolderMovedError and
// writes nothing more.
void BackUpOldDataFolder(const TInstallationContext& context, int dataVersion, const OpenedFolder& system);
void UpgradeFolderListFile(const TInstallationContext& context, int dataVersion, const OpenedFolder& system);
// Estimate.Def of the 22-type numbering (22 bytes) as 24 price units.
void UpgradePriceUnitsFile(const OpenedFolder& system);
// The same for the system folder at root, opened here.
void UpgradePriceUnitsFile(const std::string& root);

void UpgradeOldSystemData(const TInstallationContext& context, int dataVersion, const std::string& source,
                          const OpenedFolder& system);
// The same for the system folder at root, opened here.
void UpgradeOldSystemData(const TInstallationContext& context, int dataVersion, const std::string& source,
                          const std::string& root);

}  // namespace kv
