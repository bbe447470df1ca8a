#pragma once
// The folder a new system is built in beside its final name (FOLDER.partial)
// by the installation without windows (unattended_installation.h). The run
// builds only in a folder it has just made by its own mkdir, then opened and
// checked through that descriptor (a folder of this user's with nothing in
// it): a folder of that name that was there before, whoever made it and
// whatever mark it carries, is refused, naming its owner where it is not
// this user's, and never built in nor emptied. From then on the run reaches
// the folder only through the descriptor, so that a member of the shop's
// group who renames it away and puts a link or a folder of theirs at its
// name leads neither the build nor the clean-up anywhere else; the clean-up
// and the rename into place stop, and say so, once the folder left its name.
// While it works there the run holds a mark in it (a lock file), so that a
// second run told of the folder says that another installation is running.
#include <memory>
#include <string>

#include "files/file_variable.h"
#include "files/opened_folder.h"

namespace kv {

// The mark of a run at work in a folder it installs into.
inline constexpr char kNewSystemMarkName[] = "Quillet-New-System.Lck";

// Lets go of the folder's mark held in mark, through the folder open at
// folderFd. A mark its release could not remove goes to the log (standard
// error): it keeps the other runs out only until its lease has run out.
void ReleaseNewSystemMarkToLog(int folderFd, FileVariable& mark);

// What a run tells when another run holds the folder's mark.
std::string AnotherRunInstallsText(const std::string& folder);

// What a run tells of a folder it worked in that another user moved away or
// replaced at its name (now: where the folder lies now): before its clean-up
// began, setup removed nothing; while it ran (whileRemoving), setup went on
// only within the folder as it opened it.
std::string FolderLeftItsNameText(const std::string& path, const std::string& now, bool whileRemoving);

// What a run tells of the folder path it had just made that was no longer
// as just made when it opened it: another user put something else at its
// name, and nothing was built there.
std::string JustMadeFolderReplacedText(const std::string& path);

class NewSystemStaging {
 public:
  explicit NewSystemStaging(const std::string& folder);
  ~NewSystemStaging();
  NewSystemStaging(const NewSystemStaging&) = delete;
  NewSystemStaging& operator=(const NewSystemStaging&) = delete;

  const std::string& Path() const { return path_; }
  // The folder as made and opened (after Take).
  const OpenedFolder& Folder() const { return *opened_; }

  // Makes the folder, opens and checks what was made and marks it; raises,
  // naming the folder, when its name is taken already, or when what stands
  // there after the mkdir is not the folder made.
  void Take();

  // The system is whole: the mark goes and the folder takes the final name,
  // once it is shown to stand at its own still; raises (KvFolderMovedError)
  // when it left it, or when the name it took holds anything else after.
  void Finish();

  // Removes what this run made, through the folder as opened, while it
  // stands at its name; a folder that left it is left as it is, and told
  // with where it lies now. A folder the run did not make is never touched.
  void RemoveAfterFailure();

 private:
  std::string InTheWayText() const;
  std::string MovedText() const;

  std::string folder_;
  std::string path_;
  std::unique_ptr<OpenedFolder> opened_;
  FileVariable mark_{FileKind::Untyped};
  // Made by this run and opened and checked as made: the run's to empty.
  bool made_ = false;
};

}  // namespace kv
