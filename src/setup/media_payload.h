#pragma once
// What the installation media carry besides the programs, made by the
// program's own writers so that a new installation meets files exactly as
// the system writes them: the shop defaults of length and plate nesting
// (the templates Length.Tmp and Plate.Tmp), the piece-mark scheme template,
// the sample jobs of folder 9 "INVENTORY / PRICES" (an in-house stock list
// and a master price list) and folder 19 "SAMPLES", and an example file for
// the import.
//
// Sample lines are written as a user types them into a feet-and-inches job
// and go through the entry checks; a line the checks refuse raises KvError,
// so a broken sample never reaches the media.
#include <map>
#include <string>
#include <vector>

#include "nesting/length_nesting_values.h"
#include "nesting/plate_nesting_values.h"
#include "processing/material_entry_validation.h"
#include "store/material_item.h"

namespace kv {

inline constexpr int kInventoryFolderNumber = 9;
inline constexpr int kSamplesFolderNumber = 19;

// The checked line for the typed texts of a feet-and-inches job.
TMaterialItem SampleLine(TMaterialEntryTexts texts);

// Enters the job in the folder's job list at slot and writes its files.
void WriteSampleJob(const std::string& dataRoot, int folder, int slot, const std::string& name,
                    TMaterialList lines);

// Folders 9 and 19 of dataRoot (which has its data folders) get their jobs.
void WriteInventoryFolderJobs(const std::string& dataRoot);
void WriteSamplesFolderJobs(const std::string& dataRoot);

TLengthNestingValues ShopDefaultLengthNestingValues();
TPlateNestingValues ShopDefaultPlateNestingValues();

// The programs of the media, by the names they are installed under.
struct TMediaPrograms {
  std::string Launcher;     // Oru.Exe
  std::string Uninstaller;  // Remove.Exe
  std::string Remover;      // Dravik.Exe
  std::string Main32;       // Oru32.Exe
  std::string Main64;       // Oru64.Exe
  std::string Setup;        // Quillet, at the media's root
};

// The user's guide as the Document archive carries it: the HTML, the PDF
// made from it, and the pictures the HTML shows (file name, bytes), which
// lie beside it.
struct TUserGuideFiles {
  std::string Html;
  std::string Pdf;
  std::map<std::string, std::string> Pictures;
};

// The release date of Ver.Txt's third line, as the title screen shows it
// after "Released ": "December 14, 2026" for the date 2026-12-14 (year,
// month and day as digits). Throws KvError for anything else.
std::string ReleaseDateText(const std::string& isoDate);

// Writes the media folder (created when missing, emptied of older
// archives): One, Two, Document, Sample-I and Sample-S archives, Ver.Txt and
// the setup program. iconSvg is the system's icon, which goes into Document
// with the guide. releaseDate (YYYY-MM-DD) is the build's date, the commit
// date of its sources so that the same sources give the same media.
void WriteInstallationMedia(const TMediaPrograms& programs, const TUserGuideFiles& guide,
                            const std::string& iconSvg, const std::string& releaseDate,
                            const std::string& mediaFolder);

}  // namespace kv
