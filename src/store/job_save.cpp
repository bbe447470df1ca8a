#include "store/job_save.h"

#include <array>
#include <cerrno>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "files/atomic_file_save.h"
#include "files/file_folder_ops.h"
#include "files/file_polling.h"
#include "files/replacing_rename.h"
#include "files/retry_policy.h"
#include "files/retrying_file_ops.h"
#include "files/save_in_opened_folder.h"
#include "files/whole_file_buffer.h"
#include "platform/memory_use.h"
#include "platform/posix_io.h"
#include "shared/file_name_of_path.h"
#include "shared/kv_error.h"
#include "shared/string_routines.h"
#include "shared/user_messages.h"
#include "store/item_file_count.h"
#include "store/item_record_codec.h"
#include "store/job_files.h"
#include "store/job_paths.h"
#include "store/opened_job_folder.h"

namespace kv {
namespace {

constexpr int kProgressStep = 25;
// An item file of 65535 records of the longest kind is under 7 MB; a longer
// one is damaged and is not read into memory.
constexpr std::int64_t kLargestReadableItemFile = 16 * 1024 * 1024;
constexpr std::int64_t kLargestReadableJournal = 1024 * 1024;

constexpr std::string_view kJournalHeader = "Kelvatro job save";
constexpr std::string_view kJournalEnd = "End";

std::function<void(const std::string&)>& StepHook() {
  static std::function<void(const std::string&)> hook;
  return hook;
}

void Step(const std::string& step) {
  if (StepHook()) StepHook()(step);
}

// The names of the files a save replaces or removes; a journal may name no other.
std::vector<std::string> SaveableFileNames(int job) {
  const std::string root;
  const int folder = 0;
  std::vector<std::string> paths;
  for (int type = 1; type <= kMaterialTypeCount; ++type)
    paths.push_back(GetMaterialFilePath(type, root, folder, job));
  for (int type = 1; type <= kTypesWithPieceTotals; ++type)
    paths.push_back(GetSortedMaterialFilePath(type, root, folder, job));
  paths.push_back(GetItemQuantitiesPath(GetFolderDirectory(root, folder), GetJobFileSuffix(job)));
  paths.push_back(LengthNestingResultFileName(root, folder, job));
  paths.push_back(PlateNestingResultFileName(root, folder, job));
  paths.push_back(GetJobTypesPath(root, folder, job));
  paths.push_back(GetUnsortPath(root, folder, job));
  // A merge keeps, drops or replaces the history together with the lines.
  paths.push_back(GetShippedHistoryPath(root, folder, job));
  std::vector<std::string> names;
  names.reserve(paths.size());
  for (const std::string& path : paths) names.push_back(FileNameOfPath(path));
  return names;
}

// The files a save replaces or removes, in the folder whose path (one
// through the folder's descriptor, for a save) is folderPath.
std::vector<std::string> SaveableFilePaths(const std::string& folderPath, int job) {
  std::vector<std::string> paths;
  for (const std::string& name : SaveableFileNames(job)) paths.push_back(folderPath + "/" + name);
  return paths;
}

struct JournalEntry {
  bool replace = false;  // replace the file by its staged copy; otherwise remove it
  std::string path;
};

std::string JournalText(const std::vector<JournalEntry>& entries) {
  std::string text(kJournalHeader);
  text += LineBreak;
  for (const JournalEntry& entry : entries)
    text += (entry.replace ? "R " : "D ") + FileNameOfPath(entry.path) + LineBreak;
  text += kJournalEnd;
  text += LineBreak;
  return text;
}

bool ParseJournal(const std::string& text, const std::string& folderDirectory, int job,
                  std::vector<JournalEntry>& entries) {
  std::set<std::string> allowed;
  for (const std::string& name : SaveableFileNames(job)) allowed.insert(name);
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    start = end + 1;
  }
  if (lines.size() < 2 || lines.front() != kJournalHeader || lines.back() != kJournalEnd) return false;
  entries.clear();
  for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (line.size() < 3 || (line[0] != 'R' && line[0] != 'D') || line[1] != ' ') return false;
    const std::string leaf = line.substr(2);
    if (allowed.count(leaf) == 0) return false;
    entries.push_back({line[0] == 'R', folderDirectory + "/" + leaf});
  }
  return true;
}

