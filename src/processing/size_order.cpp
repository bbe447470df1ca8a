/*
 * Decides which of two material lines comes later in the size order, and prepares integer keys
 * that give the same answer without comparing text. SortsAfter holds the order once, as a
 * template: ItemFields lets it read whole lines, KeyFields the keys that BuildSizeSortKeys makes.
 * In a key each text is replaced by its rank among the lines of that one call, so keys from
 * different calls must not be compared. PackLeadingSizeKey squeezes the first few keys of the
 * order into one 64-bit number for quick comparison. A change to the order in SortsAfter must be
 * carried into the packing too.
 */
#include "processing/size_order.h"

#include <algorithm>
#include <numeric>
#include <string>

#include "platform/memory_use.h"
#include "shared/string_routines.h"

namespace kv {
namespace {

// Characters 25 to 30 of a misc item's remarks hold its unit weight in digits, so only the 24
// before them are description.
constexpr std::size_t kMiscDescriptionLength = 24;

// Returns a view into the caller's string, which must outlive it. Remarks shorter than 24
// characters are taken whole.
std::string_view MiscDescription(const std::string& remarks) {
  return std::string_view(remarks).substr(0, std::min(remarks.size(), kMiscDescriptionLength));
}

// Ranks start at 0, so the difference of two ranks cannot overflow before it gets here.
int Sign(int difference) { return difference > 0 ? 1 : (difference < 0 ? -1 : 0); }
// Joins the two parts so that one comparison settles both: 12 and 5 give 1205. The order is right
// as long as hundredths stays below 100.
int Hundredths(int whole, int hundredths) { return whole * 100 + hundredths; }

// The order is written once, below, over either whole lines or their keys;
// these two describe how each answers for its fields. Text comparisons give
// 1, 0 or -1 as CompareStringsNaturally does.
struct ItemFields {
  using Line = TMaterialItem;
  static int Desc1(const Line& l) { return l.Desc1; }
  static int Desc2(const Line& l) { return l.Desc2; }
  static int Desc3(const Line& l) { return l.Desc3; }
  static int Grade(const Line& l) { return l.Grade; }
  // The cast keeps characters above 127 after the ASCII ones, whether or not plain char is signed.
  // BuildKeys casts in the same way.
  static int Prefix(const Line& l) { return static_cast<unsigned char>(l.GradePrefix); }
  static int Camber(const Line& l) { return l.Camber; }
  static int Length(const Line& l) { return l.ItemLength; }
  static int Price(const Line& l) { return Hundredths(l.WholePrice, l.DecimalPrice); }
  static int Shop(const Line& l) { return Hundredths(l.WholeShop, l.DecimalShop); }
  static int Field(const Line& l) { return Hundredths(l.WholeField, l.DecimalField); }
  static int Equipment(const Line& l) { return Hundredths(l.WholeEquipment, l.DecimalEquipment); }
  static int Crane(const Line& l) { return Hundredths(l.WholeCrane, l.DecimalCrane); }
  static int Quantity(const Line& l) { return l.Quantity; }
  static int Suffix(const Line& a, const Line& b) {
    return CompareStringsNaturally(a.GradeSuffix, b.GradeSuffix, true);
  }
  static int SuffixIgnoringCase(const Line& a, const Line& b) {
    return CompareStringsNaturally(a.GradeSuffix, b.GradeSuffix, false);
  }
  // Byte equality, not a natural comparison: rule S2 needs to know whether the texts are the very
  // same.
  static bool SuffixIdentical(const Line& a, const Line& b) { return a.GradeSuffix == b.GradeSuffix; }
  static int Description(const Line& a, const Line& b) {
    return CompareStringsNaturally(MiscDescription(a.Remarks), MiscDescription(b.Remarks), true);
  }
  static int Remarks(const Line& a, const Line& b) {
    return CompareStringsNaturally(a.Remarks, b.Remarks, true);
  }
  static int Sequence(const Line& a, const Line& b) {
    return CompareStringsNaturally(a.Sequence, b.Sequence, true);
  }
  static int Mark(const Line& a, const Line& b) {
    return CompareStringsNaturally(a.PieceMark, b.PieceMark, true);
  }
  static int Mill(const Line& a, const Line& b) {
    return CompareStringsNaturally(a.MillMark, b.MillMark, true);
  }
};

// Must answer each question just as ItemFields does, with ranks in place of texts; otherwise
// sorting by keys would give a different file from sorting by lines.
struct KeyFields {
  using Line = TSizeSortKey;
  static int Desc1(const Line& l) { return l.Desc1; }
  static int Desc2(const Line& l) { return l.Desc2; }
  static int Desc3(const Line& l) { return l.Desc3; }
  static int Grade(const Line& l) { return l.Grade; }
  static int Prefix(const Line& l) { return l.GradePrefix; }
  static int Camber(const Line& l) { return l.Camber; }
  static int Length(const Line& l) { return l.ItemLength; }
  static int Price(const Line& l) { return l.Price; }
  static int Shop(const Line& l) { return l.Shop; }
  static int Field(const Line& l) { return l.Field; }
  static int Equipment(const Line& l) { return l.Equipment; }
  static int Crane(const Line& l) { return l.Crane; }
  static int Quantity(const Line& l) { return l.Quantity; }
  static int Suffix(const Line& a, const Line& b) { return Sign(a.SuffixRank - b.SuffixRank); }
  static int SuffixIgnoringCase(const Line& a, const Line& b) {
    return Sign(a.SuffixRankIgnoringCase - b.SuffixRankIgnoringCase);
  }
  // Equal identity numbers mean equal bytes, which equal ranks need not mean.
  static bool SuffixIdentical(const Line& a, const Line& b) { return a.SuffixIdentity == b.SuffixIdentity; }
  static int Description(const Line& a, const Line& b) { return Sign(a.DescriptionRank - b.DescriptionRank); }
  static int Remarks(const Line& a, const Line& b) { return Sign(a.RemarksRank - b.RemarksRank); }
  static int Sequence(const Line& a, const Line& b) { return Sign(a.SequenceRank - b.SequenceRank); }
  static int Mark(const Line& a, const Line& b) { return Sign(a.PieceMarkRank - b.PieceMarkRank); }
  static int Mill(const Line& a, const Line& b) { return Sign(a.MillMarkRank - b.MillMarkRank); }
};

// Each key step: Decided holds once a key told the lines apart; After says
// whether a then comes after b.
struct Verdict {
  // The default, undecided, sends the comparison on to the next key; After means nothing until
  // Decided is true.
  bool Decided = false;
  bool After = false;
};

// The larger value first: a comes after b when its value is smaller.
Verdict LargerFirst(int a, int b) { return {a != b, a < b}; }
// Used for the grade prefix alone, where the lower character code comes first.
Verdict SmallerFirst(int a, int b) { return {a != b, a > b}; }
Verdict ByComparison(int comparison) { return {comparison != 0, comparison > 0}; }

// Rule S1: the suffixes in natural order, letter case counting.
template <class F>
Verdict SuffixRuleS1(const typename F::Line& a, const typename F::Line& b) {
  return ByComparison(F::Suffix(a, b));
}

// Rule S2: identical suffixes go on to the next key; any other pair is
// decided here by the order that ignores letter case, and a pair that it
// finds equal (they differ only in case) counts as in order.
template <class F>
Verdict SuffixRuleS2(const typename F::Line& a, const typename F::Line& b) {
  if (F::SuffixIdentical(a, b)) return {};
  // For "w" against "W" this gives decided and not after, both ways round, so the later keys are
  // never asked. That breaks transitivity: two "w" lines may be ordered by length while a "W" line
  // counts as in order with either. Hence the order is no strict weak ordering and must not be
  // handed to std::sort.
  return {true, F::SuffixIgnoringCase(a, b) > 0};
}

// Evaluates the keys lazily, in order: the first that decides ends it.
#define KV_DECIDE(verdict)           \
  do {                               \
    const Verdict v_ = (verdict);    \
    if (v_.Decided) return v_.After; \
  } while (false)

// Runs once the keys of the type have all tied. Numbers go larger first, texts in ascending
// natural order with case counting.
template <class F>
bool TieBreak(const typename F::Line& a, const typename F::Line& b) {
  KV_DECIDE(LargerFirst(F::Camber(a), F::Camber(b)));
  KV_DECIDE(LargerFirst(F::Length(a), F::Length(b)));
  KV_DECIDE(ByComparison(F::Sequence(a, b)));
  KV_DECIDE(LargerFirst(F::Price(a), F::Price(b)));
  KV_DECIDE(LargerFirst(F::Shop(a), F::Shop(b)));
  KV_DECIDE(LargerFirst(F::Field(a), F::Field(b)));
  KV_DECIDE(LargerFirst(F::Equipment(a), F::Equipment(b)));
  KV_DECIDE(LargerFirst(F::Crane(a), F::Crane(b)));
  KV_DECIDE(ByComparison(F::Mark(a, b)));
  KV_DECIDE(ByComparison(F::Mill(a, b)));
  KV_DECIDE(ByComparison(F::Remarks(a, b)));
  KV_DECIDE(LargerFirst(F::Quantity(a), F::Quantity(b)));
  // Lines alike in all keys are in order, so a sort does not swap them.
  return false;
}

// True means a must stand after b. The type is passed in rather than read from the lines, so both
// are judged by the same list of keys.
template <class F>
bool SortsAfter(int type, const typename F::Line& a, const typename F::Line& b) {
  // Held as lambdas so that grade and prefix are read only if the comparison gets that far.
  auto grade = [&] { return LargerFirst(F::Grade(a), F::Grade(b)); };
  auto prefix = [&] { return SmallerFirst(F::Prefix(a), F::Prefix(b)); };
  switch (type) {
    case kTypePlate:
    case kTypeCheckeredPlate:
      KV_DECIDE(LargerFirst(F::Desc1(a), F::Desc1(b)));
      KV_DECIDE(grade());
      KV_DECIDE(prefix());
      KV_DECIDE(SuffixRuleS1<F>(a, b));
      // Width comes after grade and suffix, which keeps plates of one Desc1 and grade together
      // whatever their widths.
      KV_DECIDE(LargerFirst(F::Desc2(a), F::Desc2(b)));
      break;
    case kTypeBarGrating:
      KV_DECIDE(LargerFirst(F::Desc1(a), F::Desc1(b)));
      KV_DECIDE(grade());
      KV_DECIDE(prefix());
      KV_DECIDE(SuffixRuleS2<F>(a, b));
      KV_DECIDE(LargerFirst(F::Desc3(a), F::Desc3(b)));
      KV_DECIDE(LargerFirst(F::Desc2(a), F::Desc2(b)));
      break;
    case kTypeBar:
      KV_DECIDE(LargerFirst(F::Desc2(a), F::Desc2(b)));
      KV_DECIDE(grade());
      KV_DECIDE(prefix());
      KV_DECIDE(SuffixRuleS2<F>(a, b));
      // For bar the width is Desc1, so Desc2 leads and Desc1 waits until after the grade.
      KV_DECIDE(LargerFirst(F::Desc1(a), F::Desc1(b)));
      break;
    case kTypeAngle:
    case kTypeTube:
    case kTypeRectHSS:
      KV_DECIDE(LargerFirst(F::Desc1(a), F::Desc1(b)));
      KV_DECIDE(LargerFirst(F::Desc2(a), F::Desc2(b)));
      KV_DECIDE(LargerFirst(F::Desc3(a), F::Desc3(b)));
      KV_DECIDE(grade());
      KV_DECIDE(prefix());
      KV_DECIDE(SuffixRuleS2<F>(a, b));
      break;
    case kTypeMiscItem:
      KV_DECIDE(ByComparison(F::Description(a, b)));
      KV_DECIDE(grade());
      KV_DECIDE(prefix());
      KV_DECIDE(SuffixRuleS1<F>(a, b));
      break;
    case kTypeMainMember:
      // Main members go by their whole remarks, not just the 24 characters that count for misc
      // items.
      KV_DECIDE(ByComparison(F::Remarks(a, b)));
      KV_DECIDE(grade());
      KV_DECIDE(prefix());
      KV_DECIDE(SuffixRuleS1<F>(a, b));
      break;
    // Any type without a case of its own lands here, and its Desc3 is never compared.
    default:  // rolled shapes, round tube and HSS, pipe, rod, rebar, bolts
      KV_DECIDE(LargerFirst(F::Desc1(a), F::Desc1(b)));
      KV_DECIDE(LargerFirst(F::Desc2(a), F::Desc2(b)));
      KV_DECIDE(grade());
      KV_DECIDE(prefix());
      KV_DECIDE(SuffixRuleS2<F>(a, b));
      break;
  }
  return TieBreak<F>(a, b);
}

#undef KV_DECIDE

}  // namespace

bool MaterialItemSortsAfter(int materialType, const TMaterialItem& a, const TMaterialItem& b) {
  return SortsAfter<ItemFields>(materialType, a, b);
}

// Both keys must come from the same BuildSizeSortKeys call, since a rank has meaning only within
// the set it was counted in.
bool SizeKeySortsAfter(int materialType, const TSizeSortKey& a, const TSizeSortKey& b) {
  return SortsAfter<KeyFields>(materialType, a, b);
}

// A smaller packed number means the line sorts earlier. Equal numbers say only that the packed
// keys tie, so SizeKeySortsAfter must still settle the pair.
bool PackLeadingSizeKey(int materialType, const TSizeSortKey& k, std::uint64_t& packed) {
  constexpr int kLargest = 65535;
  // Ascending slots: a key that puts the larger value first is turned over.
  int slots[4] = {0, 0, 0, 0};
  // Desc1 of 16 becomes 65519 and 8 becomes 65527, so the larger size gets the smaller slot and
  // comes first.
  const int down = kLargest;  // turned over: kLargest - value
  switch (materialType) {
    case kTypePlate:
    case kTypeCheckeredPlate:
      // The suffix fits in a slot here because these types use rule S1, which is a plain
      // comparison of ranks.
      slots[0] = down - k.Desc1, slots[1] = down - k.Grade, slots[2] = k.GradePrefix, slots[3] = k.SuffixRank;
      break;
    case kTypeBarGrating:
      // Packing stops before the suffix: rule S2 cannot be expressed as one number. Desc3 may not
      // take the free slot either, as it would then overrule a suffix that ranks above it. The
      // fourth slot stays 0 for all lines.
      slots[0] = down - k.Desc1, slots[1] = down - k.Grade, slots[2] = k.GradePrefix;
      break;
    case kTypeBar:
      slots[0] = down - k.Desc2, slots[1] = down - k.Grade, slots[2] = k.GradePrefix;
      break;
    case kTypeAngle:
    case kTypeTube:
    case kTypeRectHSS:
      // Three sizes and the grade fill the number, leaving the prefix to the full comparison.
      slots[0] = down - k.Desc1, slots[1] = down - k.Desc2, slots[2] = down - k.Desc3,
      slots[3] = down - k.Grade;
      break;
    case kTypeMiscItem:
      slots[0] = k.DescriptionRank, slots[1] = down - k.Grade, slots[2] = k.GradePrefix,
      slots[3] = k.SuffixRank;
      break;
    case kTypeMainMember:
      slots[0] = k.RemarksRank, slots[1] = down - k.Grade, slots[2] = k.GradePrefix, slots[3] = k.SuffixRank;
      break;
    default:
      slots[0] = down - k.Desc1, slots[1] = down - k.Desc2, slots[2] = down - k.Grade,
      slots[3] = k.GradePrefix;
      break;
  }
  std::uint64_t value = 0;
  for (const int slot : slots) {
    // Each slot has 16 bits. A field of 70000 turned over gives -4465 and a negative one gives
    // more than 65535; either would spill into neighbouring slots, so packing is refused and
    // packed is left as it was.
    if (slot < 0 || slot > kLargest) return false;
    // The first slot ends in the top 16 bits and so weighs most: slots 1, 2, 0, 0 give hexadecimal
    // 0001000200000000.
    value = (value << 16) | static_cast<std::uint64_t>(slot);
  }
  packed = value;
  return true;
}

bool PackLeadingSizeKeys(int materialType, std::span<const TSizeSortKey> keys,
                         std::vector<std::uint64_t>& packed) {
  // Filled aside and moved over only when every key fits, so on false the caller's list is
  // unchanged and never half packed.
  std::vector<std::uint64_t> result(keys.size());
  for (std::size_t i = 0; i < keys.size(); ++i)
    if (!PackLeadingSizeKey(materialType, keys[i], result[i])) return false;
  packed = std::move(result);
  return true;
}

namespace {

// Distinct texts numbered in order of first appearance, through an open
// hash table: a sort builds seven such numberings over up to 50,000 lines,
// one after another through the same table.
struct DistinctTexts {
  // An index into distinct: distinct[identity[i]] equals text i. The texts "B", "A", "B" give 0,
  // 1, 0.
  std::vector<int> identity;               // per text
  // Views into the caller's strings, which must stay in place while these are used.
  std::vector<std::string_view> distinct;  // per identity
};

// One numbering at a time: each Number() reuses the table and the lists of
// the one before, whose answer is then gone.
class TextNumbering {
 public:
  explicit TextNumbering(std::size_t count) {
    // A power of two lets the mask capacity_ - 1 stand in for a division, and at least twice the
    // count keeps half the slots free, so a probe always meets an empty one. 50,000 texts get
    // 131,072 slots. Number must not be given more texts than the count passed here.
    capacity_ = 16;
    while (capacity_ < 2 * count) capacity_ *= 2;
    posix::ReserveLargeList(slots_, capacity_);
    posix::ReserveLargeList(texts_.identity, count);
  }

