#include "processing/sorting_engine.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <numeric>
#include <span>

#include "files/file_folder_ops.h"
#include "files/retrying_file_ops.h"
#include "files/whole_file_buffer.h"
#include "platform/memory_use.h"
#include "processing/piece_mark_sort.h"
#include "processing/size_sort.h"
#include "shared/kv_error.h"
#include "shared/string_routines.h"
#include "store/item_file_count.h"
#include "store/item_files.h"
#include "store/item_record_codec.h"
#include "store/job_files.h"
#include "store/job_paths.h"
#include "store/job_save.h"
#include "store/material_types.h"
#include "store/opened_job_folder.h"
#include "store/sorted_item_file.h"

namespace kv {
namespace {

// An item file of 65535 records of the longest kind is under 7 MB.
constexpr std::int64_t kLargestReadableItemFile = 16 * 1024 * 1024;

const std::string kNotAltered = "The sort has been canceled, and the job has not been altered in any way.";

struct TTypeLines {
  std::vector<TMaterialItem> Lines;  // in item-file order; unreadable records as placeholders
  bool Damaged = false;
  std::string Problem;  // the message about the first unreadable record
};

using JobLines = std::array<TTypeLines, kMaterialTypeCount + 1>;

TTypeLines DecodeTypeLines(std::string_view bytes, const std::string& path, int type);

// The buffer is the sort's, used again for every type. The item file is
// read through the job's folder as opened for the sort; path names it in a
// message.
TTypeLines ReadTypeLines(const OpenedJobFolder& folder, const std::string& path, int type,
                         WholeFileBuffer& buffer) {
  TTypeLines read;
  buffer.Clear();
  std::size_t offset = 0;
  std::size_t size = 0;
  const std::string through = folder.PathOf(path);
  const bool readWhole = NamingTheJobFolder(folder, [&] {
    return FileExists(through).Present() &&
           ReadWholeFileInto(through, buffer, kLargestReadableItemFile, offset, size);
  });
  if (!readWhole) {
    read.Damaged = true;
    read.Problem = ItemReadErrorMessage(type, {});
    return read;
  }
  return DecodeTypeLines(buffer.Bytes(offset, size), path, type);
}

// The lines of an item file's bytes; path names it in a message.
TTypeLines DecodeTypeLines(std::string_view bytes, const std::string& path, int type) {
  TTypeLines read;
  int count = 0;
  try {
    count = ReadItemFileCount(bytes, path);
  } catch (const KvError& e) {
    read.Damaged = true;
    read.Problem = e.Message();
    return read;
  }
  posix::ReserveLargeList(read.Lines, static_cast<std::size_t>(count));
  std::size_t position = kItemFileCountBytes;
  for (int k = 0; k < count; ++k) {
    if (read.Damaged) {
      // Past a damaged record the next one cannot be found.
      read.Lines.push_back(DataReadErrorPlaceholder(type, {}));
      continue;
    }
    TMaterialItem& item = read.Lines.emplace_back();
    int recordLength = 0;
    if (DecodeMaterialItemRecord(bytes, position, type, item, recordLength) != ItemRecordDecodeResult::Ok) {
      read.Damaged = true;
      read.Problem = ItemReadErrorMessage(type, item.PieceMark);
      item = DataReadErrorPlaceholder(type, item.PieceMark);
    }
  }
  return read;
}

std::string CannotSortPhysically(const std::string& why) {
  return why + DoubleLineBreak +
         "A physical sort would write the unreadable item back in place of the original, so the job cannot "
         "be "
         "physically sorted until it has been repaired.  " +
         kNotAltered;
}

std::string TooManyLinesMessage(int type, std::size_t lines) {
  return "The job holds " + std::to_string(lines) + " items of the material type " +
         MaterialTypeName(type, true, true, false) + ", but a sorted list can hold at most " +
         std::to_string(kMaxSortableLinesOfOneType) + " items of one material type.  Split the job into " +
         "smaller jobs in order to sort it." + DoubleLineBreak + kNotAltered;
}

std::string CompletionMessageFor(TSortingMethod method) {
  std::string phrase;
  switch (method) {
    case TSortingMethod::PhysicallyBySize:
      phrase = "material type and size, and any duplicate items have been combined.";
      break;
    case TSortingMethod::PhysicallyByMajorMarkOnly:
      phrase =
          "major piece mark only.  Any detail items have stayed associated with their respective major "
          "marks.";
      break;
    case TSortingMethod::PhysicallyByAnyPieceMark:
      phrase =
          "all piece marks whether they are major marks or detail marks.  Any duplicate items have been "
          "combined.";
      break;
    case TSortingMethod::NonPhysicallyBySize:
      return {};
  }
  return "The job has been physically sorted by " + phrase + DoubleLineBreak +
         "When the job is next viewed on the material entry / editing screen, the material list will appear "
         "in "
         "the new, sorted order.";
}

// The lines in memory stay as a reader of the new file would find them
// (sequences unpadded): the size sort below compares them.
std::string ItemFileBytes(int type, const std::vector<TMaterialItem>& lines) {
  return MaterialItemFileBytes(type, lines);
}

// Puts lines[from[0]], lines[from[1]], ... in the list's first places and
// drops the lines that from leaves out, moving each line once and taking no
// second list of them. from names each place at most once.
template <class Line>
void KeepInOrder(std::vector<Line>& lines, const std::vector<std::size_t>& from) {
  std::vector<std::size_t> source = from;
  std::vector<bool> placed(lines.size(), false);
  for (const std::size_t i : from) placed[i] = true;
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (!placed[i]) source.push_back(i);
  // Each cycle of the permutation: the first place's line is held aside
  // while the others move up along the cycle.
  std::vector<bool> done(lines.size(), false);
  for (std::size_t start = 0; start < lines.size(); ++start) {
    if (done[start] || source[start] == start) continue;
    Line held = std::move(lines[start]);
    std::size_t place = start;
    while (source[place] != start) {
      done[place] = true;
      lines[place] = std::move(lines[source[place]]);
      place = source[place];
    }
    done[place] = true;
    lines[place] = std::move(held);
  }
  lines.resize(from.size());
}

// The change written first and the sort's change made as one: the sort's
// content of a file wins, and what either removes goes.
TJobFilesChange WithSortChange(TJobFilesChange written, TJobFilesChange sorted) {
  auto takenBySort = [&](const std::string& path) {
    for (const auto& [sortedPath, bytes] : sorted.Replaced)
      if (sortedPath == path) return true;
    return std::find(sorted.Removed.begin(), sorted.Removed.end(), path) != sorted.Removed.end();
  };
  TJobFilesChange whole;
  for (auto& file : written.Replaced)
    if (!takenBySort(file.first)) whole.Replaced.push_back(std::move(file));
  for (auto& file : sorted.Replaced) whole.Replaced.push_back(std::move(file));
  for (auto& path : written.Removed)
    if (!takenBySort(path)) whole.Removed.push_back(std::move(path));
  for (auto& path : sorted.Removed) whole.Removed.push_back(std::move(path));
  return whole;
}

class JobSorter {
 public:
  JobSorter(const TJobToSort& job, TSortingMethod method, const SortingProgress& progress,
            const TJobFilesChange* written = nullptr)
      : job_(job), method_(method), progress_(progress), written_(written) {}