void RemoveWherePresent(const std::string& path) {
  if (FileNamePresent(path).Present()) DeleteFileVerified(path, true);
}

// Puts the staged copy in place of the file and sees that it is there before
// the save goes on. A staged copy that is gone before this run looked was put
// in place by an earlier run of the journal; one that cannot be looked at is
// an error. A share's refusal to replace the file while another computer
// holds it open (a backup reading it) is tried again. A rename that is acknowledged but not seen to be done
// (a network drive) is tried again, then raised: the journal stays for the next holder.
void ReplaceByStagedCopy(const std::string& path) {
  const std::string staged = JobSaveStagingPath(path);
  std::optional<posix::FileStatus> stagedFile;
  RetryFileOperation(
      CurrentRetryPolicy().shortPauseMs,
      [&] { return "The file " + staged + " could not be renamed to " + path + "."; },
      [&] {
        const NameLook looked = LookUpNameOnce(staged, false);
        if (looked.Present()) {
          stagedFile = looked.Status();
          if (posix::Result r = posix::RenameReplacing(staged, path); !r.Ok() && r.error != ENOENT)
            RaiseReplacingRenameFailure(r.error, path);
        } else if (!stagedFile) {
          return;
        }
        ConfirmRenamed(path, *stagedFile);
      });
}

// Each change is fenced: a hold lost part way stops it, and the journal
// stays for whoever holds the job next.
void CarryOut(const std::vector<JournalEntry>& entries, const std::string& journalPath,
              const HoldFence& fence) {
  for (const JournalEntry& entry : entries) {
    PassHoldFence(fence, FencedStep::Rename);
    if (entry.replace) {
      ReplaceByStagedCopy(entry.path);
      Step("replaced " + FileNameOfPath(entry.path));
    } else {
      RemoveWherePresent(entry.path);
      Step("removed " + FileNameOfPath(entry.path));
    }
  }
  // The changes reach the disk before the journal that would redo them goes.
  FlushFolderOf(journalPath);
  DeleteFileVerified(journalPath, true);
}

// Removes what saves of the job cut short left behind: staged copies, and the
// temporary files of every crash-safe save of one of the job's files (its
// lines, results, settings, history, nest files). The caller holds the job,
// so no save of it is in progress and none of them belongs to one, and no
// journal is left that needs the staged copies. One listing of the folder
// finds them all. Without a journal they are litter, not data (a journal
// names only what its own save staged, and staging replaces an old staged
// copy), so one that cannot be removed now is left for the next time,
// without a wait or an error that would keep the job from opening.
// Whether a name in the job's folder is one of those: a staged copy, or the
// temporary file of a save of one of the job's files.
std::function<bool(const std::string& name)> SaveLeftoverOfJob(int job) {
  std::set<std::string> staged;
  for (const std::string& name : SaveableFileNames(job)) staged.insert(JobSaveStagingPath(name));
  return [staged = std::move(staged), suffix = GetJobFileSuffix(job)](const std::string& name) {
    const std::optional<std::string> savedName = SavedNameOfTemporaryFile(name);
    return staged.count(name) > 0 || (savedName && IsFileNameOfJob(*savedName, suffix));
  };
}

// folderDirectory is the job's folder as opened (a path through its descriptor).
void RemoveSaveLeftovers(const std::string& folderDirectory, int job) {
  const auto leftover = SaveLeftoverOfJob(job);
  std::vector<posix::DirectoryEntry> entries;
  if (!posix::ListDirectory(folderDirectory, entries).Ok()) return;
  for (const posix::DirectoryEntry& entry : entries) {
    if (entry.type != posix::FileType::Regular || !leftover(entry.name)) continue;
    RemoveFileNobodyHolds(folderDirectory + "/" + entry.name);
  }
}

