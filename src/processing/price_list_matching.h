#pragma once
// Finding a job line's entry in the master price list: the table of one
// material type's entries as the pricing run holds it, and the rules that
// say which entry prices a line.
//
// The table keeps the price list's order, and later entries win ties, so the
// entry that prices a line is the last one in that order that satisfies the
// rules. Lookups go through an index of the fields every rule compares
// exactly (and, where a rule compares them exactly too, the middle size, the
// length and the remarks), whose buckets hold entry numbers in table order:
// a line looks only at the entries it could match, so a 35,000-line type
// against a 35,000-entry list is not quadratic, and "the later entry wins"
// still holds.
//
// Price lists are never metric. A metric job's lengths (bolts excepted:
// their lengths are sixteenths in every job) and its plate and bar widths
// are held in millimetres, so the line is converted to sixteenths before it
// is compared (PricingLineOf).
#include <string>
#include <unordered_map>
#include <vector>

#include "store/material_item.h"
#include "store/store_types.h"

namespace kv {

// Entry statuses of a run.
constexpr char kEntryLoaded = '0';     // from the price list, not yet confirmed in this run
constexpr char kEntryConfirmed = '1';  // confirmed unchanged by the user
constexpr char kEntryChanged = '2';    // price changed in this run
constexpr char kEntryAdded = '3';      // added in this run from a price typed for a line without an entry

// The most entries of one type a run holds.
constexpr int kMaxPriceListEntries = 35000;

struct master_price_list_record {
  char status = kEntryLoaded;
  int descrip1 = 0;
  int descrip2 = 0;
  int descrip3 = 0;
  int length = 0;
  char grade_prefix = ' ';
  int grade = 0;
  std::string grade_suffix;
  int camber = 0;
  remarks_type rems{};  // blank-padded to 30
  int whole_price = 0;
  int decimal_price = 0;
};

// An entry loaded from one of the price list's lines (status "0").
master_price_list_record PriceListEntryOfLine(const TMaterialItem& line);

// What the rules compare of a job line, in sixteenths whatever the job's
// dimension system. Width is the plate width (Desc2 of types 10..12), 0 for
// other types.
struct TPricingLine {
  int MaterialType = 0;
  int Desc1 = 0;
  int Desc2 = 0;
  int Desc3 = 0;
  int Width = 0;
  int Length = 0;
  char GradePrefix = ' ';
  int Grade = 0;
  std::string GradeSuffix;
  int Camber = 0;
  remarks_type Remarks{};
};
TPricingLine PricingLineOf(const TMaterialItem& line, bool metricJob);

// The entry a typed price adds for a line that had none (status "3"): the
// line's sizes, length, grade, camber and remarks, as compared.
master_price_list_record AddedEntryOfLine(const TPricingLine& line, int wholePrice, int decimalPrice);

class TPriceListTable {
 public:
  explicit TPriceListTable(int materialType) : materialType_(materialType) {}

  int MaterialType() const { return materialType_; }
  int Count() const { return static_cast<int>(entries_.size()); }
  // Entries are numbered from 1, in table order.
  master_price_list_record& Entry(int number) { return entries_[static_cast<std::size_t>(number - 1)]; }
  const master_price_list_record& Entry(int number) const {
    return entries_[static_cast<std::size_t>(number - 1)];
  }

  // Appends an entry; false (nothing added) when the table is full.
  bool Add(master_price_list_record entry);

  // FindMasterPriceListEntry: the number of the entry that prices the line,
  // looking at entries firstNumber..Count() only; 0 when none does.
  //
  // Every entry must have the line's Desc1, Desc3, grade prefix, grade,
  // suffix (exact) and camber. Then plate, checkered plate and bar grating:
  // in the automatic run an added entry of the very width and length, any
  // other the narrowest and shortest not narrower or shorter than the line
  // seen so far; in the manual run any entry. Bolt: the same length. Misc
  // item: the same length and the same 30 remark characters, letters
  // compared as upper case. Every other type: the same Desc2 and, in the
  // automatic run, for an added entry the same length, for any other the
  // shortest not shorter than the line seen so far. The last entry that
  // satisfies its rule wins.
  int Find(const TPricingLine& line, int firstNumber, bool automaticRun) const;

 private:
  std::string BucketKey(int descrip1, int descrip2, int descrip3, char gradePrefix, int grade,
                        const std::string& gradeSuffix, int camber, int length,
                        const remarks_type& remarks) const;

  int materialType_;
  std::vector<master_price_list_record> entries_;
  // Entry numbers by bucket key, ascending.
  std::unordered_map<std::string, std::vector<int>> buckets_;
};

}  // namespace kv
