#pragma once
// The system folder a new installation leaves: the data tree (folders.txt,
// Estimate.Def, MkScheme.Def and the data folders 1 to 52 with empty job
// lists), the folder of the users' settings, and the version file. A new
// installation's data tree is built by CreateNewDataTree (the setup program
// calls it with its gauges, and scripts/run installs its system through the
// setup program), the media builder writes the sample jobs into such a
// tree, and the tests lay out their data trees with it: all of them meet
// the same files.
//
// folders.txt names folder 9 "INVENTORY / PRICES" and folder 19 "SAMPLES"
// and leaves every other slot free; Estimate.Def holds one price unit byte
// per material type 1..24; MkScheme.Def holds "N" (the normal piece-mark
// scheme). The program files (the launcher and the rest of the archives)
// are not laid out here: they come from the installation archives.
//
// Failures are those of the file layer (KvError after its retries), after
// the messages of the routines that write the lists; a folder list that
// cannot be written is reported and the layout goes on, as the installation
// does.
#include <functional>
#include <string>

#include "files/opened_folder.h"
#include "files/system_folder.h"
#include "store/price_units.h"

namespace kv {

// The price unit of each material type in a new installation.
TPriceUnitArray InitialPriceUnits();

// The files of a new installation's data root, written into the system
// folder as opened (root), through its descriptor: a member who renames it
// away and puts a link at its name turns no write outward, and the write
// raises KvFolderMovedError instead.
// folders.txt. Returns the open code (0 when written) after reporting a
// failure with a beep.
int CreateInitialFolderList(const OpenedFolder& root);
// Replaces Estimate.Def with the initial price units.
void CreateInitialPriceUnitsFile(const OpenedFolder& root);
// MkScheme.Def: the normal scheme.
void CreateInitialPieceMarkSchemeFile(const OpenedFolder& root);

// What the installation shows while the data tree is built: a status line
// before each step and the share of data folders made so far (0 before the
// first, then up to 100).
struct TNewDataTreeProgress {
  std::function<void(const std::string& text)> Status;
  std::function<void(int percent)> DataFolders;
};

// The data folder Data, folders.txt, Estimate.Def, the data folders 1 to 52
// with empty job lists, and MkScheme.Def, in the system folder as opened:
// every folder is made and opened beneath it with no link followed, and
// before each write the folder written into is asked whether it still
// stands at its name (KvFolderMovedError when not).
void CreateNewDataTree(const OpenedFolder& root, const TNewDataTreeProgress& progress = {});

// A whole new system folder at folder (created when missing): the data tree,
// OruUsers and Ver.Txt with version; the group of the folder gets read and
// write access to all of it, passed on to what is created later.
void LayOutNewSystemFolder(const std::string& folder, const TSystemVersion& version);

// The version file this build writes into a system folder it lays out
// itself, and the media carry. The version text is the release (data
// version 172 is release 17.2) and one build letter, with no blank: the
// title screen shows it whole, the restore's refusal drops its last
// character to name the release, and the whole-system backup's archive name
// takes it without its point ("Oru172aBackup...").
TSystemVersion ThisBuildsSystemVersion();

}  // namespace kv