// After a failed save of the journal: the journal goes if it got there after
// all (a rename done but not seen to be), then the staged copies. They stay
// when the journal cannot be shown gone, for a journal without its staged
// copies would take each missing one as already in place.
void AbandonStagedSave(const std::string& journalPath, const std::vector<std::string>& stagedPaths) {
  try {
    RemoveWherePresent(journalPath);
  } catch (const KvError&) {
    return;
  }
  for (const std::string& path : stagedPaths) DeleteFileIfPresent(JobSaveStagingPath(path), true);
}

// As GetJobProcessingState, but a file that cannot be looked at is an error:
// taken as absent, the job's old sorted files would outlive the new lines.
int ProcessingStateBeforeSave(const OpenedJobFolder& folder, int job) {
  if (FileNamePresent(folder.PathOf(LengthNestingResultFileName({}, 0, job))).Present() ||
      FileNamePresent(folder.PathOf(PlateNestingResultFileName({}, 0, job))).Present())
    return kJobNested;
  if (FileNamePresent(folder.PathOf(GetItemQuantitiesPath({}, GetJobFileSuffix(job)))).Present())
    return kJobSorted;
  return kJobNotProcessed;
}

// Reads the records of one type's item file strictly forward, once; its
// bytes lie in the load's one buffer.
struct ItemFileCursor {
  bool opened = false;
  bool failed = false;
  std::size_t offset = 0;
  std::size_t size = 0;
  std::size_t position = kItemFileCountBytes;
};

void ReportUnreadableRecord(int type, const std::string& pieceMark) {
  ShowErrorMessage(ItemReadErrorMessage(type, pieceMark));
}

// The lines in entry order (lines resized to the count; lines already there
// are decoded over, keeping their texts' storage) and their counts by type,
// each file read through the job's folder as opened for the load.
void ReadJobLines(const OpenedJobFolder& folder, int jobNumber, TMaterialList& lines,
                  TMaterialLineCount& lineCounts, const JobFilesProgress& progress) {
  std::string entryOrder;
  ReadUnsortFile(folder, jobNumber, entryOrder);
  const int count = static_cast<int>(entryOrder.size());
  // A new list of many megabytes: faulted in at once, not page by page.
  if (lines.capacity() < entryOrder.size()) posix::ReserveLargeList(lines, entryOrder.size());
  lines.resize(entryOrder.size());
  std::array<ItemFileCursor, kMaterialTypeCount + 1> cursors;
  // All item files in one buffer; records average under 64 bytes.
  WholeFileBuffer buffer;
  buffer.Reserve(entryOrder.size() * 64);
  for (int i = 0; i < count; ++i) {
    const int type = static_cast<unsigned char>(entryOrder[static_cast<std::size_t>(i)]);
    ItemFileCursor& cursor = cursors[static_cast<std::size_t>(type)];
    TMaterialItem& line = lines[static_cast<std::size_t>(i)];
    if (!cursor.opened) {
      cursor.opened = true;
      const std::string path = folder.PathOf(GetMaterialFilePath(type, {}, 0, jobNumber));
      if (FileNamePresent(path).Absent() ||
          !ReadWholeFileInto(path, buffer, kLargestReadableItemFile, cursor.offset, cursor.size)) {
        cursor.failed = true;
        ReportUnreadableRecord(type, {});
      } else {
        // The records follow the entry order, not the stored count; a file
        // too short to hold the count is reported as the count's reader does.
        try {
          ReadItemFileCount(buffer.Bytes(cursor.offset, cursor.size), path);
        } catch (const KvError& error) {
          cursor.failed = true;
          ShowErrorMessage(folder.NamedByPath(error.Message()));
        }
      }
    }
    if (cursor.failed) {
      line = DataReadErrorPlaceholder(type, {});
    } else {
      int recordLength = 0;
      if (DecodeMaterialItemRecord(buffer.Bytes(cursor.offset, cursor.size), cursor.position, type, line,
                                   recordLength) != ItemRecordDecodeResult::Ok) {
        // Without a sound record length the next record cannot be found.
        cursor.failed = true;
        const std::string pieceMark = line.PieceMark;
        ReportUnreadableRecord(type, pieceMark);
        line = DataReadErrorPlaceholder(type, pieceMark);
      }
    }
    ++lineCounts[static_cast<std::size_t>(type)];
    if (progress && ((i + 1) % kProgressStep == 0)) progress(JobFilesPhase::Items, i + 1, count);
  }
  if (progress) progress(JobFilesPhase::Items, count, count);
}