  TSortingResult Run() {
    if (!Continue()) return Cancelled();
    // Finishing a save a crash cut short writes the job too; the sort may
    // take long, so the hold is asked again before its own change.
    AskJobHold(job_.AskHold, JobWrite::Sort);
    // The job's folder is opened once for the sort's reads: a member's link
    // at its name, or at the data tree's, gets none of theirs sorted as the
    // job's.
    const OpenedJobFolder folder(job_.DataRoot, job_.FolderNumber);
    folder_ = &folder;
    CompleteInterruptedJobSave(folder, job_.JobNumber);
    ReadTypes();
    const bool byMark = method_ == TSortingMethod::PhysicallyByMajorMarkOnly ||
                        method_ == TSortingMethod::PhysicallyByAnyPieceMark;
    const int lastTypeRead = byMark ? kMaterialTypeCount : kTypesWithPieceTotals;
    for (int type = 1; type <= lastTypeRead; ++type)
      if (present_[Index(type)]) lines_[Index(type)] = ReadLinesOfType(type);

    if (byMark && !SortByPieceMark()) return result_;
    if (!SortBySize()) return result_;

    if (written_ != nullptr) change_ = WithSortChange(*written_, std::move(change_));
    AskJobHold(job_.AskHold, JobWrite::Sort);
    ApplyJobFilesChange(job_.DataRoot, job_.FolderNumber, job_.JobNumber, std::move(change_),
                        FenceOfJobHold(job_.AskHold, JobWrite::Sort));
    result_.Outcome = TSortingOutcome::Sorted;
    if (!result_.MajorMarkRefusal) result_.CompletionMessage = CompletionMessageFor(method_);
    return result_;
  }

