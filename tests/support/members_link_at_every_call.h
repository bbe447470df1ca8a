#pragma once
// Another member of the shop's group, just before any one system call of a
// run in a folder every member may write, renames a folder on the run's way
// (the system folder, the data tree's folder of folders, the folder) away
// and puts at its name a link to the same name in a tree of theirs, laid out
// as the run expects. The run's calls of each kind are counted in a run
// undisturbed, then the run is made again, cut before each of them in turn.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/posix_io.h"
#include "shared/kv_error.h"
#include "support/fake_sleeper.h"
#include "support/temp_folder.h"

namespace kv::test {

// Every name below folder with its bytes ("/" for a folder; a link is not
// followed, and shows where it leads).
inline std::map<std::string, std::string> EveryNameBelow(const std::string& folder) {
  namespace fs = std::filesystem;
  std::map<std::string, std::string> tree;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const std::string name = fs::relative(entry.path(), folder).string();
    if (entry.is_symlink())
      tree[name] = "-> " + fs::read_symlink(entry.path()).string();
    else
      tree[name] = entry.is_directory() ? "/" : ReadFileBytes(entry.path().string());
  }
  return tree;
}

// Moves the name (below root) away, when anything stands there, and puts a
// link to the same name below theirs at it.
inline void PutMembersLink(const std::string& root, const std::string& below, const std::string& theirs) {
  namespace fs = std::filesystem;
  const std::string name = below.empty() ? root : root + "/" + below;
  std::error_code ignored;
  if (fs::exists(fs::symlink_status(name))) fs::rename(name, name + " moved", ignored);
  fs::create_directory_symlink(below.empty() ? theirs : theirs + "/" + below, name);
}

struct MembersLinkSweep {
  // Lays the run's tree at root, and the member's the same at theirs.
  std::function<void(const std::string& root, const std::string& theirs)> lay;
  // The name, below root ("" for root itself), that the member swaps.
  std::string linkAt;
  // The run; a KvError it raises is its message.
  std::function<void(const std::string& root)> run;
  // What the run undisturbed leaves, and says.
  std::function<void(const std::string& root, const std::string& message)> undisturbed;
  // What the run leaves once the member acted: theirs must keep every byte,
  // and place (which holds root, wherever it went) what the caller checks.
  std::function<void(const std::string& place, const std::string& message)> check = {};
  // Called as the member puts the link, for a check that depends on where
  // in the run that came.
  std::function<void()> linking = {};
};

// A sweep's lay that lays its trees once, at its first call, and copies
// them at each call after: a sweep makes its run again some hundreds of
// times, and laying lists of every slot, or saving a job, before each run
// took a good part of its time. Only for a lay whose trees name no place
// (no file or link holds root or theirs), so that a copy is the tree laid
// there.
inline std::function<void(const std::string& root, const std::string& theirs)> LaidOnceAndCopied(
    std::function<void(const std::string& root, const std::string& theirs)> lay) {
  namespace fs = std::filesystem;
  struct Laid {
    TempFolder folder;
    bool done = false;
  };
  return [lay = std::move(lay), laid = std::make_shared<Laid>()](const std::string& root,
                                                                 const std::string& theirs) {
    const std::string ours = laid->folder / "ours";
    const std::string others = laid->folder / "theirs";
    if (!laid->done) {
      fs::create_directories(ours);
      fs::create_directories(others);
      lay(ours, others);
      laid->done = true;
    }
    for (const auto& [from, to] : {std::pair{ours, root}, std::pair{others, theirs}}) {
      fs::create_directories(to);
      fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    }
  };
}

inline void AtEveryCallPutAMembersLink(const MembersLinkSweep& sweep) {
  namespace fs = std::filesystem;
  const std::vector<posix::Call> moments = {
      posix::Call::Open,          posix::Call::Status,          posix::Call::Rename,
      posix::Call::Unlink,        posix::Call::RemoveDirectory, posix::Call::ListDirectory,
      posix::Call::MakeDirectory, posix::Call::RenameWithFlags};
  std::map<posix::Call, int> counts;
  for (const posix::Call call : moments) {
    for (int before = -1; before < (before < 0 ? 0 : counts[call]); ++before) {
      SCOPED_TRACE("call kind " + std::to_string(static_cast<int>(call)) + ", before " +
                   std::to_string(before));
      TempFolder place;
      TempFolder outside;
      FakeSleeper sleeper;
      const std::string root = place.Path() + "/Shop";
      const std::string theirs = outside.Path() + "/Shop";
      fs::create_directories(root);
      fs::create_directories(theirs);
      sweep.lay(root, theirs);
      const auto theirsBefore = EveryNameBelow(outside.Path());
      bool linked = false;
      std::string message;
      {
        posix::FaultInjector faults;
        if (before >= 0)
          faults.Before(
              call,
              [&] {
                if (linked) return;
                linked = true;
                if (sweep.linking) sweep.linking();
                PutMembersLink(root, sweep.linkAt, theirs);
              },
              before);
        try {
          sweep.run(root);
        } catch (const KvError& e) {
          message = e.what();
        }
        if (before < 0) {
          sweep.undisturbed(root, message);
          for (const posix::Call counted : moments) counts[counted] = faults.Calls(counted);
          continue;
        }
      }
      if (!linked) continue;
      EXPECT_EQ(EveryNameBelow(outside.Path()), theirsBefore) << message;
      if (sweep.check) sweep.check(place.Path(), message);
    }
  }
  EXPECT_GT(counts[posix::Call::Open], 0);
}