// Stages every new file, writes the journal, then carries it out, each
// through the job's folder as opened (the paths lead through it). Up to the
// journal a failure leaves the old job and removes what was staged (see
// AbandonStagedSave for when the staged copies must stay); so does a folder
// found no longer at its name once all is staged: the journal would make
// the new job stand in a folder that is no longer the job's.
void StageJournalAndCarryOut(const OpenedJobFolder& folder, int jobNumber,
                             const std::vector<std::pair<std::string, std::string>>& staged,
                             const std::vector<JournalEntry>& entries, const HoldFence& fence) {
  // Each staged copy is flushed once, all written before the first flush;
  // their names all at once after (they share the journal's folder), before
  // the journal names them.
  const std::string journalPath = folder.PathOf(JobSaveJournalPath({}, 0, jobNumber));
  // Once the fence stopped the save (the hold lost, or no look could tell)
  // the staged names may hold another computer's staged copies by now: ours
  // stay, as litter for the next opening.
  bool lost = false;
  const HoldFence noting = fence ? HoldFence([&](FencedStep step) {
    try {
      fence(step);
    } catch (...) {
      lost = true;
      throw;
    }
  })
                                 : HoldFence();
  try {
    std::vector<std::pair<std::string, std::string_view>> copies;
    copies.reserve(staged.size());
    for (const auto& [path, content] : staged) copies.emplace_back(JobSaveStagingPath(path), content);
    SaveFilesAtomically(copies, noting);
    FlushFolderOf(journalPath);
    folder.StopUnlessAtItsName();
  } catch (...) {
    if (!lost)
      for (const auto& [path, content] : staged) DeleteFileIfPresent(JobSaveStagingPath(path), true);
    throw;
  }
  Step("staged");
  try {
    SaveFileAtomically(journalPath, JournalText(entries), FolderFlush::Now, noting);
  } catch (...) {
    if (!lost) {
      std::vector<std::string> stagedPaths;
      for (const auto& [path, content] : staged) stagedPaths.push_back(path);
      AbandonStagedSave(journalPath, stagedPaths);
    }
    throw;
  }
  Step("journal");
  // From here on the new job stands: a failure leaves the journal for the
  // next holder of the lock to carry out.
  CarryOut(entries, journalPath, fence);
}

bool CompleteInterruptedSave(const OpenedJobFolder& folder, int jobNumber, const HoldFence& fence) {
  return NamingTheJobFolder(folder, [&] {
    const std::string journalPath = folder.PathOf(JobSaveJournalPath({}, 0, jobNumber));
    bool carriedOut = false;
    if (FileNamePresent(journalPath).Present()) {
      std::string text;
      std::vector<JournalEntry> entries;
      if (!ReadFileStartWithRetries(journalPath, -1, text, kLargestReadableJournal) ||
          !ParseJournal(text, folder.Through(), jobNumber, entries))
        throw KvError(
            "The following file is damaged, so an interrupted save of the job cannot be completed: " +
            LineBreak + journalPath);
      CarryOut(entries, journalPath, fence);
      RemoveSaveLeftovers(folder.Through(), jobNumber);
      carriedOut = true;
    }
    return carriedOut;
  });
}

}  // namespace

