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
#include <string>
#include <vector>

#include "maintenance/folder_upgrade.h"
#include "store/jobs_set_aside_record.h"

namespace kv {

class JobsSetAsideRecord {
 public:
  // convertedMark: the mark written into the folder being converted, which
  // is to take the folder's place.
  JobsSetAsideRecord(std::string dataRoot, int folderNumber, std::string convertedMark);

  // Records a free place beside the folder, then copies the job's files from
  // before the upgrade there with their note; returns the place. The job's
  // reason then names its files where they are kept, not in the staging copy
  // the conversion read. Raises the file layer's failure (what was begun
  // stays recorded).
  std::string KeepJobAside(int dataVersion, const std::string& folderName, UnconvertedJob& job);

 private:
  void Save() const;

  std::string dataRoot_;
  int folderNumber_;
  std::string convertedMark_;
  std::vector<std::string> places_;  // names inside UnconvertedJobsFolder
};

// The note kept with a job set aside, Job.Txt in its place: the job's name,
// the folder's name and file name, the data version and the reason. The
// place lies below dataRoot's folder of folders, and is reached from it as
// opened, no link followed on the way (store/data_tree.h,
// OpenedFolderBelowData); a stop raises KvFolderMovedError.
void WriteJobSetAsideNote(const std::string& dataRoot, const std::string& place, int dataVersion,
                          const std::string& folderName, int folderNumber, const UnconvertedJob& job);

// Moves a job kept aside (job.KeptIn) to place, where it stays: its reason
// and note then name its files there. Both lie below dataRoot's folder of
// folders, and the move never follows a link another member put at a name
// on the way (store/folder_swap.h, MoveFolderWithinDataTree).
void MoveJobSetAside(const std::string& dataRoot, UnconvertedJob& job, const std::string& place,
                     int dataVersion, const std::string& folderName, int folderNumber);

}  // namespace kv