 private:
  static std::size_t Index(int type) { return static_cast<std::size_t>(type); }
  std::string Path(int type) const {
    return GetMaterialFilePath(type, job_.DataRoot, job_.FolderNumber, job_.JobNumber);
  }
  bool Continue() const { return !progress_ || progress_(); }

  // The new content of path in the change written first; nullptr when that
  // change leaves it as it is on the disk.
  const std::string* Written(const std::string& path, bool& removed) const {
    removed = false;
    if (written_ == nullptr) return nullptr;
    for (const auto& [writtenPath, bytes] : written_->Replaced)
      if (writtenPath == path) return &bytes;
    removed = std::find(written_->Removed.begin(), written_->Removed.end(), path) != written_->Removed.end();
    return nullptr;
  }
  void ReadTypes() {
    bool removed = false;
    const std::string* bytes =
        Written(GetJobTypesPath(job_.DataRoot, job_.FolderNumber, job_.JobNumber), removed);
    if (bytes == nullptr || bytes->size() < static_cast<std::size_t>(kMaterialTypeCount) + 1) {
      ReadJobTypes(*folder_, job_.JobNumber, dimensionSystem_, present_);
      return;
    }
    dimensionSystem_ = (*bytes)[0];
    for (int type = 1; type <= kMaterialTypeCount; ++type)
      present_[Index(type)] = (*bytes)[Index(type)] == '1';
  }
  TTypeLines ReadLinesOfType(int type) {
    bool removed = false;
    if (const std::string* bytes = Written(Path(type), removed))
      return DecodeTypeLines(*bytes, Path(type), type);
    if (removed) {
      TTypeLines missing;
      missing.Damaged = true;
      missing.Problem = ItemReadErrorMessage(type, {});
      return missing;
    }
    return ReadTypeLines(*folder_, Path(type), type, buffer_);
  }
  // The journal lists only files that are there, so that a change of a few
  // files takes a few steps.
  void RemoveWherePresent(const std::string& path) {
    const std::string through = folder_->PathOf(path);
    if (NamingTheJobFolder(*folder_, [&] { return FileExists(through).Present(); }))
      change_.Removed.push_back(path);
  }

  TSortingResult Cancelled() {
    result_.Outcome = TSortingOutcome::Cancelled;
    return result_;
  }
  bool Refuse(std::string message) {
    result_.Outcome = TSortingOutcome::Refused;
    result_.Messages.push_back(std::move(message));
    return false;
  }
  bool Cancel() {
    result_.Outcome = TSortingOutcome::Cancelled;
    return false;
  }

  // Where a line of the entry order is held: its type's list and its place there.
  struct LineAt {
    int type;
    std::size_t index;
  };