void SetJobSaveStepHook(std::function<void(const std::string& step)> hook) { StepHook() = std::move(hook); }

std::vector<std::string> JobSaveFileNames(int jobNumber) {
  std::vector<std::string> names;
  for (const std::string& name : SaveableFileNames(jobNumber)) {
    names.push_back(name);
    names.push_back(JobSaveStagingPath(name));
  }
  names.push_back(FileNameOfPath(JobSaveJournalPath({}, 0, jobNumber)));
  return names;
}

bool CompleteInterruptedJobSave(const OpenedJobFolder& folder, int jobNumber) {
  return CompleteInterruptedSave(folder, jobNumber, {});
}

bool CompleteInterruptedJobSave(const std::string& dataRoot, int folderNumber, int jobNumber) {
  return CompleteInterruptedJobSave(OpenedJobFolder(dataRoot, folderNumber), jobNumber);
}

void RemoveAbandonedJobSaveFiles(const OpenedJobFolder& folder, int jobNumber) {
  try {
    // A journal still there needs its staged copies.
    if (FileNamePresent(folder.PathOf(JobSaveJournalPath({}, 0, jobNumber))).Present()) return;
  } catch (const KvError&) {
    return;
  }
  RemoveSaveLeftovers(folder.Through(), jobNumber);
}

void RemoveAbandonedJobSaveFiles(const std::string& dataRoot, int folderNumber, int jobNumber) {
  std::unique_ptr<const OpenedJobFolder> folder;
  try {
    folder = std::make_unique<const OpenedJobFolder>(dataRoot, folderNumber);
  } catch (const KvError&) {
    return;
  }
  RemoveAbandonedJobSaveFiles(*folder, jobNumber);
}

namespace {

// inPlace raises when the folder is no longer at its name.
void DiscardLeftoversIn(const OpenedFolder& folder, int jobNumber, const std::function<void()>& inPlace) {
  DeleteFileInFolderAt(folder.Descriptor(), folder.Path(),
                       FileNameOfPath(JobSaveJournalPath({}, 0, jobNumber)), inPlace);
  // As by path: what cannot be listed or removed now is litter for later.
  std::vector<FolderEntry> entries;
  try {
    entries = ListFolderEntriesAt(folder.Descriptor(), folder.Path());
  } catch (const KvInOutError&) {
    return;
  }
  const auto leftover = SaveLeftoverOfJob(jobNumber);
  for (const FolderEntry& entry : entries) {
    if (entry.isFolder || entry.isLink || !leftover(entry.name)) continue;
    inPlace();
    RemoveFileNobodyHoldsAt(folder.Descriptor(), folder.Path(), entry.name);
  }
}

}  // namespace

void DiscardJobSaveLeftoversIn(const OpenedFolder& folder, int jobNumber) {
  DiscardLeftoversIn(folder, jobNumber, [&folder] { folder.StopUnlessAtItsName(); });
}

void DiscardJobSaveLeftovers(const OpenedJobFolder& folder, int jobNumber) {
  DiscardLeftoversIn(folder.Folder(), jobNumber, [&folder] { folder.StopUnlessAtItsName(); });
}

void DiscardJobSaveLeftovers(const std::string& dataRoot, int folderNumber, int jobNumber) {
  const auto folder = OpenJobFolderWherePresent(dataRoot, folderNumber);
  if (folder) NamingTheJobFolder(*folder, [&] { DiscardJobSaveLeftovers(*folder, jobNumber); });
}

