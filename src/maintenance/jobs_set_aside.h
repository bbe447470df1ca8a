#pragma once
// The jobs a folder upgrade could not convert, kept as they were beside the
// folder: Data_0007.Unconverted/Job_0012 holds the job's files from before
// the upgrade and a Job.Txt that names the job, the folder, the data version
// and the reason.
//
// Safe against a crash at any moment: before anything of a job is copied,
// its place is written to a list in the upgrade's staging root
// (FolderUpgradeSetAsideRecordPath), together with the mark the upgrade
// wrote into the converted copy (store/folder_swap_record.h). While that copy has not become the folder,
// the old folder still holds the jobs, and whatever the upgrade set aside,
// whole or partly copied, is removed by RemoveJobsSetAsideByUnfinishedUpgrade
// (store/jobs_set_aside_record.h, which also holds the record's layout).
// Once the copy is the folder the jobs live only in their kept files, which
// then stay.
//
// Every member of the shop may write the data tree's folder of folders and
// the folder of kept jobs, and so rename either (or the system folder above
// them) away while a run keeps or moves a job, and put a link at its name.
// So all of it is done through the folders as the run opened them, no link
// followed at any part, and before each step the run stops once a name no
// longer leads to what it opened (KvFolderMovedError, naming the folder):
// nothing is made, copied, moved or deleted where the link leads.
#include <memory>
#include <string>
#include <vector>

#include "files/opened_folder.h"
#include "maintenance/folder_upgrade.h"
#include "store/jobs_set_aside_record.h"

namespace kv {

class JobsSetAsideRecord {
 public:
  // folders: the data tree's folder of folders as the upgrade opened it;
  // folder: the folder being upgraded, opened beneath it; stagingRoot: the
  // upgrade's staging root that the run made in it, which keeps the record.
  // convertedMark: the mark written into the folder being converted, which
  // is to take the folder's place. Each folder must outlive the record.
  JobsSetAsideRecord(const OpenedFolder& folders, const OpenedFolder& folder, const OpenedFolder& stagingRoot,
                     int folderNumber, std::string convertedMark);

  // Records a free place in the folder of kept jobs beside the folder, then
  // makes it (never at a name that stands) and copies the job's files from
  // before the upgrade there, read from the folder as opened, with their
  // note; returns the place. The job's reason then names its files where
  // they are kept, not in the staging copy the conversion read. Raises
  // KvFolderMovedError once a folder no longer stands at its name, and the
  // file layer's failure otherwise (what was begun stays recorded).
  std::string KeepJobAside(int dataVersion, const std::string& folderName, UnconvertedJob& job);

  // What a stop leaves of the jobs kept so far, for the user (empty when
  // nothing was made): where their copies lie now.
  std::string LeftText() const;

 private:
  void Save() const;

  const OpenedFolder& folders_;
  const OpenedFolder& folder_;
  const OpenedFolder& stagingRoot_;
  int folderNumber_;
  std::string convertedMark_;
  std::vector<std::string> places_;     // names inside UnconvertedJobsFolder
  std::unique_ptr<OpenedFolder> kept_;  // UnconvertedJobsFolder, once opened
};

// Once the converted copy is the folder: deletes the record from the
// upgrade's staging root as the run opened it (nothing when there is none).
// Stops before the delete, deleting nothing, once the staging root or a
// folder above it no longer stands at its name (KvFolderMovedError, naming
// it); raises the file layer's failure otherwise.
void DeleteJobsSetAsideRecord(const OpenedFolder& stagingRoot, int folderNumber);

// The note kept with a job set aside, Job.Txt in its place: the job's name,
// the folder's name and file name, the data version and the reason. The
// place lies below dataRoot's folder of folders, and is reached from it as
// opened, no link followed on the way (store/data_tree.h,
// OpenedFolderBelowData); a stop raises KvFolderMovedError.
void WriteJobSetAsideNote(const std::string& dataRoot, const std::string& place, int dataVersion,
                          const std::string& folderName, int folderNumber, const UnconvertedJob& job);

// Moves the jobs of report that a restore's conversion set aside in its
// staging root (stagingRoot, as the restore made and opened it: they lie in
// its Data/Data_0007.Unconverted) to the folder of kept jobs beside the
// folder, made in folders (the data tree's folder of folders as the restore
// opened it) when missing, each under a free name, where they stay: each
// reason and note then names its files there, and the report's last
// messages, those about the jobs set aside, are made again naming it. The
// jobs leave the staging root as opened, whatever stands at its name (nobody
// else may write in it); the folder of kept jobs is opened beneath folders,
// never through a link, and before each move the run stops once it no
// longer stands at its name (KvFolderMovedError, naming it). A job moved
// stays moved, and its message is made again; the others stay in the
// staging root.
void MoveJobsSetAsideBesideFolder(const OpenedFolder& folders, const OpenedFolder& stagingRoot,
                                  int folderNumber, const std::string& folderName,
                                  FolderUpgradeReport& report);

}  // namespace kv