  // The job in entry order, or a refusal when its files cannot give it whole.
  bool LinesInEntryOrder(std::vector<LineAt>& ordered) {
    const std::string unsortPath = folder_->PathOf(GetUnsortPath({}, 0, job_.JobNumber));
    if (NamingTheJobFolder(*folder_, [&] { return FileExists(unsortPath).Absent(); })) return true;
    std::string entryOrder;
    ReadUnsortFile(*folder_, job_.JobNumber, entryOrder);
    std::array<std::size_t, kMaterialTypeCount + 1> taken{};
    std::array<std::size_t, kMaterialTypeCount + 1> listed{};
    for (const char byte : entryOrder) ++listed[static_cast<unsigned char>(byte)];
    for (const char byte : entryOrder) {
      const int type = static_cast<unsigned char>(byte);
      const TTypeLines& file = lines_[Index(type)];
      if (file.Damaged) return Refuse(CannotSortPhysically(file.Problem));
      if (!present_[Index(type)] || taken[Index(type)] >= file.Lines.size()) break;
      ++taken[Index(type)];
    }
    // Every line of every item file must have its place in the entry order,
    // or rewriting the files would lose it.
    for (int type = 1; type <= kMaterialTypeCount; ++type) {
      const TTypeLines& file = lines_[Index(type)];
      if (file.Damaged) return Refuse(CannotSortPhysically(file.Problem));
      if (listed[Index(type)] != file.Lines.size() || taken[Index(type)] != listed[Index(type)]) {
        return Refuse(
            "The job cannot be physically sorted because its files do not agree: its list of items "
            "names " +
            std::to_string(listed[Index(type)]) + " items of the material type " +
            MaterialTypeName(type, true, true, false) + ", and their file holds " +
            std::to_string(file.Lines.size()) + "." + DoubleLineBreak + kNotAltered);
      }
    }
    taken.fill(0);
    posix::ReserveLargeList(ordered, entryOrder.size());
    for (const char byte : entryOrder) {
      const int type = static_cast<unsigned char>(byte);
      ordered.push_back({type, taken[Index(type)]++});
    }
    return true;
  }

  // The lines stay where they were read until the new order is known; their
  // keys, built once over the whole job, are kept for the size sort.
  bool SortByPieceMark() {
    std::vector<LineAt> at;
    if (!LinesInEntryOrder(at)) return false;
    if (at.empty()) return true;
    std::vector<const TMaterialItem*> lines;
    posix::ReserveLargeList(lines, at.size());
    for (const LineAt& line : at) lines.push_back(&lines_[Index(line.type)].Lines[line.index]);
    std::vector<TSizeSortKey> keys = BuildSizeSortKeys(lines);
    const auto kind = method_ == TSortingMethod::PhysicallyByMajorMarkOnly ? TPieceMarkSortKind::MajorMarkOnly
                                                                           : TPieceMarkSortKind::AnyPieceMark;
    const TPieceMarkOrder sorted = PieceMarkOrder(lines, keys, kind, job_.NormalPieceMarkScheme, progress_);
    if (sorted.Cancelled) return Cancel();
    std::vector<std::size_t> newOrder;  // the lines' entry-order places, in their new order
    if (!sorted.Refusal.empty()) {
      // The job stays in its order; it is still sorted by size below.
      result_.MajorMarkRefusal = true;
      result_.Messages.push_back(sorted.Refusal);
      newOrder.resize(at.size());
      std::iota(newOrder.begin(), newOrder.end(), 0);
      KeepKeysByType(std::move(keys), at, newOrder);
      return true;
    }
    std::string entryOrder;
    entryOrder.reserve(sorted.Lines.size());
    std::array<std::vector<std::size_t>, kMaterialTypeCount + 1> from;
    newOrder.reserve(sorted.Lines.size());
    for (const TPieceMarkOrderLine& ordered : sorted.Lines) {
      const LineAt& line = at[ordered.Line];
      entryOrder += static_cast<char>(line.type);
      from[Index(line.type)].push_back(line.index);
      lines_[Index(line.type)].Lines[line.index].Quantity = ordered.Quantity;
      keys[ordered.Line].Quantity = ordered.Quantity;
      newOrder.push_back(ordered.Line);
    }
    KeepKeysByType(std::move(keys), at, newOrder);
    for (int type = 1; type <= kMaterialTypeCount; ++type) {
      if (lines_[Index(type)].Lines.empty()) continue;
      KeepInOrder(lines_[Index(type)].Lines, from[Index(type)]);
      change_.Replaced.emplace_back(Path(type), ItemFileBytes(type, lines_[Index(type)].Lines));
    }
    change_.Replaced.emplace_back(GetUnsortPath(job_.DataRoot, job_.FolderNumber, job_.JobNumber),
                                  std::move(entryOrder));
    return true;
  }

