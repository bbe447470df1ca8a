#include "setup/site_information_step.h"

#include <cerrno>

#include "files/file_polling.h"
#include "files/link_at_file_name.h"
#include "files/opened_folder.h"
#include "shared/file_name_of_path.h"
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
  if (NothingTyped(typed)) return false;
  try {
    // Looked at in the system folder as opened, which every member may
    // write: a link a member put at the name is told, never taken for the
    // shop's own file.
    const OpenedFolder system(target);
    system.StopUnlessAtItsName();
    const std::string shown = SiteInformationFileName(target);
    const NameLook look = LookUpNameAt(system.Descriptor(), FileNameOfPath(shown), shown);
    if (look.Status().type == posix::FileType::Link)
      throw KvInOutError(LinkAtFileNameText(shown, look.Status()), ELOOP);
    if (look.Present() && !look.IsFolder()) return false;
    WriteSiteInformation(target, typed);
  } catch (const KvError& e) {
    ShowErrorMessage("The site information could not be saved in " + SiteInformationFileName(target) +
                     ".  Enter it in Kelvatro under File > Site Information.\r\n\r\n" + e.what());
    return false;
  }
  return true;
}

}  // namespace kv