// Another member of the group, before a run, puts a link at the name of a
// file the run opens or looks at in a folder every member may write: the
// file moved away, the link leading to a file of theirs of the same name
// (one they keep private, or a device). The names are those the run reaches
// undisturbed: the last part of every path or name its opens and looks ask
// for, that names a file laid in the folder, and any the sweep adds (a work
// file the run makes).
struct MembersFileLinkSweep {
  // Lays the run's tree at root, and the member's the same at theirs.
  std::function<void(const std::string& root, const std::string& theirs)> lay;
  // The folder, below root ("" for root itself), whose files are linked.
  std::string folder;
  // Names linked besides those laid that the run reaches.
  std::vector<std::string> alsoAt = {};
  // Where, below theirs' folder, the link at a name leads ("" for the same
  // name); "/dev/zero" leads there.
  std::function<std::string(const std::string& name)> leadsTo = {};
  // The run; what it read, told as text; a KvError it raises is its message.
  std::function<std::string(const std::string& root)> run;
  // Whether the run may pass with the link at name (a run that removes it,
  // or replaces it by a file of its own); a run that does not must refuse,
  // naming the link.
  std::function<bool(const std::string& name)> mayPass = [](const std::string&) { return false; };
  // What the run does with a link at name, and what it says; after the
  // checks above.
  std::function<void(const std::string& root, const std::string& name, const std::string& read,
                     const std::string& message)>
      check = {};
};

inline std::string LastPartOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

inline std::string FolderBelow(const std::string& root, const std::string& below) {
  return below.empty() ? root : root + "/" + below;
}

inline void AtEachFileNamePutAMembersLink(const MembersFileLinkSweep& sweep) {
  namespace fs = std::filesystem;
  std::vector<std::string> names;
  std::string readUndisturbed;
  {
    TempFolder place;
    TempFolder outside;
    FakeSleeper sleeper;
    const std::string root = place.Path() + "/Shop";
    const std::string theirs = outside.Path() + "/Shop";
    fs::create_directories(root);
    fs::create_directories(theirs);
    sweep.lay(root, theirs);
    const std::string folder = FolderBelow(root, sweep.folder);
    std::map<std::string, bool> laid;
    for (const auto& entry : fs::directory_iterator(folder))
      if (entry.is_regular_file() && !entry.is_symlink()) laid[entry.path().filename().string()] = true;
    std::vector<std::string> reached;
    {
      posix::FaultInjector faults;
      for (const posix::Call call : {posix::Call::Open, posix::Call::Status})
        faults.Watch(call, [&](const std::string& path) { reached.push_back(LastPartOf(path)); });
      try {
        readUndisturbed = sweep.run(root);
      } catch (const KvError& e) {
        ADD_FAILURE() << "undisturbed: " << e.what();
      }
    }
    std::map<std::string, bool> seen;
    for (const std::string& name : reached) {
      if (seen[name]) continue;
      seen[name] = true;
      if (laid.count(name) != 0) names.push_back(name);
    }
    for (const std::string& name : sweep.alsoAt)
      if (!seen[name]) names.push_back(name);
  }
  EXPECT_FALSE(names.empty());
  for (const std::string& name : names) {
    SCOPED_TRACE("a member's link at " + FolderBelow(sweep.folder, name));
    TempFolder place;
    TempFolder outside;
    FakeSleeper sleeper;
    const std::string root = place.Path() + "/Shop";
    const std::string theirs = outside.Path() + "/Shop";
    fs::create_directories(root);
    fs::create_directories(theirs);
    sweep.lay(root, theirs);
    const std::string at = FolderBelow(root, sweep.folder) + "/" + name;
    std::string target = sweep.leadsTo ? sweep.leadsTo(name) : std::string();
    if (target.empty()) target = name;
    if (target.front() != '/') {
      target = FolderBelow(theirs, sweep.folder) + "/" + target;
      if (!fs::exists(target)) WriteFileBytes(target, "their private bytes");
    }
    const auto theirsBefore = EveryNameBelow(outside.Path());
    std::error_code ignored;
    if (fs::exists(fs::symlink_status(at))) fs::rename(at, at + " moved", ignored);
    fs::create_symlink(target, at);
    std::string read;
    std::string message;
    try {
      read = sweep.run(root);
    } catch (const KvError& e) {
      message = e.what();
    }
    EXPECT_EQ(EveryNameBelow(outside.Path()), theirsBefore) << message;
    if (message.empty()) {
      EXPECT_TRUE(sweep.mayPass(name)) << "passed with the link, read: " << read;
    } else {
      EXPECT_NE(message.find(at + " is a link, which is not followed."), std::string::npos) << message;
    }
    if (sweep.check) sweep.check(root, name, read, message);
  }
}

}  // namespace kv::test