void SaveJobMaterialFiles(const std::string& dataRoot, int folderNumber, int jobNumber, char dimensionSystem,
                          TMaterialList& lines, int lineCount, TTypesPresent& typesPresentAtLastWrite,
                          const TTypesPresent& typesToRewrite, const JobFilesProgress& progress,
                          const HoldFence& fence) {
  if (lineCount < 0 || lineCount > kMaxMaterialListLines ||
      static_cast<std::size_t>(lineCount) > lines.size())
    throw KvError("A job can hold at most " + std::to_string(kMaxMaterialListLines) +
                  " lines; this one has " + std::to_string(lineCount) + ".");

  // Everything is built in memory first: a line that cannot be stored stops
  // the save before any file has changed.
  std::string entryOrder;
  entryOrder.reserve(static_cast<std::size_t>(lineCount));
  TTypesPresent present{};
  TMaterialLineCount counts{};
  for (int i = 0; i < lineCount; ++i) {
    const int type = lines[static_cast<std::size_t>(i)].MaterialType;
    if (!IsValidMaterialType(type))
      throw KvError("Line " + std::to_string(i + 1) + " cannot be saved: its material type " +
                    std::to_string(type) + " does not exist.");
    present[static_cast<std::size_t>(type)] = true;
    ++counts[static_cast<std::size_t>(type)];
    entryOrder += static_cast<char>(type);
    if (progress && ((i + 1) % kProgressStep == 0)) progress(JobFilesPhase::EntryOrder, i + 1, lineCount);
  }
  if (progress) progress(JobFilesPhase::EntryOrder, lineCount, lineCount);
  for (int type = 1; type <= kMaterialTypeCount; ++type)
    if (counts[static_cast<std::size_t>(type)] > kMaxItemFileCount)
      throw KvError("An item file can hold at most " + std::to_string(kMaxItemFileCount) +
                    " lines of one type.");

  std::array<std::string, kMaterialTypeCount + 1> itemFiles;
  auto rewritten = [&](int type) {
    return present[static_cast<std::size_t>(type)] && typesToRewrite[static_cast<std::size_t>(type)];
  };
  for (int type = 1; type <= kMaterialTypeCount; ++type)
    if (rewritten(type))
      itemFiles[static_cast<std::size_t>(type)] =
          ItemFileCountBytes(static_cast<std::size_t>(counts[static_cast<std::size_t>(type)]));
  for (int i = 0; i < lineCount; ++i) {
    TMaterialItem& line = lines[static_cast<std::size_t>(i)];
    if (rewritten(line.MaterialType)) {
      try {
        EncodeMaterialItemRecord(line.MaterialType, line,
                                 itemFiles[static_cast<std::size_t>(line.MaterialType)]);
      } catch (KvError& error) {
        error.SetMessage("Line " + std::to_string(i + 1) + " cannot be saved." + DoubleLineBreak +
                         error.Message());
        throw;
      }
    }
    if (progress && ((i + 1) % kProgressStep == 0)) progress(JobFilesPhase::Items, i + 1, lineCount);
  }
  if (progress) progress(JobFilesPhase::Items, lineCount, lineCount);

  // Every file of the save is reached through the job's folder as opened
  // here, once: the paths below lead through its descriptor.
  const OpenedJobFolder folder(dataRoot, folderNumber);
  NamingTheJobFolder(folder, [&] {
    // A save that failed after its journal is finished before this one starts.
    CompleteInterruptedSave(folder, jobNumber, fence);

    const std::string root;
    const int job = jobNumber;
    std::vector<std::pair<std::string, std::string>> staged;  // final path, content
    if (lineCount > 0) staged.emplace_back(folder.PathOf(GetUnsortPath(root, 0, job)), std::move(entryOrder));
    staged.emplace_back(folder.PathOf(GetJobTypesPath(root, 0, job)),
                        JobTypesFileBytes(dimensionSystem, present));
    for (int type = 1; type <= kMaterialTypeCount; ++type)
      if (rewritten(type))
        staged.emplace_back(folder.PathOf(GetMaterialFilePath(type, root, 0, job)),
                            std::move(itemFiles[static_cast<std::size_t>(type)]));

    std::vector<JournalEntry> entries;
    for (const auto& [path, content] : staged) entries.push_back({true, path});
    if (lineCount == 0) entries.push_back({false, folder.PathOf(GetUnsortPath(root, 0, job))});
    for (int type = 1; type <= kMaterialTypeCount; ++type)
      if (typesPresentAtLastWrite[static_cast<std::size_t>(type)] && !present[static_cast<std::size_t>(type)])
        entries.push_back({false, folder.PathOf(GetMaterialFilePath(type, root, 0, job))});
    // Any change of the lines makes the job unsorted and un-nested.
    const int state = ProcessingStateBeforeSave(folder, job);
    if (state >= kJobSorted) {
      for (int type = 1; type <= kTypesWithPieceTotals; ++type)
        entries.push_back({false, folder.PathOf(GetSortedMaterialFilePath(type, root, 0, job))});
      entries.push_back({false, folder.PathOf(GetItemQuantitiesPath({}, GetJobFileSuffix(job)))});
    }
    if (state == kJobNested) {
      entries.push_back({false, folder.PathOf(LengthNestingResultFileName(root, 0, job))});
      entries.push_back({false, folder.PathOf(PlateNestingResultFileName(root, 0, job))});
    }

    StageJournalAndCarryOut(folder, job, staged, entries, fence);
    // Done only where the job's name leads to what was saved.
    Step("names looked at");
    folder.StopUnlessAtItsName();
  });
  typesPresentAtLastWrite = present;
  Step("done");
}

