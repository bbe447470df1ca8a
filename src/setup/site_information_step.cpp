#include "setup/site_information_step.h"

#include "files/file_folder_ops.h"
#include "shared/kv_error.h"
#include "shared/string_routines.h"
#include "shared/user_messages.h"
#include "store/job_paths.h"
#include "store/site_info.h"

namespace kv {
namespace {

bool NothingTyped(const TOruSystemInfo& info) {
  for (const std::string* field : {&info.CompanyName, &info.CompanyAddress, &info.CompanyCityStateZip,
                                   &info.CompanyPhone, &info.CompanyFax})
    if (!TrimSpaces(*field).empty()) return false;
  return true;
}

}  // namespace

bool WriteSiteInformationOfNewSystem(const std::string& target, const TOruSystemInfo& typed) {
  if (NothingTyped(typed) || FileExists(SiteInformationFileName(target)).Present()) return false;
  try {
    WriteSiteInformation(target, typed);
  } catch (const KvError& e) {
    ShowErrorMessage("The site information could not be saved in " + SiteInformationFileName(target) +
                     ".  Enter it in Kelvatro under File > Site Information.\r\n\r\n" + e.what());
    return false;
  }
  return true;
}

}  // namespace kv
