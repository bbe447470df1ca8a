#pragma once
// The size order of the lines of one material type: which line of a sorted
// list comes first. Each type compares its own keys (sizes and grade from the
// largest down, grade prefix and suffix up, a misc item's or main member's
// description up), then every type the same tie-breaks (camber, length,
// sequence, price, the four kinds of hours, piece mark, mill mark, remarks,
// quantity). Texts compare naturally (shared/string_routines.h).
//
// This order is NOT a strict weak ordering: for most types two grade
// suffixes that differ only in letter case end the comparison as "in order"
// both ways, while later keys could still tell the lines apart. Only the
// sorting engine's own Shell sort (shell_sort.h) gives the order the sorted
// files hold; std::sort and its kin must never be handed this order.
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "store/material_item.h"

namespace kv {

// True when line a must come after line b in a list of the type's lines.
bool MaterialItemSortsAfter(int materialType, const TMaterialItem& a, const TMaterialItem& b);

// The same order over keys taken once from each line, so that a comparison
// is a few integer tests. Texts become their ranks among the texts of the
// lines the keys were built from; keys of different builds do not compare.
struct TSizeSortKey {
  int Desc1 = 0, Desc2 = 0, Desc3 = 0;
  int Grade = 0;
  int GradePrefix = 0;  // its character code
  int SuffixRank = 0;   // natural, case-sensitive
  int SuffixRankIgnoringCase = 0;
  int SuffixIdentity = 0;   // equal only for identical suffixes
  int DescriptionRank = 0;  // misc item: the first 24 characters of the remarks
  int RemarksRank = 0;
  int Camber = 0, ItemLength = 0;
  int SequenceRank = 0;
  int Price = 0, Shop = 0, Field = 0, Equipment = 0, Crane = 0;  // whole × 100 + hundredths
  int PieceMarkRank = 0, MillMarkRank = 0;
  int Quantity = 0;
};

std::vector<TSizeSortKey> BuildSizeSortKeys(const std::vector<TMaterialItem>& lines);
// The same over lines held anywhere. A rank among more texts compares as
// one among fewer, so keys built once over a whole job also serve the size
// sort of each of its types (taken in the order of that type's lines).
std::vector<TSizeSortKey> BuildSizeSortKeys(const std::vector<const TMaterialItem*>& lines);
bool SizeKeySortsAfter(int materialType, const TSizeSortKey& a, const TSizeSortKey& b);

// The type's leading keys, up to its first rule that is not a plain order
// (rule S2) and at most four, packed into one number that compares as they
// do: when the numbers of two lines differ, the larger one's line comes
// after; when they are equal, SizeKeySortsAfter decides. False (packed
// unchanged) when a value does not fit 16 bits, which no sound record has.
bool PackLeadingSizeKeys(int materialType, std::span<const TSizeSortKey> keys,
                         std::vector<std::uint64_t>& packed);
// The same for one key. Packed values compare only within a set of lines
// that all pack.
bool PackLeadingSizeKey(int materialType, const TSizeSortKey& key, std::uint64_t& packed);

// For each text, its rank among the given texts in natural order: equal
// texts (by CompareStringsNaturally) share a rank, and ranks compare as the
// texts do. With identity instead, identical texts share a number and
// different texts never do.
std::vector<int> NaturalRanks(const std::vector<std::string_view>& texts, bool caseSensitive);
std::vector<int> TextIdentities(const std::vector<std::string_view>& texts);

}  // namespace kv