void ApplyJobFilesChange(const std::string& dataRoot, int folderNumber, int jobNumber, TJobFilesChange change,
                         const HoldFence& fence) {
  std::set<std::string> allowed;
  for (const std::string& path : SaveableFilePaths(GetFolderDirectory(dataRoot, folderNumber), jobNumber))
    allowed.insert(path);
  std::vector<JournalEntry> entries;
  for (const auto& [path, content] : change.Replaced) entries.push_back({true, path});
  for (const std::string& path : change.Removed) entries.push_back({false, path});
  for (const JournalEntry& entry : entries)
    if (allowed.count(entry.path) == 0)
      throw KvError("The file " + entry.path +
                    " is not one of the job's files and cannot be changed with them.");

  // Each file is reached through the job's folder as opened, by its name there.
  const OpenedJobFolder folder(dataRoot, folderNumber);
  for (auto& [path, content] : change.Replaced) path = folder.PathOf(path);
  for (JournalEntry& entry : entries) entry.path = folder.PathOf(entry.path);
  NamingTheJobFolder(folder, [&] {
    CompleteInterruptedSave(folder, jobNumber, fence);
    StageJournalAndCarryOut(folder, jobNumber, change.Replaced, entries, fence);
    Step("names looked at");
    folder.StopUnlessAtItsName();
  });
  Step("done");
}

void LoadJobMaterialFiles(const std::string& dataRoot, int folderNumber, int jobNumber, TMaterialList& lines,
                          int& lineCount, TMaterialLineCount& lineCounts, const JobFilesProgress& progress) {
  // The job's folder is opened once for the whole load, and every file is
  // read through it: a member's link at its name, or at the data tree's,
  // gets none of theirs loaded as the job's lines.
  const OpenedJobFolder folder(dataRoot, folderNumber);
  CompleteInterruptedJobSave(folder, jobNumber);
  lineCount = 0;
  lineCounts.fill(0);
  const std::string unsortPath = folder.PathOf(GetUnsortPath({}, 0, jobNumber));
  if (NamingTheJobFolder(folder, [&] { return FileNamePresent(unsortPath).Absent(); })) {
    lines.clear();
    return;
  }
  try {
    NamingTheJobFolder(folder, [&] { ReadJobLines(folder, jobNumber, lines, lineCounts, progress); });
  } catch (...) {
    lines.clear();
    lineCounts.fill(0);
    throw;
  }
  lineCount = static_cast<int>(lines.size());
}

}  // namespace kv
