/*
 * Decides which price list entry prices a job line. Add and Find build the same key from the
 * exactly compared fields; the key leads to a bucket of entry numbers, and Find walks that bucket
 * in table order applying the size rules that a key cannot express. Job lines must pass through
 * PricingLineOf first, so that both sides are in sixteenths. The index is not updated after Add,
 * so an entry's status and prices may change later, but its compared fields must not.
 */
#include "processing/price_list_matching.h"

#include <algorithm>
#include <climits>

#include "store/metric_values.h"

namespace kv {
namespace {

// A range test, so it depends on the plate-like type constants staying consecutive.
bool IsPlateLike(int type) { return type >= kTypePlate && type <= kTypeBarGrating; }

// Changes only a to z, whatever the locale; other bytes pass as they are.
char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

void AppendNumber(std::string& key, int value) {
  // Fixed-width raw bytes keep neighbouring fields apart without a separator: 1 then 23 cannot
  // read as 12 then 3.
  key.append(reinterpret_cast<const char*>(&value), sizeof value);
}

}  // namespace

master_price_list_record PriceListEntryOfLine(const TMaterialItem& line) {
  master_price_list_record entry;
  entry.status = kEntryLoaded;
  entry.descrip1 = line.Desc1;
  entry.descrip2 = line.Desc2;
  entry.descrip3 = line.Desc3;
  entry.length = line.ItemLength;
  entry.grade_prefix = line.GradePrefix;
  entry.grade = line.Grade;
  entry.grade_suffix = line.GradeSuffix;
  entry.camber = line.Camber;
  entry.rems = ToFixedChars<kRemarksWidth>(line.Remarks);
  entry.whole_price = line.WholePrice;
  entry.decimal_price = line.DecimalPrice;
  return entry;
}

TPricingLine PricingLineOf(const TMaterialItem& line, bool metricJob) {
  TPricingLine p;
  p.MaterialType = line.MaterialType;
  p.Desc1 = line.Desc1;
  p.Desc2 = line.Desc2;
  p.Desc3 = line.Desc3;
  p.Length = line.ItemLength;
  p.GradePrefix = line.GradePrefix;
  p.Grade = line.Grade;
  p.GradeSuffix = line.GradeSuffix;
  p.Camber = line.Camber;
  p.Remarks = ToFixedChars<kRemarksWidth>(line.Remarks);
  if (metricJob) {
    // Only what a metric job holds in millimetres: bolt lengths are
    // sixteenths in every job.
    if (line.MaterialType != kTypeBolt) p.Length = MillimetersToSixteenths(line.ItemLength);
    // A plate width of 254 mm is 10 inches, so it becomes 160.
    if (IsPlateLike(line.MaterialType)) p.Desc2 = MillimetersToSixteenths(line.Desc2);
    if (line.MaterialType == kTypeBar) p.Desc1 = MillimetersToSixteenths(line.Desc1);
  }
  // Taken after the conversion above; earlier, it would hold a metric job's millimetres.
  p.Width = IsPlateLike(line.MaterialType) ? p.Desc2 : 0;
  return p;
}

// Built from the converted line, so a later identical line of a metric job matches it exactly.
master_price_list_record AddedEntryOfLine(const TPricingLine& line, int wholePrice, int decimalPrice) {
  master_price_list_record entry;
  entry.status = kEntryAdded;
  entry.descrip1 = line.Desc1;
  entry.descrip2 = line.Desc2;
  entry.descrip3 = line.Desc3;
  entry.length = line.Length;
  entry.grade_prefix = line.GradePrefix;
  entry.grade = line.Grade;
  entry.grade_suffix = line.GradeSuffix;
  entry.camber = line.Camber;
  entry.rems = line.Remarks;
  entry.whole_price = wholePrice;
  entry.decimal_price = decimalPrice;
  return entry;
}

std::string TPriceListTable::BucketKey(int descrip1, int descrip2, int descrip3, char gradePrefix, int grade,
                                       const std::string& gradeSuffix, int camber, int length,
                                       const remarks_type& remarks) const {
  std::string key;
  key.reserve(64);
  AppendNumber(key, descrip1);
  AppendNumber(key, descrip3);
  key.push_back(gradePrefix);
  AppendNumber(key, grade);
  AppendNumber(key, camber);
  // Rolled shapes, bars, angles, tubes, pipe, rod and rebar compare the
  // middle size exactly; bolts and misc items compare the length instead.
  if (materialType_ == kTypeBolt || materialType_ == kTypeMiscItem)
    AppendNumber(key, length);
  else if (!IsPlateLike(materialType_))
    AppendNumber(key, descrip2);
  if (materialType_ == kTypeMiscItem)
    for (char c : remarks) key.push_back(UpperAscii(c));
  // The suffix last: its length varies.
  key.append(gradeSuffix);
  return key;
}

bool TPriceListTable::Add(master_price_list_record entry) {
  if (Count() >= kMaxPriceListEntries) return false;
  entries_.push_back(std::move(entry));
  // The key is read from the stored entry, because the parameter has just been moved from. Count()
  // now gives the new entry's number, which keeps each bucket ascending, as the binary search in
  // Find requires.
  const master_price_list_record& e = entries_.back();
  buckets_[BucketKey(e.descrip1, e.descrip2, e.descrip3, e.grade_prefix, e.grade, e.grade_suffix, e.camber,
                     e.length, e.rems)]
      .push_back(Count());
  return true;
}

int TPriceListTable::Find(const TPricingLine& line, int firstNumber, bool automaticRun) const {
  const auto bucket =
      buckets_.find(BucketKey(line.Desc1, line.Desc2, line.Desc3, line.GradePrefix, line.Grade,
                              line.GradeSuffix, line.Camber, line.Length, line.Remarks));
  if (bucket == buckets_.end()) return 0;
  const std::vector<int>& numbers = bucket->second;
  const bool plateLike = IsPlateLike(materialType_);
  const bool lengthOnly = materialType_ == kTypeBolt || materialType_ == kTypeMiscItem;
  // Starting at the largest int lets the first entry that is big enough through.
  int bestWidth = INT_MAX;
  int bestLength = INT_MAX;
  int result = 0;
  for (auto it = std::lower_bound(numbers.begin(), numbers.end(), firstNumber); it != numbers.end(); ++it) {
    const master_price_list_record& e = Entry(*it);
    // The bucket settles every exact comparison, the letters of a misc
    // item's remarks compared as upper case included.
    if (lengthOnly || !automaticRun) {
      result = *it;
      continue;
    }
    // An added entry leaves the best sizes alone, so it does not narrow the choice among the
    // others.
    if (e.status == kEntryAdded) {
      if (e.length == line.Length && (!plateLike || e.descrip2 == line.Width)) result = *it;
      continue;
    }
    // Equal lengths pass, so the later one wins. For a line of 100 and entries of 120, 110, 115
    // and 110, the fourth is chosen.
    if (line.Length > e.length || e.length > bestLength) continue;
    if (plateLike) {
      // Width and length must both be no worse than the best so far: after a 12 by 120 entry, an
      // 11 by 130 one is skipped. Both bests are stored only once both tests pass, so they belong
      // to one entry.
      if (line.Width > e.descrip2 || e.descrip2 > bestWidth) continue;
      bestWidth = e.descrip2;
    }
    bestLength = e.length;
    result = *it;
  }
  return result;
}

}  // namespace kv
