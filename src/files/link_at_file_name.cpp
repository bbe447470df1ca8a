/*
 * Words and raises the refusal of a link standing at a file's name; the status read from the link
 * itself supplies the owner the text tells.
 */
#include "files/link_at_file_name.h"

#include <cerrno>

#include "platform/file_system_facts.h"
#include "platform/posix_environment.h"
#include "shared/kv_error.h"

namespace kv {

std::string LinkAtFileNameText(const std::string& path, const posix::FileStatus& link) {
  std::string text = path + " is a link, which is not followed.";
  const std::size_t slash = path.rfind('/');
  // The folder holding the link is asked: "/jobs/a.txt" asks about "/jobs", a bare "a.txt" about
  // the current folder.
  if (PathShowsTrueOwners(slash == std::string::npos ? std::string(".") : path.substr(0, slash))) {
    // An owner id without a user name is told by its number.
    const std::string name = posix::UserNameOfId(link.owner);
    text +=
        "  It belongs to " + (name.empty() ? "the user numbered " + std::to_string(link.owner) : name) + ".";
  }
  return text;
}

void RaiseLinkAtFileName(const std::string& path) {
  posix::FileStatus status;
  if (posix::Status(path, false, status).Ok() && status.type == posix::FileType::Link)
    throw KvInOutError(LinkAtFileNameText(path, status), ELOOP);
  throw KvInOutError(posix::ErrorText(ELOOP), ELOOP);
}

}  // namespace kv
