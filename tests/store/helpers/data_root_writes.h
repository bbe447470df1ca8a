#pragma once
// The writes of the data root's files and of the lists that the tests of
// abandoned temporary files cut short, shared by those tests and by
// kv_storeop: each writes its file in an old version or a new one.
#include <functional>
#include <string>
#include <vector>

#include "files/file_variable.h"
#include "files/share_locks.h"
#include "shared/kv_error.h"
#include "store/default_grades.h"
#include "store/job_lists.h"
#include "store/piece_mark_scheme.h"
#include "store/site_info.h"

namespace kv::test {

// The folder and job of the lists and the per-job file written.
constexpr int kWrittenFolder = 7;
constexpr int kWrittenJob = 1;

struct DataRootWrite {
  const char* name;
  std::function<void(const std::string& root, bool newVersion)> write;
};

inline std::vector<DataRootWrite> DataRootWrites() {
  return {
      {"site-info",
       [](const std::string& root, bool newVersion) {
         TOruSystemInfo info;
         info.CompanyName = newVersion ? "Harbor Steel Works" : "Old Mill Fabricators";
         WriteSiteInformation(root, info);
       }},
      {"grades",
       [](const std::string& root, bool newVersion) {
         TDefaultGradePrefixList prefixes{};
         TDefaultGradeList grades{};
         TDefaultGradeSuffixList suffixes{};
         SetBuiltInDefaultGrades(prefixes, grades, suffixes);
         grades[1] = newVersion ? 50 : 36;
         WriteDefaultGrades(root, 0, 0, true, prefixes, grades, suffixes);
       }},
      {"scheme",
       [](const std::string& root, bool newVersion) {
         WritePieceMarkScheme(root, kWrittenFolder, kWrittenJob, newVersion, true);
       }},
      {"folders",
       [](const std::string& root, bool newVersion) {
         FileVariable held(FileKind::Untyped);
         TFolderList folders;
         int used = 0, free = 0;
         if (ReadFolderList(held, root, folders, used, free, true) != kFileOpenDone)
           throw KvError("folders.txt cannot be read");
         folders[kWrittenFolder - 1].Name = newVersion ? "Annex" : "Shop";
         WriteFolderList(held, folders, root, true, true);
       }},
      {"jobs",
       [](const std::string& root, bool newVersion) {
         FileVariable held(FileKind::Untyped);
         TJobList jobs;
         int used = 0, free = 0;
         if (ReadJobDirectory(held, root, kWrittenFolder, jobs, used, free, true) != kFileOpenDone)
           throw KvError("Directry cannot be read");
         jobs[kWrittenJob - 1].Name = newVersion ? "Bridge" : "Canopy";
         WriteJobDirectory(held, jobs, root, kWrittenFolder, true, true);
       }},
  };
}

}  // namespace kv::test
