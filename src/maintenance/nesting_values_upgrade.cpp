/*
 * Converts the contents of old nesting values files in memory and then saves the result over the
 * old file. The length values are a fixed table, so their conversion copies blocks by computed
 * offset. The plate values vary in length, so they are read word by word into StockPlateRecord
 * entries and written out again in the current order. Both Upgrade functions follow one path: do
 * nothing for an absent file, read it whole, convert, save. A conversion that throws does so
 * before the save starts, which leaves the old file as it was.
 */
#include "maintenance/nesting_values_upgrade.h"

#include <cstdint>
#include <vector>

#include "files/atomic_file_save.h"
#include "files/file_folder_ops.h"
#include "maintenance/upgrade_files.h"
#include "nesting/plate_word_file.h"
#include "shared/kv_error.h"
#include "store/material_item.h"
#include "store/stock_plate_record.h"

namespace kv {
namespace {

// --- Length-nesting values ---

constexpr int kShopLimitBytes = 2;
constexpr int kCamberedBlockBytes = 15;  // types 1..9
constexpr int kLinealBlockBytes = 14;

// The old block each current lineal type takes its values from.
int OldBlockOfCurrentType(int type) {
  // Types not listed kept their number, so they take their own old block. Several current types
  // may share one old block, as both HSS types do with the tube's.
  switch (type) {
    case kTypeRectHSS:
    case kTypeRoundHSS:
      return kTypeTube;
    case kTypeRoundTube:
      return 16;
    case kTypePipe:
      return 17;
    case kTypeRod:
      return 18;
    case kTypeRebar:
      return 19;
    default:
      return type;
  }
}

// Types 10 to 12 have no block in the length-nesting file, so the numbering has a gap that offsets
// and loops must skip.
bool HasBlock(int type, int lastType) { return IsRolledShape(type) || (type >= 13 && type <= lastType); }

// Adds up the blocks that stand before the type, in the old numbering. Old type 13 starts at 2 + 9
// * 15 = 137, and old type 19 at 137 + 6 * 14 = 221, so its 14 bytes end exactly at byte 235.
int BlockOffset(int type) {
  int offset = kShopLimitBytes;
  for (int t = 1; t < type; ++t) {
    if (IsRolledShape(t))
      offset += kCamberedBlockBytes;
    else if (t >= 13)
      offset += kLinealBlockBytes;
  }
  return offset;
}

// --- Plate-nesting values ---

constexpr int kMaxStockPlates = 5000;
constexpr int kOldSuffixWords = 10;
constexpr int kSuffixWords = 12;

// Low byte first, negative values in two's complement: -2 becomes the bytes FE FF. A value outside
// the signed 16-bit range would lose its upper bits.
void PutWord(std::string& bytes, int value) {
  const auto u = static_cast<std::uint16_t>(static_cast<std::int16_t>(value));
  bytes += static_cast<char>(u & 0xFF);
  bytes += static_cast<char>(u >> 8);
}

// One character per word with a zero high byte; a cell above 255 was never
// written by a version that wrote single-byte characters.
char SuffixCharacter(int word, const std::string& name) {
  if (word < 0 || word > 255) {
    throw KvError("The plate-nesting values file " + name + " holds a grade-suffix cell of " +
                  std::to_string(word) + ".");
  }
  return static_cast<char>(word);
}

// The current layout of a stock plate list (the reader's order).
std::string CurrentPlateValuesBytes(const std::vector<StockPlateRecord>& plates, int absoluteLongest,
                                    int preferredLongest) {
  std::string bytes;
  // 22 words a plate, plus the count and the two shop limits: one plate takes 2 * (3 + 22) = 50
  // bytes.
  bytes.reserve(2 * (3 + plates.size() * 22));
  PutWord(bytes, static_cast<int>(plates.size()));
  for (const StockPlateRecord& p : plates) {
    PutWord(bytes, p.mattype);
    PutWord(bytes, p.quantity);
    PutWord(bytes, p.descrip1);
    PutWord(bytes, p.descrip2);
    // Bar grating has this extra word and no camber word; plate and checkered plate have it the
    // other way round. That keeps a record at 22 words for all three types.
    if (p.mattype == kTypeBarGrating) PutWord(bytes, p.descrip3);
    PutWord(bytes, p.length);
    // Through unsigned char, because a character above 127 may be negative as a plain char and
    // would then get a high byte of FF instead of zero.
    PutWord(bytes, static_cast<unsigned char>(p.grade_prefix));
    PutWord(bytes, p.grade);
    // Shorter suffixes are filled up with blanks, so a plate from a layout without a suffix gets
    // twelve of them.
    for (int i = 0; i < kSuffixWords; ++i) {
      PutWord(bytes, i < static_cast<int>(p.grade_suffix.size())
                         ? static_cast<unsigned char>(p.grade_suffix[i])
                         : ' ');
    }
    if (p.mattype == kTypePlate || p.mattype == kTypeCheckeredPlate) PutWord(bytes, p.camber);
    PutWord(bytes, p.cut_or_kerf);
    PutWord(bytes, p.flip_indicator ? 1 : 0);
  }
  PutWord(bytes, absoluteLongest);
  PutWord(bytes, preferredLongest);
  return bytes;
}

}  // namespace

std::string ConvertOldLengthNestingValues(std::string_view oldBytes, const std::string& name) {
  if (oldBytes.size() < kOldLengthNestingValuesBytes) {
    throw KvError("The length-nesting values file " + name + " holds " + std::to_string(oldBytes.size()) +
                  " bytes, not " + std::to_string(kOldLengthNestingValuesBytes) + ".");
  }
  // Offsets of the old blocks: old types 1..9, then 13..19, laid out as
  // today's 1..9 and 13..19 are.
  std::string bytes(oldBytes.substr(0, kShopLimitBytes));
  // Runs over the current types, since the output must be in their order; the source block may lie
  // anywhere in the old bytes. The result has 2 + 9 * 15 + 9 * 14 = 263 bytes.
  for (int type = 1; type <= 21; ++type) {
    if (!HasBlock(type, 21)) continue;
    const int old = OldBlockOfCurrentType(type);
    const std::size_t from = static_cast<std::size_t>(BlockOffset(old));
    bytes.append(oldBytes.substr(from, kLinealBlockBytes));
    // The flag is the 15th byte of a rolled shape's block, just after the 14 bytes it shares with
    // the lineal layout.
    if (IsRolledShape(type)) bytes += oldBytes[from + kLinealBlockBytes] == '0' ? '0' : '1';
  }
  return bytes;
}

std::string ConvertOldPlateNestingValues(std::string_view oldBytes, OldPlateValuesLayout layout,
                                         const std::string& name) {
  NestingWordReader in(oldBytes, name, "The plate-nesting values file " + name + " ends early.");
  const int count = in.Next();
  if (count < 0 || count > kMaxStockPlates) {
    throw KvError("The plate-nesting values file " + name + " counts " + std::to_string(count) +
                  " stock plates; at most " + std::to_string(kMaxStockPlates) + " are possible.");
  }
  // The shortest old plate has 9 words: a count the file cannot hold is
  // refused before anything is reserved for it.
  if (static_cast<std::size_t>(count) * 9 > in.WordsLeft())
    throw KvError("The plate-nesting values file " + name + " ends early.");
  // Fields the old layout lacks, such as camber, are not assigned below and keep the defaults of
  // the record.
  std::vector<StockPlateRecord> plates(static_cast<std::size_t>(count));
  for (StockPlateRecord& p : plates) {
    p.mattype = in.Next();
    // The type decides how many words follow, so an unknown one must stop the reading here; going
    // on would take the later words for the wrong fields.
    if (p.mattype < kTypePlate || p.mattype > kTypeBarGrating) {
      throw KvError("The plate-nesting values file " + name + " holds a stock plate of material type " +
                    std::to_string(p.mattype) + ".");
    }
    p.quantity = in.Next();
    p.descrip1 = in.Next();
    p.descrip2 = in.Next();
    if (p.mattype == kTypeBarGrating) p.descrip3 = in.Next();
    p.length = in.Next();
    // The two layouts differ in the order of grade and prefix as well as in the suffix. Nothing in
    // the bytes tells them apart, so the caller must pass the right one.
    if (layout == OldPlateValuesLayout::From80To125) {
      p.grade = in.Next();
      p.grade_prefix = SuffixCharacter(in.Next(), name);
    } else {
      p.grade_prefix = SuffixCharacter(in.Next(), name);
      p.grade = in.Next();
      for (int i = 0; i < kOldSuffixWords; ++i) p.grade_suffix += SuffixCharacter(in.Next(), name);
      while (!p.grade_suffix.empty() && p.grade_suffix.back() == ' ') p.grade_suffix.pop_back();
    }
    p.cut_or_kerf = in.Next();
    p.flip_indicator = in.Next() == 1;
  }
  const int absoluteLongest = in.Next();
  const int preferredLongest = in.Next();
  return CurrentPlateValuesBytes(plates, absoluteLongest, preferredLongest);
}

void UpgradeLengthNestingValuesFile(const std::string& fileName) {
  if (FileExists(fileName).Absent()) return;
  SaveFileAtomically(fileName,
                     ConvertOldLengthNestingValues(ReadWholeUpgradeFile(fileName, 1 << 16), fileName));
}

void UpgradePlateNestingValuesFile(OldPlateValuesLayout layout, const std::string& fileName) {
  if (FileExists(fileName).Absent()) return;
  SaveFileAtomically(fileName,
                     ConvertOldPlateNestingValues(ReadWholeUpgradeFile(fileName, 1 << 20), layout, fileName));
}

}  // namespace kv
