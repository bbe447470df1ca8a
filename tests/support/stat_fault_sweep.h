#pragma once
// Runs a run with the looks (stat) at the files it decides on failing: the
// first look at each failing once with EIO, every look at each failing, and
// every look of the run pretended. A sound run either ends as its clean run
// did, or raises an error naming a file of the tree and leaves the tree as it
// was, or leaves a journal whose completion gives the clean run's tree; a run
// that cannot look at a file at all fails. A failed look taken for an absent
// file shows as a run that "succeeds" with another tree.
#include <dlfcn.h>
#include <execinfo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "files/atomic_file_save.h"
#include "platform/posix_io.h"
#include "shared/kv_error.h"
#include "support/temp_folder.h"

namespace kv::test {

// Every file under root by its path below root, with its bytes.
using FileTree = std::map<std::string, std::string>;

inline std::string ReadWholeFileQuickly(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::string bytes(static_cast<std::size_t>(in.tellg()), '\0');
  in.seekg(0);
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

inline FileTree ReadFileTree(const std::string& root) {
  FileTree tree;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
    if (entry.is_regular_file())
      tree[std::filesystem::relative(entry.path(), root).string()] =
          ReadWholeFileQuickly(entry.path().string());
  return tree;
}

// Puts the tree back, touching only the files that differ (a job list of
// 9,999 slots is large).
inline void RestoreFileTree(const std::string& root, const FileTree& tree) {
  const FileTree now = ReadFileTree(root);
  for (const auto& [name, bytes] : now)
    if (!tree.count(name)) std::filesystem::remove(std::filesystem::path(root) / name);
  for (const auto& [name, bytes] : tree) {
    if (now.count(name) && now.at(name) == bytes) continue;
    const std::filesystem::path path = std::filesystem::path(root) / name;
    std::filesystem::create_directories(path.parent_path());
    WriteFileBytes(path.string(), bytes);
  }
}

// The names of the files that differ between two trees (changed, added or gone).
inline std::string Differences(const FileTree& a, const FileTree& b) {
  std::string names;
  for (const auto& [name, bytes] : a)
    if (!b.count(name) || b.at(name) != bytes) names += " " + name;
  for (const auto& [name, bytes] : b)
    if (!a.count(name)) names += " +" + name;
  return names;
}

struct StatSweepCounts {
  int cases = 0;
  int errors = 0;     // raised, the tree as before (once what a cut-short save left is cleared)
  int completed = 0;  // raised after the journal; its completion gave the clean tree
  int looks = 0;      // the looks of the clean run (SweepEachLookFailingOnce)
  int otherwise = 0;  // succeeded with another outcome that the test accepted
};

// The files of the tree whose paths below its root pass the filter.
inline FileTree FilesOf(const FileTree& tree, const std::function<bool(const std::string&)>& filter) {
  if (!filter) return tree;
  FileTree kept;
  for (const auto& [name, bytes] : tree)
    if (filter(name)) kept[name] = bytes;
  return kept;
}

// run: the run on the tree under root (raises on failure); looked: parts of
// the paths whose looks fail (each once, then each from its first look on);
// complete: what the next holder of the job does with what a run cut short
// left (nothing when empty); keptOnError: the files an error must leave as
// they were (all when empty; a copy that stops keeps what it copied). The
// tree under root is as before on return.
inline StatSweepCounts SweepStatFaults(const std::string& root, const std::vector<std::string>& looked,
                                       const std::function<void()>& run,
                                       const std::function<void()>& complete = {},
                                       const std::function<bool(const std::string&)>& keptOnError = {}) {
  const FileTree before = ReadFileTree(root);
  {
    posix::FaultInjector counter;
    counter.Pretend(posix::Call::Sync, 1 << 30);
    run();
  }
  const FileTree after = ReadFileTree(root);
  EXPECT_NE(after, before) << "the clean run changes nothing";

  struct Fault {
    std::string pathPart;
    int times;
    bool pretend;
  };
  std::vector<Fault> faults;
  for (const std::string& part : looked) {
    faults.push_back({part, 1, false});
    faults.push_back({part, 1 << 30, false});
  }
  faults.push_back({{}, 1 << 30, true});

  StatSweepCounts counts;
  for (const Fault& fault : faults) {
    const std::string what = fault.pretend      ? std::string("every look pretended")
                             : fault.times == 1 ? "the first look at " + fault.pathPart + " failing"
                                                : "every look at " + fault.pathPart + " failing";
    RestoreFileTree(root, before);
    std::string message;
    bool raised = false;
    {
      posix::FaultInjector injector;
      injector.Pretend(posix::Call::Sync, 1 << 30);
      // By its name in its folder: a run may reach the file through its
      // folder's descriptor (/proc/self/fd/N/<name>) rather than by its path.
      const std::size_t slash = fault.pathPart.rfind('/');
      if (fault.pretend)
        injector.Pretend(posix::Call::Status, fault.times);
      else
        injector.Fail(posix::Call::Status, EIO, fault.times, 0,
                      slash == std::string::npos ? fault.pathPart : fault.pathPart.substr(slash));
      try {
        run();
      } catch (const KvError& e) {
        raised = true;
        message = e.Message();
      }
    }
    ++counts.cases;
    // A run that cannot look at a file it decides on cannot succeed.
    if (!fault.pretend && fault.times > 1) {
      EXPECT_TRUE(raised) << what << ": no error";
    }
    if (!raised) {
      const FileTree got = ReadFileTree(root);
      EXPECT_TRUE(got == after) << what << ": a success with another outcome than the clean run's:"
                                << Differences(after, got);
      continue;
    }
    EXPECT_NE(message.find(root + "/"), std::string::npos)
        << what << ": the error names no file: " << message;
    const FileTree left = ReadFileTree(root);
    if (FilesOf(left, keptOnError) == FilesOf(before, keptOnError)) {
      ++counts.errors;
      continue;
    }
    if (!complete) {
      ADD_FAILURE() << what << ": the error left the tree changed:" << Differences(before, left) << "\n"
                    << message;
      continue;
    }
    // The next holder of the job carries out a journal left, and clears what
    // a save cut short left behind (temporary files).
    complete();
    const FileTree completed = ReadFileTree(root);
    if (completed == before) {
      ++counts.errors;
      continue;
    }
    EXPECT_TRUE(completed == after) << what << ": the error left a change that does not complete whole:"
                                    << Differences(after, completed);
    ++counts.completed;
  }
  RestoreFileTree(root, before);
  return counts;
}

// Copies the tree under from into to with the dates of its entries, so that
// what a run writes of them (an archive's entries, say) is what the clean
// run wrote. Inner entries get their dates first: setting them changes no
// folder's date.
inline void CopyTreeWithDates(const std::string& from, const std::string& to) {
  std::filesystem::copy(from, to, std::filesystem::copy_options::recursive);
  std::vector<std::filesystem::path> entries;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(from))
    entries.push_back(entry.path());
  std::sort(entries.begin(), entries.end(),
            [](const auto& a, const auto& b) { return a.native().size() > b.native().size(); });
  for (const auto& entry : entries) {
    std::error_code ignored;
    const auto date = std::filesystem::last_write_time(entry, ignored);
    if (!ignored)
      std::filesystem::last_write_time(std::filesystem::path(to) / std::filesystem::relative(entry, from),
                                       date, ignored);
  }
}

// Puts the whole tree under root back from a copy, folders included (an
// empty folder a run left would change the names the next run picks).
inline void ResetTreeFromCopy(const std::string& root, const std::string& copy) {
  for (const auto& entry : std::filesystem::directory_iterator(root))
    std::filesystem::remove_all(entry.path());
  CopyTreeWithDates(copy, root);
}

// The file name of the library holding a return address ("" when unknown).
inline std::string LibraryOf(void* address) {
  Dl_info info{};
  if (dladdr(address, &info) == 0 || info.dli_fname == nullptr) return {};
  const std::string file = info.dli_fname;
  return file.substr(file.rfind('/') + 1);
}

// Where a look was made from: the calls inside the file layer (the platform
// and shared libraries) from the look up, and the first call from outside
// it. The same place looking at another job, on another try or at another
// file is the same site; a build without those libraries gives the whole
// call path.
inline std::vector<void*> LookSite(void* const* frames, int depth) {
  std::vector<void*> site;
  for (int i = 0; i < depth; ++i) {
    const std::string library = LibraryOf(frames[i]);
    const bool layer = library.starts_with("libkv_platform.") || library.starts_with("libkv_shared.");
    if (site.empty() && !layer) continue;  // the injector's call of the watcher
    if (layer) {
      site.push_back(frames[i]);
    } else if (library.starts_with("libkv_")) {
      site.push_back(frames[i]);
      return site;
    }
  }
  if (site.empty()) site.assign(frames, frames + depth);
  return site;
}

// A look a run made at a name under its root: the name, its site and
// whether the name was there.
struct RecordedLook {
  std::string path;
  std::vector<void*> site;
  bool present = false;
  // Of the run's looks with the same part (part), counted from 0.
  std::string part;
  int call = 0;
};

// The looks of a run at names under root, in order, with those through an
// open folder's descriptor (/proc/self/fd/N/<name>: a folder of the tree as
// the run opened it); the run changes the tree.
// With inOpenFolders, looks by a bare name in a folder the run opened
// (statat on its descriptor) count too: a run that reaches everything
// through the folders it opened makes no look by a path.
inline std::vector<RecordedLook> RecordLooks(const std::string& root, const std::function<void()>& run,
                                             bool inOpenFolders = false) {
  std::vector<RecordedLook> looks;
  posix::FaultInjector injector;
  injector.Pretend(posix::Call::Sync, 1 << 30);
  const std::string through = "/proc/self/fd/";
  int underRoot = 0;
  int throughFolders = 0;
  std::vector<std::string> seen;  // every look's path, in order
  injector.Watch(posix::Call::Status, [&](const std::string& path) {
    seen.push_back(path);
    std::string part = root + "/";
    int call = 0;
    if (path.find(part) != std::string::npos) {
      call = underRoot++;
    } else if (path.starts_with(through)) {
      part = through;
      call = throughFolders++;
    } else if (inOpenFolders && !path.empty() && path.find('/') == std::string::npos) {
      // A temporary name differs from run to run: its look is found again
      // by the name it stands for, counted as the injector counts, over
      // every look whose path holds that.
      part = SavedNameOfTemporaryFile(path).value_or(path);
      call = static_cast<int>(std::count_if(seen.begin(), seen.end() - 1, [&](const std::string& earlier) {
        return earlier.find(part) != std::string::npos;
      }));
    } else {
      return;
    }
    void* frames[128];
    const int depth = backtrace(frames, 128);
    std::error_code ignored;
    looks.push_back({path, LookSite(frames, std::max(depth, 0)),
                     std::filesystem::exists(std::filesystem::symlink_status(path, ignored)), part, call});
  });
  run();
  return looks;
}

// The looks worth failing: from each site the first at a name that was
// there and the first at one that was not.
inline std::vector<int> OneLookOfEachKind(const std::vector<RecordedLook>& looks) {
  std::set<std::pair<std::vector<void*>, bool>> seen;
  std::vector<int> chosen;
  for (int look = 0; look < static_cast<int>(looks.size()); ++look) {
    const RecordedLook& l = looks[static_cast<std::size_t>(look)];
    if (seen.insert({l.site, l.present}).second) chosen.push_back(look);
  }
  return chosen;
}

struct LookSweepOptions {
  // The names whose looks are failed (all under root when empty).
  std::function<bool(const std::string& path)> failedAt{};
  // Accepts a success with another outcome than the clean run's that the
  // run had reason for, given the clean run's tree and the run's.
  std::function<bool(const FileTree& clean, const FileTree& got)> acceptedOtherwise{};
  // What the next holder of the job does with what a run cut short left (a
  // journal it completes, temporary files it clears); an error may then
  // leave a change that this turns into the clean run's tree or the old one.
  std::function<void()> complete{};
  // Looks by a bare name in a folder the run opened are failed too
  // (RecordLooks), each named by its name alone.
  bool inOpenFolders = false;
};

// Runs the run once clean, then once for one look of each kind by name
// under root (OneLookOfEachKind) with that look alone failing with error.
// Each run must end as the clean one did (an error that can pass is
// retried) or raise an error naming a file under root with the tree as it
// was (or, with options.complete, a change the next holder completes). A
// failed look taken for an absent name shows as a success with another
// outcome. Returns the looks tried and, in errors and completed, the runs
// that raised.
inline StatSweepCounts SweepEachLookFailingOnce(const std::string& root, int error,
                                                const std::function<void()>& run,
                                                const LookSweepOptions& options = {}) {
  const TempFolder copy;
  CopyTreeWithDates(root, copy.Path());
  const FileTree before = ReadFileTree(root);
  const std::vector<RecordedLook> looks = RecordLooks(root, run, options.inOpenFolders);
  const FileTree after = ReadFileTree(root);
  EXPECT_NE(after, before) << "the clean run changes nothing";

  StatSweepCounts counts;
  counts.looks = static_cast<int>(looks.size());
  for (const int look : OneLookOfEachKind(looks)) {
    if (options.failedAt && !options.failedAt(looks[static_cast<std::size_t>(look)].path)) continue;
    const std::string what =
        "look " + std::to_string(look) + " (at " + looks[static_cast<std::size_t>(look)].path + ") failing";
    ResetTreeFromCopy(root, copy.Path());
    std::string message;
    bool raised = false;
    bool failed = false;
    {
      posix::FaultInjector injector;
      injector.Pretend(posix::Call::Sync, 1 << 30);
      const RecordedLook& failing = looks[static_cast<std::size_t>(look)];
      injector.Fail(posix::Call::Status, error, 1, failing.call, failing.part);
      try {
        run();
      } catch (const KvError& e) {
        raised = true;
        message = e.Message();
      }
      failed = injector.Failed() > 0;
    }
    ++counts.cases;
    // Up to the failed look the run goes as the clean one did.
    EXPECT_TRUE(failed) << what << ": the run made fewer looks than its clean run";
    const FileTree got = ReadFileTree(root);
    if (!raised) {
      if (got != after && options.acceptedOtherwise && options.acceptedOtherwise(after, got)) {
        ++counts.otherwise;
        continue;
      }
      EXPECT_TRUE(got == after) << what << ": a success with another outcome than the clean run's:"
                                << Differences(after, got);
      continue;
    }
    EXPECT_NE(message.find(root + "/"), std::string::npos)
        << what << ": the error names no file: " << message;
    if (got != before && options.complete) {
      options.complete();
      const FileTree completed = ReadFileTree(root);
      if (completed != before) {
        EXPECT_TRUE(completed == after) << what << ": the error left a change that does not complete whole:"
                                        << Differences(after, completed) << "\n"
                                        << message;
        ++counts.completed;
        continue;
      }
    }
    ++counts.errors;
    EXPECT_TRUE(ReadFileTree(root) == before)
        << what << ": the error left the tree changed:" << Differences(before, ReadFileTree(root)) << "\n"
        << message;
  }
  EXPECT_GT(counts.cases, 0) << "the run looks at nothing under " << root;
  ResetTreeFromCopy(root, copy.Path());
  return counts;
}

}  // namespace kv::test
