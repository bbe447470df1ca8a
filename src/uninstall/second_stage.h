#pragma once
// The uninstaller's second stage, Dravik: the check of its one argument, the
// system folder that the first stage hands it, and the texts it shows.
//
// The argument must be an absolute path naming a real folder (not a link)
// that is neither the root of the file system nor the user's home folder,
// with no "." or ".." in it; then the folder must hold a complete system of
// the current version, or what another member's removal left of one
// (SystemFolderMayBeRemoved). Anything else is refused before a single file
// is touched.
#include <string>
#include <vector>

#include "uninstall/system_removal.h"

namespace kv {

// NotAFolderNow: an absolute name where a link or a file stands now, not a
// folder (another user may have moved the system folder away and put it
// there, or put it back since): told as that, naming its owner, never as a
// bad parameter.
enum class TSecondStageArgument { Good, Missing, Bad, NotAFolderNow };

// Checks the first argument (later ones are ignored); folder gets it
// without a trailing "/".
TSecondStageArgument CheckSecondStageArgument(const std::vector<std::string>& arguments, std::string& folder);

// A complete system of the current version (IsValidSystemFolder), or one
// whose data and settings another member's removal took: the launcher and a
// version file of the current version, and no data folder at all.
bool SystemFolderMayBeRemoved(const std::string& folder);

std::string BadParameterMessage(const std::string& argument);
std::string MissingParameterMessage();
// What the removal tells of a folder argument where a link or a file stands
// now (TSecondStageArgument::NotAFolderNow), with the owner of what stands
// there where the place shows true owners and it is another user's.
std::string NotAFolderNowMessage(const std::string& folder);
std::string NoSystemFoundMessage(const std::string& folder);
inline constexpr const char* kSuccessfullyUninstalledMessage = "Kelvatro has been successfully uninstalled.";
// The report of a removal that left something behind, naming each item and
// whose it is.
std::string IncompleteRemovalMessage(const std::vector<TItemLeft>& notRemoved);
// The report of a removal that stopped because the system folder was moved
// away or replaced meanwhile: which folder, where it lies now, and what was
// left in it.
std::string FolderMovedAwayMessage(const std::string& folder, const TRemovalReport& report);
// The refusal where the installer cannot be known: why, and what to do.
std::string InstallerNotKnownMessage(const std::string& folder);
// Its why and what to do alone, after "Nothing ... from <folder>: ".
std::string InstallerNotKnownExplanation();
// After a member's removal: the programs stay, whose they are, and how that
// user finishes the removal (the system folder named so that the installer
// finds it from another computer where it lies on a share); no final stop.
// Where the record names the remover, who holds no key of it on this
// computer (a copy or a moved system, whose original's removal took the key
// or which keeps it, or an installation on another computer), it says so,
// and that an installation over the folder once more makes the remover its
// installer here.
std::string ProgramsStayText(const std::string& folder, const std::string& installer);
// The outcome's text: the success or the incomplete removal, after a
// member's removal who finishes it and how, or the refusal above.
std::string RemovalOutcomeMessage(const std::string& folder, const TRemovalReport& report);

}  // namespace kv