  // Keeps the keys of the lines in newOrder for the size sort, in place:
  // type by type, each type's in its new order.
  void KeepKeysByType(std::vector<TSizeSortKey>&& keys, const std::vector<LineAt>& at,
                      const std::vector<std::size_t>& newOrder) {
    std::array<std::size_t, kMaterialTypeCount + 2> next{};
    for (const std::size_t line : newOrder) ++next[Index(at[line].type) + 1];
    for (int type = 1; type <= kMaterialTypeCount; ++type) {
      next[Index(type) + 1] += next[Index(type)];
      keysOfType_[Index(type)] = {next[Index(type)], next[Index(type) + 1] - next[Index(type)]};
    }
    std::vector<std::size_t> from(newOrder.size());
    for (const std::size_t line : newOrder) from[next[Index(at[line].type)]++] = line;
    KeepInOrder(keys, from);
    keys_ = std::move(keys);
    keysBuilt_ = true;
  }

  std::span<const TSizeSortKey> KeysOfType(int type) const {
    const auto [start, count] = keysOfType_[Index(type)];
    return std::span<const TSizeSortKey>(keys_).subspan(start, count);
  }

  bool SortBySize() {
    const bool physical = method_ == TSortingMethod::PhysicallyBySize;
    // Refusals that need no sorting come first, before any time is spent.
    for (int type = 1; type <= kTypesWithPieceTotals; ++type) {
      if (!present_[Index(type)]) continue;
      const TTypeLines& file = lines_[Index(type)];
      if (file.Damaged && physical) return Refuse(CannotSortPhysically(file.Problem));
      if (!physical && file.Lines.size() > static_cast<std::size_t>(kMaxSortableLinesOfOneType))
        return Refuse(TooManyLinesMessage(type, file.Lines.size()));
    }
    for (int type = 1; type <= kTypesWithPieceTotals; ++type)
      if (present_[Index(type)] && lines_[Index(type)].Damaged)
        result_.Messages.push_back(lines_[Index(type)].Problem);

    TPieceTotals totals{};
    std::string entryOrder;
    for (int type = 1; type <= kTypesWithPieceTotals; ++type) {
      const std::string sortedPath =
          GetSortedMaterialFilePath(type, job_.DataRoot, job_.FolderNumber, job_.JobNumber);
      if (!present_[Index(type)]) {
        RemoveWherePresent(sortedPath);
        continue;
      }
      std::vector<TMaterialItem>& lines = lines_[Index(type)].Lines;
      std::int64_t total = 0;
      for (const TMaterialItem& line : lines) total += line.Quantity;
      totals[Index(type)] = static_cast<std::int32_t>(total);

      // Without the piece-mark sort's keys each type builds its own: small
      // tables that stay in the cache beat one pass over the whole job.
      TTypeSizeSort sorted = keysBuilt_ ? SortTypeLinesBySize(type, lines, KeysOfType(type), progress_)
                                        : SortTypeLinesBySize(type, lines, progress_);
      if (sorted.Cancelled) return Cancel();
      if (!physical) {
        change_.Replaced.emplace_back(
            sortedPath, EncodeSortedItemEntries(sorted.Entries, static_cast<int>(lines.size())));
        continue;
      }
      const int kept = static_cast<int>(sorted.Entries.size());
      if (kept > kMaxSortableLinesOfOneType) return Refuse(TooManyLinesMessage(type, sorted.Entries.size()));
      // The lines are not needed in their old order again.
      std::vector<std::size_t> from;
      from.reserve(sorted.Entries.size());
      for (const TSortedItemEntry& entry : sorted.Entries) {
        from.push_back(static_cast<std::size_t>(entry.RecordNumber - 1));
        if (entry.CombinedQuantity != 0) lines[from.back()].Quantity = entry.CombinedQuantity;
      }
      KeepInOrder(lines, from);
      change_.Replaced.emplace_back(Path(type), ItemFileBytes(type, lines));
      std::vector<TSortedItemEntry> inOrder;
      inOrder.reserve(sorted.Entries.size());
      for (int record = 1; record <= kept; ++record) inOrder.push_back({record, 0});
      change_.Replaced.emplace_back(sortedPath, EncodeSortedItemEntries(inOrder, kept));
      entryOrder.append(static_cast<std::size_t>(kept), static_cast<char>(type));
    }
    change_.Replaced.emplace_back(GetItemQuantitiesPath(GetFolderDirectory(job_.DataRoot, job_.FolderNumber),
                                                        GetJobFileSuffix(job_.JobNumber)),
                                  ItemQuantitiesFileBytes(totals));
    RemoveWherePresent(LengthNestingResultFileName(job_.DataRoot, job_.FolderNumber, job_.JobNumber));
    RemoveWherePresent(PlateNestingResultFileName(job_.DataRoot, job_.FolderNumber, job_.JobNumber));

    if (physical) {
      // Main Members head assemblies for shipping; a list sorted by size has none.
      present_[kTypeMainMember] = false;
      RemoveWherePresent(Path(kTypeMainMember));
      const std::string unsortPath = GetUnsortPath(job_.DataRoot, job_.FolderNumber, job_.JobNumber);
      if (entryOrder.empty())
        RemoveWherePresent(unsortPath);
      else
        change_.Replaced.emplace_back(unsortPath, std::move(entryOrder));
      change_.Replaced.emplace_back(GetJobTypesPath(job_.DataRoot, job_.FolderNumber, job_.JobNumber),
                                    JobTypesFileBytes(dimensionSystem_, present_));
    }
    return true;
  }

