#pragma once
// The site information: the shop's name, address and numbers, shown on the
// title screen and printed in report headings, shipping tickets and labels.
// It is kept in SiteInfo.Txt at the data root (SiteInformationFileName), a
// Windows-1252 text of CRLF-ended lines, one key=value line per field:
//   CompanyName=...
//   CompanyAddress=...
//   CompanyCityStateZip=...
//   CompanyPhone=...
//   CompanyFax=...
// Readers take CRLF or LF, ignore unknown keys and keep the first line of a
// key; a missing key is an empty field.
#include <string>
#include <string_view>

#include "store/store_types.h"

namespace kv {

// The file's text for the information. Line breaks inside a field become
// blanks: a field is one line.
std::string SiteInformationText(const TOruSystemInfo& info);
TOruSystemInfo ParseSiteInformationText(std::string_view text);

// Reads the data root's file through the data root as opened; false (and
// every field empty) when it does not exist or cannot be read, and when a
// link or anything but a plain file stands at its name, which is not
// followed.
bool ReadSiteInformation(const std::string& dataRoot, TOruSystemInfo& info);
// Replaces the file whole and crash-safe, through the data root as opened;
// raises the file layer's failure, and KvFolderMovedError, naming the data
// root, when it cannot be opened for a link or nothing at its name or no
// longer stands there before a step of the save (nothing is written then).
void WriteSiteInformation(const std::string& dataRoot, const TOruSystemInfo& info);

}  // namespace kv
