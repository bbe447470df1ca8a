/*
 * Turns a list of stock plates into file words and back, and keeps such a list ordered and merged.
 * A write builds the whole file in memory before anything is saved, then stores the same bytes for
 * the job and, on request, as the default. A read takes the job's file when there is one, else the
 * default, and parses it in one pass. PutPlate and TakePlate must go through the fields in the
 * same order, since the words carry no tags. Merging looks only at neighbours, so equal plates
 * have to be brought together by the sort first.
 */
#include "nesting/plate_nesting_values.h"

#include <algorithm>
#include <optional>

#include "files/file_folder_ops.h"
#include "files/read_in_system_folder.h"
#include "files/retrying_file_ops.h"
#include "files/save_in_system_folder.h"
#include "nesting/plate_word_file.h"
#include "shared/kv_error.h"
#include "shared/string_routines.h"
#include "store/job_paths.h"
#include "store/new_material_item.h"
#include "store/opened_job_folder.h"
#include "store/price_units.h"

namespace kv {
namespace {

// Writing and reading share this count; a difference between them would shift every field after
// the suffix.
constexpr int kSuffixCells = kGradeSuffixWidth;

// Undoes the blank padding PutPlate adds, so that a suffix read back matches an unpadded one in
// the exact comparison of StockPlatesAreEqual. An all-blank suffix becomes empty.
std::string TrimTrailingBlanksOf(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// The index counts from 1 and serves only to name the plate in messages.
void PutPlate(PlateWordWriter& words, const StockPlateRecord& plate, int index) {
  const std::string where = "stock plate " + std::to_string(index);
  words.Put(plate.mattype, where + ", material type");
  words.Put(plate.quantity, where + ", quantity");
  words.Put(plate.descrip1, where + ", thickness");
  words.Put(plate.descrip2, where + ", width");
  // Bar grating stores a designation here and no camber below; every other type does the reverse.
  // Either way a plate takes 10 words and 12 suffix cells, 22 in all. The field left out is lost
  // and reads back as 0.
  if (plate.mattype == kTypeBarGrating) words.Put(plate.descrip3, where + ", designation");
  words.Put(plate.length, where + ", length");
  // Through unsigned char, as a code above 127 would turn negative where char is signed.
  words.Put(static_cast<unsigned char>(plate.grade_prefix), where + ", grade prefix");
  words.Put(plate.grade, where + ", grade");
  // A suffix longer than the field is cut without an error and a shorter one is padded: "A" gives
  // one letter and 11 blanks.
  std::string suffix = plate.grade_suffix.substr(0, kSuffixCells);
  suffix.resize(kSuffixCells, ' ');
  for (char c : suffix) words.Put(static_cast<unsigned char>(c), where + ", grade suffix");
  if (plate.mattype != kTypeBarGrating) words.Put(plate.camber, where + ", camber");
  words.Put(plate.cut_or_kerf, where + ", kerf");
  words.Put(plate.flip_indicator ? 1 : 0, where + ", flips");
}

// Each Next moves the reader on by one word, so the statements must stay in the order PutPlate
// writes.
StockPlateRecord TakePlate(NestingWordReader& words) {
  StockPlateRecord plate;
  plate.mattype = words.Next();
  plate.quantity = words.Next();
  plate.descrip1 = words.Next();
  plate.descrip2 = words.Next();
  plate.descrip3 = plate.mattype == kTypeBarGrating ? words.Next() : 0;
  plate.length = words.Next();
  plate.grade_prefix = CharacterOfWordCell(words.Next());
  plate.grade = words.Next();
  std::string suffix;
  for (int i = 0; i < kSuffixCells; ++i) suffix.push_back(CharacterOfWordCell(words.Next()));
  plate.grade_suffix = TrimTrailingBlanksOf(suffix);
  plate.camber = plate.mattype == kTypeBarGrating ? 0 : words.Next();
  plate.cut_or_kerf = words.Next();
  // Any word other than 1 reads as no flips.
  plate.flip_indicator = words.Next() == 1;
  return plate;
}

// -1, 0 or 1 as a sorts before, with or after b.
int CompareStockPlates(const StockPlateRecord& a, const StockPlateRecord& b) {
  // Called with a before b this sorts upwards; the calls that pass b first sort downwards. For
  // thicknesses 8 and 4, ascending(4, 8) is -1, so the plate of 8 comes first.
  auto ascending = [](auto x, auto y) { return x < y ? -1 : (x > y ? 1 : 0); };
  if (int c = ascending(a.mattype, b.mattype)) return c;
  if (int c = ascending(b.descrip1, a.descrip1)) return c;
  if (int c = ascending(b.grade, a.grade)) return c;
  if (int c =
          ascending(static_cast<unsigned char>(a.grade_prefix), static_cast<unsigned char>(b.grade_prefix)))
    return c;
  if (int c = CompareStringsNaturally(a.grade_suffix, b.grade_suffix, false)) return c;
  if (int c = ascending(b.camber, a.camber)) return c;
  if (int c = ascending(b.descrip3, a.descrip3)) return c;
  if (int c = ascending(b.descrip2, a.descrip2)) return c;
  if (int c = ascending(b.length, a.length)) return c;
  if (int c = ascending(b.cut_or_kerf, a.cut_or_kerf)) return c;
  // The quantity is not a key: plates that differ in it alone compare as 0 and end up side by
  // side, ready to merge.
  return ascending(b.flip_indicator, a.flip_indicator);
}

}  // namespace

// Quantities and the order of the plates count here. Given both ends of both lists, std::equal
// also answers false for lists of different length.
bool operator==(const TPlateNestingValues& a, const TPlateNestingValues& b) {
  return a.AbsoluteLongestStock == b.AbsoluteLongestStock &&
         a.PreferredLongestStock == b.PreferredLongestStock &&
         std::equal(a.Plates.begin(), a.Plates.end(), b.Plates.begin(), b.Plates.end(),
                    [](const StockPlateRecord& x, const StockPlateRecord& y) {
                      return StockPlatesAreEqual(x, y, false);
                    });
}

// The file is one count word, 22 words a plate and two limits: 2 plates make 47 words.
std::string PlateNestingValuesBytes(const TPlateNestingValues& values, const std::string& name) {
  if (values.Plates.size() > static_cast<std::size_t>(kMaxStockPlates))
    throw KvError("A list of stock plates holds at most " + std::to_string(kMaxStockPlates) + " plates.");
  PlateWordWriter words(name);
  words.Put(static_cast<long long>(values.Plates.size()), "count of stock plates");
  for (std::size_t i = 0; i < values.Plates.size(); ++i)
    PutPlate(words, values.Plates[i], static_cast<int>(i) + 1);
  words.Put(values.AbsoluteLongestStock, "absolute longest stock");
  words.Put(values.PreferredLongestStock, "preferred longest stock");
  return words.TakeBytes();
}

TPlateNestingValues ParsePlateNestingValues(const std::string& bytes, const std::string& name,
                                            const TPlateValuesProgress& progress) {
  NestingWordReader words(bytes, name);
  const int count = words.Next();
  // Tested before the reserve below, where a negative count would turn into a huge size.
  if (count < 0 || count > kMaxStockPlates)
    throw KvError("The following file lists " + std::to_string(count) + " stock plates, more than the " +
                  std::to_string(kMaxStockPlates) + " it can hold, or is damaged: " + name);
  if (progress) progress(0, count);
  TPlateNestingValues values;
  values.Plates.reserve(count);
  for (int i = 1; i <= count; ++i) {
    values.Plates.push_back(TakePlate(words));
    // With 45 plates the calls are 0, 20, 40 and 45; with 40 plates, 40 is told twice, here and at
    // the end.
    if (progress && i % 20 == 0) progress(i, count);
  }
  values.AbsoluteLongestStock = words.Next();
  values.PreferredLongestStock = words.Next();
  if (progress) progress(count, count);
  return values;
}

TPlateNestingValues ReadPlateNestingValues(const std::string& dataRoot, int folderNumber, int jobNumber,
                                           const TPlateValuesProgress& progress) {
  // Opens the file at through but reports errors under name. Only an absent file gives nothing; a
  // damaged one raises in the parse and so is not taken for a missing one.
  const auto read = [&progress](const std::string& through,
                                const std::string& name) -> std::optional<TPlateNestingValues> {
    if (FileExists(through).Absent()) return std::nullopt;
    std::string bytes;
    ReadFileStartWithRetries(through, -1, bytes);
    return ParsePlateNestingValues(bytes, name, progress);
  };
  // The job's own file through its folder as opened, the default through the
  // system folder as opened: no link at a name on the way is followed.
  if (const auto opened = OpenJobFolderWherePresent(dataRoot, folderNumber)) {
    const OpenedJobFolder& folder = *opened;
    const std::string name = PlateStockFileName(dataRoot, folderNumber, jobNumber);
    // A job folder without the file gives nothing here, and control goes on to the default below.
    if (auto job = NamingTheJobFolder(folder, [&] { return read(folder.PathOf(name), name); }))
      return std::move(*job);
  }
  const std::string name = DefaultPlateStockFileName(dataRoot);
  auto values = ReadInSystemFolder(name, [&](const std::string& through) { return read(through, name); });
  // Waiting would not make a missing file appear.
  if (!values) throw KvInOutError("The plate-nesting values file could not be found: " + name);
  return std::move(*values);
}

void WritePlateNestingValues(const std::string& dataRoot, int folderNumber, int jobNumber,
                             const TPlateNestingValues& values, bool makeDefault,
                             const TPlateValuesProgress& progress) {
  const std::string jobFile = PlateStockFileName(dataRoot, folderNumber, jobNumber);
  // Refused values raise here, before either file is touched.
  const std::string bytes = PlateNestingValuesBytes(values, jobFile);
  const int count = static_cast<int>(values.Plates.size());
  // With 30 plates and makeDefault the progress is 0, 30 and 60 of 60.
  const int total = makeDefault ? 2 * count : count;
  if (progress) progress(0, total);
  // The job's file goes first: when saving the default raises, the job already has its new values.
  SaveFileInJobFolder(jobFile, bytes);
  if (progress) progress(count, total);
  if (!makeDefault) return;
  SaveFileInSystemFolder(DefaultPlateStockFileName(dataRoot), bytes);
  if (progress) progress(total, total);
}

void NewStockPlateWithDefaultGrades(StockPlateRecord& plate, const TDefaultGradePrefixList& prefixes,
                                    const TDefaultGradeList& grades,
                                    const TDefaultGradeSuffixList& suffixes) {
  // Kept aside because the next statement resets the whole record, the type included.
  const int type = plate.mattype;
  plate = StockPlateRecord{};
  plate.mattype = type;
  plate.quantity = 1;
  // The grade lists are indexed by the type itself. A type outside this range keeps the empty
  // record's grade.
  if (type >= 1 && type <= kTypesWithDefaultGrade) {
    plate.grade_prefix = prefixes[type];
    plate.grade = grades[type];
    plate.grade_suffix = suffixes[type];
  }
}

// The designation and the camber are compared whatever the type, also where the file does not
// store them.
bool StockPlatesAreEqual(const StockPlateRecord& a, const StockPlateRecord& b, bool ignoreQuantity) {
  return a.mattype == b.mattype && (ignoreQuantity || a.quantity == b.quantity) && a.descrip1 == b.descrip1 &&
         a.descrip2 == b.descrip2 && a.descrip3 == b.descrip3 && a.length == b.length &&
         a.grade_prefix == b.grade_prefix && a.grade == b.grade && a.grade_suffix == b.grade_suffix &&
         a.camber == b.camber && a.cut_or_kerf == b.cut_or_kerf && a.flip_indicator == b.flip_indicator;
}

void StockPlateToMaterialItem(const StockPlateRecord& plate, const TDefaultGradePrefixList& prefixes,
                              const TDefaultGradeList& grades, const TDefaultGradeSuffixList& suffixes,
                              TMaterialItem& item) {
  TPriceUnitArray priceUnits;
  priceUnits.fill(puEach);
  item = TMaterialItem{};
  // Set before the call below, which learns the type only through the item.
  item.MaterialType = plate.mattype;
  InitializeNewMaterialItem(item, ToFixedChars<kSequenceWidth>(""), prefixes, grades, suffixes, priceUnits);
  // The plate's own values come after the initialising call so that they replace the defaults it
  // is given.
  item.Quantity = plate.quantity;
  item.Desc1 = plate.descrip1;
  item.Desc2 = plate.descrip2;
  item.Desc3 = plate.descrip3;
  item.ItemLength = plate.length;
  item.GradePrefix = plate.grade_prefix;
  item.Grade = plate.grade;
  item.GradeSuffix = plate.grade_suffix;
  item.Camber = plate.camber;
}

void SortStockPlates(std::vector<StockPlateRecord>& plates) {
  // The sort is stable, so plates whose keys tie stay in the order they had.
  std::stable_sort(plates.begin(), plates.end(), [](const StockPlateRecord& a, const StockPlateRecord& b) {
    return CompareStockPlates(a, b) < 0;
  });
}

// One pass is enough for a run of equal plates: after a full merge i stays, so the same plate
// meets its next neighbour, and after an overflow the rest moves on as the new first. Quantities
// 30000, 30000 and 10000 become 32767 and 27233, then 32767, 32767 and 4466.
void MergeEqualStockPlates(std::vector<StockPlateRecord>& plates) {
  std::size_t i = 0;
  while (i + 1 < plates.size()) {
    StockPlateRecord& first = plates[i];
    StockPlateRecord& second = plates[i + 1];
    if (!StockPlatesAreEqual(first, second, true)) {
      ++i;
      continue;
    }
    // Added as long long, so the sum cannot overflow before it is tested.
    const long long sum = static_cast<long long>(first.quantity) + second.quantity;
    if (sum <= kMaxStockQuantity) {
      first.quantity = static_cast<int>(sum);
      // The erase shifts the later plates down, so second no longer names the merged plate; both
      // references are taken afresh on the next turn.
      plates.erase(plates.begin() + static_cast<std::ptrdiff_t>(i) + 1);
    } else {
      first.quantity = kMaxStockQuantity;
      second.quantity = static_cast<int>(sum - kMaxStockQuantity);
      ++i;
    }
  }
}

}  // namespace kv