  const TJobToSort& job_;
  TSortingMethod method_;
  const SortingProgress& progress_;
  const TJobFilesChange* written_;
  // The job's folder as Run opened it, for the whole of the run.
  const OpenedJobFolder* folder_ = nullptr;
  char dimensionSystem_ = 'E';
  TTypesPresent present_{};
  JobLines lines_;
  // Set once the piece-mark sort built them: the keys of the lines, type by
  // type, each type's where KeysOfType finds them.
  bool keysBuilt_ = false;
  std::vector<TSizeSortKey> keys_;
  std::array<std::pair<std::size_t, std::size_t>, kMaterialTypeCount + 1> keysOfType_{};
  WholeFileBuffer buffer_;
  TJobFilesChange change_;
  TSortingResult result_;
};

}  // namespace

TSortingResult SortJob(const TJobToSort& job, TSortingMethod method, const SortingProgress& progress) {
  return JobSorter(job, method, progress).Run();
}

TSortingResult WriteAndSortJob(const TJobToSort& job, TSortingMethod method, const TJobFilesChange& written,
                               const SortingProgress& progress) {
  if (method != TSortingMethod::PhysicallyBySize && method != TSortingMethod::NonPhysicallyBySize)
    throw KvError("Only a sort by size can be made with the change written before it.");
  return JobSorter(job, method, progress, &written).Run();
}

}  // namespace kv
