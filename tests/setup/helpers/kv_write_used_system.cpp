// Builds, with the programs' own writers, the system a shop has after some
// use, for the uninstaller's tests: a new installation from media this build
// writes (with small scripts for the programs), then every file the
// program keeps at the data root (the defaults the editors save, the site
// information, a report saved as text and as PDF, the in-use lock) and a
// folder backup under Backups. The sample jobs come with the media: two in
// folder 9 and two in folder 19.
//   kv_write_used_system FOLDER   (FOLDER must not exist; its parent must)
// Exits 0 when all was written without a single message, else 1 with the
// messages on standard error.
#include <sys/stat.h>

#include <QGuiApplication>
#include <atomic>
#include <iostream>

#include "files/atomic_file_save.h"
#include "files/file_folder_ops.h"
#include "files/system_folder.h"
#include "hold/system_in_use.h"
#include "maintenance/folder_backup.h"
#include "maintenance/new_system_folder.h"
#include "nesting/buy_list_options.h"
#include "nesting/length_nesting_values.h"
#include "nesting/plate_nesting_values.h"
#include "nesting/shearing_thresholds.h"
#include "processing/extended_estimating_values.h"
#include "reports/forms/pdf_renderer.h"
#include "reports/page_metrics.h"
#include "reports/text_file_renderer.h"
#include "setup/media_payload.h"
#include "setup/shortcuts.h"
#include "setup/system_files_installation.h"
#include "setup/undrawn_gauges.h"
#include "shared/ansi_codec.h"
#include "shared/user_messages.h"
#include "start/desktop_entries.h"
#include "start/shared_startup.h"
#include "store/default_grades.h"
#include "store/job_paths.h"
#include "store/piece_mark_scheme.h"
#include "store/site_info.h"
#include "support/counting_messages.h"

namespace {

using kv::test::CountingMessages;

void Install(const std::string& target, const std::string& scratch) {
  const std::string media = target + ".media";
  // Small scripts stand in for the programs.
  const auto program = [&](const std::string& name) {
    kv::SaveFileAtomically(scratch + "/" + name, "#!/bin/sh\n# " + name + "\n");
    return scratch + "/" + name;
  };
  kv::WriteInstallationMedia({program("launcher"), program("remove"), program("dravik"), program("main"),
                              program("main"), program("setup")},
                             {"<html>guide <img src=\"main-window.png\"></html>",
                              "%PDF-1.4 guide",
                              {{"main-window.png", "\x89PNG window"}}},
                             "<svg/>", "2026-12-14", media);
  kv::CreateDirectoryVerified(target);
  kv::UndrawnGauges gauges;
  kv::TInstallationContext context;
  context.Gauges = &gauges;
  kv::InstallSystemFiles(context, 0, media, target);
  kv::DeleteFolderTree(media);
  // The user's entries, as the install dialog makes them by default.
  kv::CreateSystemShortcuts(target, kv::kDefaultShortcutName, true, true);
}

// What the editors write when the user makes a job's values the defaults.
void SaveEveryDefault(const std::string& root) {
  const int folder = kv::kSamplesFolderNumber;
  const int job = 1;
  kv::WriteBuyListIndicators(root, folder, job, kv::AllBuyListOptionsSet(), true);
  kv::SaveShearingThresholds(root, folder, job, kv::ReadShearingThresholds(root, folder, job), true);
  kv::WritePlateNestingValues(root, folder, job, kv::ReadPlateNestingValues(root, folder, job), true);
  kv::TLengthNestingValues lengths = kv::ShopDefaultLengthNestingValues();
  kv::WriteLengthNestingValues(root, folder, job, lengths, true);
  kv::WritePieceMarkScheme(root, folder, job, true, true);
  kv::WriteExtendedEstimatingValues(root, folder, job, kv::DefaultExtendedEstimatingValues(), true);
  kv::TDefaultGradePrefixList prefixes;
  kv::TDefaultGradeList grades;
  kv::TDefaultGradeSuffixList suffixes;
  kv::SetBuiltInDefaultGrades(prefixes, grades, suffixes);
  kv::WriteDefaultGrades(root, folder, job, true, prefixes, grades, suffixes);
  kv::WriteSiteInformation(root, {"ACME STEEL", "1 Mill Road", "Springfield", "555-0100", "555-0101"});
}

// A report sent to a text file and to a PDF under their default names.
void SaveReport(const std::string& root, const std::string& scratch) {
  const std::string printFile = scratch + "/report.prn";
  kv::SaveFileAtomically(printFile, "ACME STEEL     Page 1\r\n\r\nMARK  QTY  W8x31\r\n");
  kv::WriteTextFile(printFile, kv::DefaultReportTextFileName(root), false);
  const std::atomic<bool> aborted{false};
  kv::RenderPrintFileToPdf(printFile, kv::DefaultReportPDFFileName(root), kv::PdfPageSizeForReport(80), 8.0,
                           aborted);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  QGuiApplication app(argc, argv);
  kv::InitializeSharedUtilities();
  CountingMessages messages;
  kv::SetUserMessages(&messages);
  const std::string target = argv[1];
  const std::string scratch = target + ".scratch";
  try {
    kv::CreateDirectoryVerified(scratch);
    Install(target, scratch);
    SaveEveryDefault(target);
    SaveReport(target, scratch);
    kv::DeleteFolderTree(scratch);
    // A run of the program leaves its in-use lock file.
    kv::SystemInUseLock running;
    if (!running.HoldShared(target)) return 1;
    running.Release();
    const std::string backups = kv::DefaultBackupDestination(target, "SAMPLES");
    kv::ForceDirectoriesWithRetries(backups);
    if (kv::BackUpFolderToFile(backups, kv::BackupArchiveName(kv::kCurrentSystemVersion),
                               kv::GetFolderDirectory(target, kv::kSamplesFolderNumber))
            .Result != kv::BackupResult::Done)
      return 1;
  } catch (const std::exception& e) {
    std::cerr << e.what() << '\n';
    return 1;
  }
  kv::SetUserMessages(nullptr);
  return messages.shown == 0 ? 0 : 1;
}