  // text(i) is the i-th of count texts.
  template <class Text>
  const DistinctTexts& Number(std::size_t count, const Text& text) {
    // -1 marks a free slot. The table has to be wiped each time because its entries index the
    // previous list of distinct texts.
    slots_.assign(capacity_, -1);
    texts_.identity.clear();
    texts_.distinct.clear();
    for (std::size_t i = 0; i < count; ++i) {
      const std::string_view t = text(i);
      std::uint64_t hash = 1469598103934665603ull;  // FNV-1a
      for (const char c : t) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
      std::size_t slot = static_cast<std::size_t>(hash) & (capacity_ - 1);
      // Steps on past slots held by other texts. The texts themselves are compared, so two that
      // share a hash still get separate numbers.
      while (slots_[slot] >= 0 && texts_.distinct[static_cast<std::size_t>(slots_[slot])] != t)
        slot = (slot + 1) & (capacity_ - 1);
      if (slots_[slot] < 0) {
        slots_[slot] = static_cast<int>(texts_.distinct.size());
        texts_.distinct.push_back(t);
      }
      texts_.identity.push_back(slots_[slot]);
    }
    return texts_;
  }

 private:
  std::size_t capacity_;
  std::vector<int> slots_;
  DistinctTexts texts_;
};

// The natural rank of each distinct text. Its key sorts as the text compares
// (a strict weak ordering, unlike the size order), so std::sort may rank
// them. The keys lie in one buffer; most comparisons are decided by their
// first sixteen bytes, taken as two numbers (zeros past a short key's end:
// two keys that differ there differ in the same way as the keys).
std::vector<int> RanksOfDistinct(const std::vector<std::string_view>& distinct, bool caseSensitive) {
  struct Key {
    // Packed with the first byte highest, so comparing the numbers equals comparing the bytes: key
    // bytes 41 42 hex make head[0] 4142000000000000 hex.
    std::uint64_t head[2];
    std::uint32_t start, length;
  };
  std::string buffer;
  std::vector<Key> keys;
  keys.reserve(distinct.size());
  for (const std::string_view text : distinct) {
    // Keys are remembered by offset, not by view, because the buffer may move as it grows. The
    // offsets are held in 32 bits, so the buffer must stay below 4 GiB.
    const std::size_t start = buffer.size();
    AppendNaturalSortKey(text, caseSensitive, buffer);
    Key key{{0, 0}, static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(buffer.size() - start)};
    for (std::size_t k = 0; k < 16; ++k) {
      const unsigned byte = k < key.length ? static_cast<unsigned char>(buffer[start + k]) : 0u;
      key.head[k / 8] = key.head[k / 8] << 8 | byte;
    }
    keys.push_back(key);
  }
  auto whole = [&](const Key& key) { return std::string_view(buffer).substr(key.start, key.length); };
  auto compare = [&](int x, int y) {
    const Key& a = keys[static_cast<std::size_t>(x)];
    const Key& b = keys[static_cast<std::size_t>(y)];
    if (a.head[0] != b.head[0]) return a.head[0] < b.head[0] ? -1 : 1;
    if (a.head[1] != b.head[1]) return a.head[1] < b.head[1] ? -1 : 1;
    // Needed when the first sixteen bytes tie, including a short key whose zero filling matches
    // real zero bytes in a longer one.
    return whole(a).compare(whole(b));
  };
  std::vector<int> order(distinct.size());
  std::iota(order.begin(), order.end(), 0);
  // The sort is not stable, which does no harm: texts that compare equal receive the same rank
  // below.
  std::sort(order.begin(), order.end(), [&](int x, int y) { return compare(x, y) < 0; });
  std::vector<int> ranks(distinct.size());
  int rank = 0;
  for (std::size_t k = 0; k < order.size(); ++k) {
    // The rank rises only where the key changes, so sorted keys a, b, b, c get 0, 1, 1, 2. With
    // case ignored, texts differing only in case thus share a rank, as KeyFields needs to report
    // them equal.
    if (k > 0 && compare(order[k], order[k - 1]) != 0) ++rank;
    ranks[static_cast<std::size_t>(order[k])] = rank;
  }
  return ranks;
}

// Spreads values worked out once per distinct text back over all texts, in their original order.
std::vector<int> PerText(const DistinctTexts& texts, const std::vector<int>& ofDistinct) {
  std::vector<int> values;
  values.reserve(texts.identity.size());
  for (const int id : texts.identity) values.push_back(ofDistinct[static_cast<std::size_t>(id)]);
  return values;
}

// line(i) is the i-th of count lines, wherever it is held. Each text's rank
// goes straight into its line's key.
template <class Line>
std::vector<TSizeSortKey> BuildKeys(std::size_t count, const Line& line) {
  std::vector<TSizeSortKey> keys;
  posix::ReserveLargeList(keys, count);
  // Stays false when no line is a misc item, and DescriptionRank is then not filled in; such keys
  // must not be compared under kTypeMiscItem.
  bool anyMisc = false;
  for (std::size_t i = 0; i < count; ++i) {
    const TMaterialItem& l = line(i);
    TSizeSortKey& k = keys.emplace_back();
    k.Desc1 = l.Desc1;
    k.Desc2 = l.Desc2;
    k.Desc3 = l.Desc3;
    k.Grade = l.Grade;
    k.GradePrefix = static_cast<unsigned char>(l.GradePrefix);
    k.Camber = l.Camber;
    k.ItemLength = l.ItemLength;
    // Goes through the same Hundredths as ItemFields, so prices compare alike in both forms.
    k.Price = Hundredths(l.WholePrice, l.DecimalPrice);
    k.Shop = Hundredths(l.WholeShop, l.DecimalShop);
    k.Field = Hundredths(l.WholeField, l.DecimalField);
    k.Equipment = Hundredths(l.WholeEquipment, l.DecimalEquipment);
    k.Crane = Hundredths(l.WholeCrane, l.DecimalCrane);
    k.Quantity = l.Quantity;
    anyMisc = anyMisc || l.MaterialType == kTypeMiscItem;
  }

  TextNumbering numbering(count);
  // The deduced return type is a value, so each call hands back a copy that survives the next
  // numbering. The field lambdas passed in must return a reference or a view: a string returned by
  // value would be gone while the numbering still holds views of it.
  auto number = [&](auto field) {
    return numbering.Number(count, [&](std::size_t i) { return std::string_view(field(line(i))); });
  };
  // Ranks the distinct texts only, then writes each line's rank into the key field that the member
  // pointer names.
  auto setRanks = [&](const DistinctTexts& numbered, bool caseSensitive, int TSizeSortKey::*rank) {
    const std::vector<int> ranks = RanksOfDistinct(numbered.distinct, caseSensitive);
    for (std::size_t i = 0; i < count; ++i)
      keys[i].*rank = ranks[static_cast<std::size_t>(numbered.identity[i])];
  };
  // The reference keeps the returned copy alive, so one numbering serves both suffix ranks and the
  // identity.
  const DistinctTexts& suffixes =
      number([](const TMaterialItem& l) -> const std::string& { return l.GradeSuffix; });
  setRanks(suffixes, true, &TSizeSortKey::SuffixRank);
  setRanks(suffixes, false, &TSizeSortKey::SuffixRankIgnoringCase);
  for (std::size_t i = 0; i < count; ++i) keys[i].SuffixIdentity = suffixes.identity[i];
  // Only misc items sort by the start of their remarks.
  if (anyMisc)
    setRanks(number([](const TMaterialItem& l) { return MiscDescription(l.Remarks); }), true,
             &TSizeSortKey::DescriptionRank);
  // Wanted for every type, not only main members, because TieBreak compares whole remarks as well.
  setRanks(number([](const TMaterialItem& l) -> const std::string& { return l.Remarks; }), true,
           &TSizeSortKey::RemarksRank);
  setRanks(number([](const TMaterialItem& l) -> const std::string& { return l.Sequence; }), true,
           &TSizeSortKey::SequenceRank);
  setRanks(number([](const TMaterialItem& l) -> const std::string& { return l.PieceMark; }), true,
           &TSizeSortKey::PieceMarkRank);
  setRanks(number([](const TMaterialItem& l) -> const std::string& { return l.MillMark; }), true,
           &TSizeSortKey::MillMarkRank);
  return keys;
}

// Returns a copy, since the numbering that owns the result ends with this function.
DistinctTexts NumberTexts(const std::vector<std::string_view>& texts) {
  TextNumbering numbering(texts.size());
  return numbering.Number(texts.size(), [&](std::size_t i) { return texts[i]; });
}

}  // namespace

// Two texts get the same number exactly when their bytes are equal. The numbers follow first
// appearance and say nothing of sorted order.
std::vector<int> TextIdentities(const std::vector<std::string_view>& texts) {
  return NumberTexts(texts).identity;
}

// Result i belongs to text i. "B", "A", "B" give 1, 0, 1, and texts that compare equal share a
// rank.
std::vector<int> NaturalRanks(const std::vector<std::string_view>& texts, bool caseSensitive) {
  const DistinctTexts numbered = NumberTexts(texts);
  return PerText(numbered, RanksOfDistinct(numbered.distinct, caseSensitive));
}

// Key i belongs to line i. The lines must hold still during the call, as the numberings keep views
// into their strings.
std::vector<TSizeSortKey> BuildSizeSortKeys(const std::vector<TMaterialItem>& lines) {
  return BuildKeys(lines.size(), [&](std::size_t i) -> const TMaterialItem& { return lines[i]; });
}

// For lines held elsewhere. Each pointer is dereferenced, so none may be null.
std::vector<TSizeSortKey> BuildSizeSortKeys(const std::vector<const TMaterialItem*>& lines) {
  return BuildKeys(lines.size(), [&](std::size_t i) -> const TMaterialItem& { return *lines[i]; });
}

}  // namespace kv
