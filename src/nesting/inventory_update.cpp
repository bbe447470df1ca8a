/*
 * Carries a finished nest's Stocks records into the in-house job by way of plain values in memory.
 * The job's folder and number are worked out first, then the records are decoded and counted, so a
 * bad name or a bad Stocks file raises before the job is looked at. The job is read as one item
 * vector per type plus a byte string of types, the entry order; these merge into a single line
 * list, the entries are applied to it, and the list is split up again for comparison with what was
 * read. The hold is asked before an interrupted save is completed and again before the new files
 * are written.
 */
#include "nesting/inventory_update.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <string_view>
#include <tuple>
#include <utility>

#include "dimensions/lengths.h"
#include "files/file_folder_ops.h"
#include "files/retrying_file_ops.h"
#include "nesting/nest_work_folder.h"
#include "shared/kv_error.h"
#include "shared/string_routines.h"
#include "store/item_files.h"
#include "store/item_record_codec.h"
#include "store/job_files.h"
#include "store/job_paths.h"
#include "store/job_save.h"
#include "store/material_types.h"

namespace kv {
namespace {

// Both sides of a stock comparison are cut to this byte, so an item and a record that differ in
// higher bits alone still match.
constexpr int kLowByte = 0xFF;
// A damaged or foreign Stocks file is refused before it is read whole.
constexpr std::int64_t kLargestReadableStocksFile = 64 * 1024 * 1024;
// Lines of the shortfall message before the rest are only counted.
constexpr std::size_t kShortfallLinesShown = 15;

// What a used stock must match: the item's type, sizes, length, grade and
// camber, compared as the item records hold them.
struct StockKey {
  int type = 0, desc1 = 0, desc2 = 0, desc3 = 0, length = 0;
  char prefix = ' ';
  int grade = 0;
  std::string suffix;
  int camber = 0;
  // Every field takes part, because two stocks that compare equal here share one candidate list
  // and would be taken for each other. The tuple holds references, so it must not outlive the key.
  auto Tie() const { return std::tie(type, desc1, desc2, desc3, length, prefix, grade, suffix, camber); }
  bool operator<(const StockKey& other) const { return Tie() < other.Tie(); }
};

// Masks Desc3 and Camber and trims the suffix just as CombineStocksRecords does. If the two places
// differed, stocks present in the job would be reported as shortfalls.
StockKey KeyOfItem(const TMaterialItem& item) {
  return {item.MaterialType,
          item.Desc1,
          item.Desc2,
          item.Desc3 & kLowByte,
          item.ItemLength,
          item.GradePrefix,
          item.Grade,
          std::string(TrimItemRecordTextEnd(item.GradeSuffix)),
          item.Camber & kLowByte};
}

// No masking here, since CombineStocksRecords has done it. The length is a parameter because one
// entry gives two keys: its used length to find stocks and its drop length to index the new item.
StockKey KeyOfEntry(const TInventoryStocksEntry& entry, int length) {
  return {entry.MaterialType, entry.Desc1, entry.Desc2,       entry.Desc3, length,
          entry.GradePrefix,  entry.Grade, entry.GradeSuffix, entry.Camber};
}

// The items of one key in entry order; those before head are used up.
struct Candidates {
  // Positions in the line list rather than pointers, because appending a drop can move the lines
  // in memory.
  std::vector<std::size_t> at;
  // Moves forward only, so items already used up are not scanned again by later entries of the
  // same key.
  std::size_t head = 0;
};

// The entry's count becomes the quantity of a single line: 12 equal drops add one line of 12, not
// 12 lines.
TMaterialItem DropItem(const TInventoryStocksEntry& entry) {
  TMaterialItem item;
  item.MaterialType = entry.MaterialType;
  item.Quantity = entry.Count;
  item.Desc1 = entry.Desc1;
  item.Desc2 = entry.Desc2;
  item.Desc3 = entry.Desc3;
  item.ItemLength = entry.DropLength;
  item.GradePrefix = entry.GradePrefix;
  item.Grade = entry.Grade;
  item.GradeSuffix = entry.GradeSuffix;
  item.Camber = entry.Camber;
  return item;
}

// The job of a folder directory "<root>/Data/Data_0009" and a suffix "_0012".
struct JobLocation {
  std::string root;
  int folder = 0;
  int job = 0;
};

// Returns 0 for anything but exactly four digits. "0012" gives 12; "0000" also gives 0, so
// LocateJob refuses it like a malformed number.
int FourDigitNumber(std::string_view digits) {
  if (digits.size() != 4 ||
      !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return 0;
  return std::stoi(std::string(digits));
}

JobLocation LocateJob(const std::string& folderDirectory, const std::string& suffix) {
  constexpr std::string_view marker = "/Data/Data_";
  JobLocation location;
  // The last marker counts, so a root that itself contains such a folder still splits correctly.
  // "/srv/kv/Data/Data_0009" gives the root "/srv/kv" and folder 9; a trailing slash would make
  // the number five characters long and be refused.
  const std::size_t at = folderDirectory.rfind(marker);
  if (at != std::string::npos) {
    location.root = folderDirectory.substr(0, at);
    location.folder = FourDigitNumber(std::string_view(folderDirectory).substr(at + marker.size()));
  }
  if (suffix.size() == 5 && suffix[0] == '_')
    location.job = FourDigitNumber(std::string_view(suffix).substr(1));
  if (location.folder == 0 || location.job == 0)
    throw KvError("The in-house inventory job " + folderDirectory + " " + suffix +
                  " is not a job of the data tree, so the inventory was not updated.");
  return location;
}

// The in-house job as its files hold it.
struct InventoryJob {
  char dimensionSystem = 'E';
  TTypesPresent typesPresent{};
  std::string entryOrder;
  ByMaterialType<std::vector<TMaterialItem>> items;
};

[[noreturn]] void RaiseDisagreement(int type, int listed, int inFile) {
  throw KvError(
      "The files of the in-house inventory job do not agree with each other: its entry order lists " +
      std::to_string(listed) + " " + MaterialTypeName(type, false, false, false) +
      " items, its item file holds " + std::to_string(inFile) + "." + DoubleLineBreak +
      "The inventory was not updated.");
}

InventoryJob ReadInventoryJob(const JobLocation& at) {
  InventoryJob job;
  ReadJobTypes(at.root, at.folder, at.job, job.dimensionSystem, job.typesPresent);
  // A missing entry-order file leaves the order empty, which passes the check below only when no
  // type has items.
  if (FileExists(GetUnsortPath(at.root, at.folder, at.job)).Present())
    ReadUnsortFile(at.root, at.folder, at.job, job.entryOrder);
  ByMaterialType<int> listed{};
  // The cast keeps a byte above 127 from becoming a negative index.
  for (char type : job.entryOrder) ++listed[static_cast<unsigned char>(type)];
  for (int type = 1; type <= kMaterialTypeCount; ++type) {
    auto& items = job.items[static_cast<std::size_t>(type)];
    if (job.typesPresent[static_cast<std::size_t>(type)]) {
      // A record that cannot be read stops the update: writing the job back
      // would replace it with the placeholder line and lose it.
      TMaterialItemFile file =
          ReadMaterialItemFile(GetMaterialFilePath(type, at.root, at.folder, at.job), type, true);
      items = std::move(file.Items);
    }
    const int inFile = static_cast<int>(items.size());
    // LinesInEntryOrder takes one item per byte without checking bounds, so it depends on these
    // counts being equal for each type.
    if (inFile != listed[static_cast<std::size_t>(type)])
      RaiseDisagreement(type, listed[static_cast<std::size_t>(type)], inFile);
  }
  return job;
}

// Each type has its own read position. An entry order of types 1, 2, 1 yields the first item of
// type 1, the first of type 2, then the second of type 1.
TMaterialList LinesInEntryOrder(const InventoryJob& job) {
  TMaterialList lines;
  lines.reserve(job.entryOrder.size());
  ByMaterialType<std::size_t> next{};
  for (char byte : job.entryOrder) {
    const auto type = static_cast<std::size_t>(static_cast<unsigned char>(byte));
    lines.push_back(job.items[type][next[type]++]);
  }
  return lines;
}

// The files that differ between the job as read and its new lines.
TJobFilesChange ChangeOfFiles(const JobLocation& at, const InventoryJob& before, TMaterialList& lines) {
  ByMaterialType<std::vector<TMaterialItem>> after;
  std::string entryOrder;
  entryOrder.reserve(lines.size());
  // The reverse of LinesInEntryOrder: lines keep their relative order within a type, so an
  // untouched type compares equal to what was read.
  for (const TMaterialItem& line : lines) {
    after[static_cast<std::size_t>(line.MaterialType)].push_back(line);
    entryOrder += static_cast<char>(line.MaterialType);
  }
  TJobFilesChange change;
  bool presenceChanged = false;
  TTypesPresent present{};
  for (int type = 1; type <= kMaterialTypeCount; ++type) {
    const auto index = static_cast<std::size_t>(type);
    present[index] = !after[index].empty();
    if (present[index] != !before.items[index].empty()) presenceChanged = true;
    // A type whose items are unchanged has its file left alone. When a stock merely drops from 10
    // to 7, its one item file is replaced, and the entry order and type presence stay as they are.
    if (after[index] == before.items[index]) continue;
    const std::string path = GetMaterialFilePath(type, at.root, at.folder, at.job);
    if (after[index].empty()) {
      change.Removed.push_back(path);
    } else {
      change.Replaced.emplace_back(path, EncodeMaterialItemFile(type, after[index]));
    }
  }
  if (entryOrder != before.entryOrder) {
    const std::string path = GetUnsortPath(at.root, at.folder, at.job);
    if (entryOrder.empty()) {
      change.Removed.push_back(path);
    } else {
      change.Replaced.emplace_back(path, entryOrder);
    }
  }
  // Presence changes when a type loses its last item or gains its first, and then the Types file
  // must go into the same change as the item files.
  if (presenceChanged)
    change.Replaced.emplace_back(GetJobTypesPath(at.root, at.folder, at.job),
                                 JobTypesFileBytes(before.dimensionSystem, present));
  return change;
}

// The second entry is a copy so that its count can be levelled first; the default equality would
// otherwise compare counts too.
bool SameStock(const TInventoryStocksEntry& a, TInventoryStocksEntry b) {
  b.Count = a.Count;
  return a == b;
}

// Falls back to the raw number when the conversion reports an error, so the message still shows a
// length, such as 193/16".
std::string LengthText(int sixteenths) {
  std::string text;
  bool error = false;
  SixteenthsToFeetInchesText(sixteenths, text, error);
  return error ? std::to_string(sixteenths) + "/16\"" : text;
}

}  // namespace

std::vector<TInventoryStocksEntry> CombineStocksRecords(const std::vector<TStocksRecord>& records) {
  std::vector<TInventoryStocksEntry> entries;
  for (const TStocksRecord& record : records) {
    TInventoryStocksEntry entry;
    entry.MaterialType = record.MaterialType & kLowByte;
    entry.UsedLength = record.StockLengthUsed;
    entry.DropLength = record.DropLength;
    entry.Desc1 = record.Desc1;
    entry.Desc2 = record.Desc2;
    entry.Desc3 = record.Desc3 & kLowByte;
    entry.GradePrefix = record.GradePrefix;
    entry.Grade = record.Grade;
    entry.GradeSuffix = std::string(TrimItemRecordTextEnd(record.GradeSuffix));
    entry.Camber = record.Camber & kLowByte;
    // Compares with the last entry alone, which keeps file order: A, A, B, A becomes three
    // entries. At the count limit a new entry starts, so 9001 equal records give entries of 9000
    // and 1.
    if (!entries.empty() && entries.back().Count < kMaxStocksEntryCount && SameStock(entries.back(), entry)) {
      ++entries.back().Count;
      continue;
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

TInventoryUpdateResult ApplyStocksToInventoryLines(const std::vector<TInventoryStocksEntry>& entries,
                                                   TMaterialList& lines) {
  TInventoryUpdateResult result;
  std::map<StockKey, Candidates> index;
  std::vector<bool> gone(lines.size(), false);
  ByMaterialType<int> typeCount{};
  int jobCount = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const int type = lines[i].MaterialType;
    if (IsValidMaterialType(type)) ++typeCount[static_cast<std::size_t>(type)];
    ++jobCount;
    // A line without quantity is not offered as a stock, but it has been counted above because it
    // still occupies a line under the limits.
    if (lines[i].Quantity > 0) index[KeyOfItem(lines[i])].at.push_back(i);
  }

  for (const TInventoryStocksEntry& entry : entries) {
    if (entry.UsedLength >= 1) {
      int count = entry.Count;
      // An unknown key creates an empty list here, which leads straight to the shortfall below.
      // The reference stays valid because a map does not move its elements.
      Candidates& candidates = index[KeyOfEntry(entry, entry.UsedLength)];
      while (count > 0) {
        while (candidates.head < candidates.at.size() &&
               (gone[candidates.at[candidates.head]] || lines[candidates.at[candidates.head]].Quantity <= 0))
          ++candidates.head;
        if (candidates.head == candidates.at.size()) {
          // Nothing left to take: the job changed since the nest.
          result.Shortfalls.push_back({entry, count});
          break;
        }
        const std::size_t at = candidates.at[candidates.head];
        TMaterialItem& item = lines[at];
        // With lines of 3 and 5 and a count of 4, the first line goes and 1 is left to take, so
        // the second falls to 4. An equal count takes the other branch, so no line is left at
        // zero.
        if (count < item.Quantity) {
          item.Quantity -= count;
          result.StocksRemoved += count;
          count = 0;
        } else {
          count -= item.Quantity;
          result.StocksRemoved += item.Quantity;
          // The line is marked rather than erased, since erasing would shift the positions held in
          // the index.
          gone[at] = true;
          --typeCount[static_cast<std::size_t>(item.MaterialType)];
          --jobCount;
        }
      }
    }
    // The drop is added even when the removal above fell short. Removal comes first, so a line it
    // frees can make room for the drop.
    if (entry.DropLength >= 1) {
      const bool jobFull = jobCount >= kMaxMaterialListLines;
      const bool typeFull =
          typeCount[static_cast<std::size_t>(entry.MaterialType)] >= kMaxMaterialLinesOfOneType;
      if (jobFull || typeFull) {
        // The job limit is named when both are reached, and a later refusal overwrites the reason
        // of an earlier one.
        result.OverflowReason =
            jobFull ? TInventoryOverflowReason::JobLimit : TInventoryOverflowReason::TypeLimit;
        ++result.RefusedInsertions;
        continue;
      }
      lines.push_back(DropItem(entry));
      // Keeps one mark per line; the loops index both lists by the same position.
      gone.push_back(false);
      // Indexing the new item lets a later entry of this nest use it as a stock.
      index[KeyOfEntry(entry, entry.DropLength)].at.push_back(lines.size() - 1);
      ++typeCount[static_cast<std::size_t>(entry.MaterialType)];
      ++jobCount;
      ++result.DropItemsAdded;
    }
  }

  // Closes the gaps in one pass without reordering. The test for equal positions avoids moving a
  // line onto itself.
  std::size_t kept = 0;
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (!gone[i]) {
      if (kept != i) lines[kept] = std::move(lines[i]);
      ++kept;
    }
  lines.resize(kept);
  return result;
}

TInventoryUpdateResult UpdateInHouseInventory(const std::string& inventoryDriveAndPath,
                                              const std::string& inHouseJobFilenameSuffix,
                                              const std::string& stocksFilePath,
                                              const JobHoldCheck& askHold) {
  const JobLocation at = LocateJob(inventoryDriveAndPath, inHouseJobFilenameSuffix);
  // The Stocks file is read, and erased, through the work folder opened
  // here: a member's link at the nest's job's folder gets no file of theirs
  // read as the nest's, nor anything erased.
  const auto work = OpenNestWorkFolder(JobFolderOfFile(stocksFilePath));
  const std::string stocksFile = NestWorkFilePath(work.get(), stocksFilePath);
  std::string stocksBytes;
  // False means the file exceeds the size limit; a failure to read it raises instead.
  if (!NamingTheNestWorkFolder(work.get(), [&] {
        return ReadFileStartWithRetries(stocksFile, -1, stocksBytes, kLargestReadableStocksFile);
      }))
    throw KvError("The Stocks file " + stocksFilePath +
                  " is too long to be a nest's, so the inventory was not updated.");
  const std::vector<TInventoryStocksEntry> entries = CombineStocksRecords(DecodeStocksRecords(stocksBytes));

  // A change of the job cut short by a crash is finished before it is read;
  // that writes the job too.
  AskJobHold(askHold, JobWrite::Lines);
  CompleteInterruptedJobSave(at.root, at.folder, at.job);
  // Must follow the completion of an interrupted save, or the update would be computed from a
  // half-changed job.
  const InventoryJob before = ReadInventoryJob(at);
  TMaterialList lines = LinesInEntryOrder(before);
  TInventoryUpdateResult result = ApplyStocksToInventoryLines(entries, lines);
  TJobFilesChange change = ChangeOfFiles(at, before, lines);
  // When nothing differs, the hold is not asked again and the job's files are not written, but the
  // Stocks file is still erased.
  if (!change.Replaced.empty() || !change.Removed.empty()) {
    AskJobHold(askHold, JobWrite::Lines);
    ApplyJobFilesChange(at.root, at.folder, at.job, std::move(change),
                        FenceOfJobHold(askHold, JobWrite::Lines));
  }
  // The job holds the update now, so a Stocks file that cannot be erased
  // does not turn it into a failure: it stays behind in the work folder like
  // the work files of an aborted nest, and nothing reads it again.
  DeleteFileIfPresent(stocksFile, false);
  return result;
}

std::string InventoryInsertionOverflowText(TInventoryOverflowReason reason) {
  if (reason == TInventoryOverflowReason::None) return {};
  std::string text =
      "One or more items scheduled for insertion into the inventory file could not be inserted." +
      DoubleLineBreak + "The reason for this is that the inventory file already contained the " + "limit of ";
  if (reason == TInventoryOverflowReason::TypeLimit) {
    text += std::to_string(kMaxMaterialLinesOfOneType) + " items per any one material type.";
  } else {
    text += std::to_string(kMaxMaterialListLines) + " items per any one job.";
  }
  return text + DoubleLineBreak + "Inserting new items would have exceeded this limit, so the items were " +
         "omitted.";
}

std::string InventoryShortfallText(const std::vector<TInventoryShortfall>& shortfalls) {
  if (shortfalls.empty()) return {};
  std::string text =
      "Some stocks that the nest used could not be found in the in-house inventory, so they were not removed "
      "from it:" +
      LineBreak;
  // Of 18 shortfalls, 15 are listed and the closing line says "and 3 more."
  for (std::size_t i = 0; i < shortfalls.size() && i < kShortfallLinesShown; ++i) {
    const TInventoryShortfall& shortfall = shortfalls[i];
    text += LineBreak + std::to_string(shortfall.NotFound) + " x " +
            MaterialTypeName(shortfall.Entry.MaterialType, false, false, false) + ", " +
            LengthText(shortfall.Entry.UsedLength);
  }
  if (shortfalls.size() > kShortfallLinesShown)
    text += LineBreak + "and " + std::to_string(shortfalls.size() - kShortfallLinesShown) + " more.";
  return text + DoubleLineBreak +
         "Another user may have changed the in-house inventory job since the nest began.  The rest of the "
         "update was made; please check the in-house inventory.";
}

}  // namespace kv
