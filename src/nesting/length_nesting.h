#pragma once
// Length nesting of a job: the lineal material types 1..9 and 13..21 in
// turn, each type's lines in sorted order split into groups of equal size,
// grade (and camber where it matters), each group cut from the type's
// standard lengths or from inventory stocks (one pass, or in-house stocks
// first and the rest from supplier stocks or standard lengths in a second
// pass). Plain values in, the result and the Stocks records out; nothing is
// written here (see length_nest_files.h for the files).
//
// A limit that stops a nest (an inventory stock longer than 105 feet, more
// than 250 matching stocks, 1500 items in a group, 1000 items set aside, the
// pattern buffer, item numbers past 32767) ends the run with Aborted set and
// the shop's message in AbortMessage; a cancel through the run control ends
// it with Aborted set and no message.
#include <cstdint>
#include <string>
#include <vector>

#include "nesting/length_nest_files.h"
#include "nesting/length_nesting_options.h"
#include "nesting/length_nesting_values.h"
#include "store/material_item.h"

namespace kv {

// One line of a type's sorted list: its item number (its 1-based position in
// the type's item file) and the line, whose Quantity is the quantity to nest
// (a combined quantity of the sorted list included).
struct TNestLine {
  int ItemNumber = 0;
  TMaterialItem Item;
};

struct TLengthNestingJob {
  ByMaterialType<std::vector<TNestLine>> SortedLines;  // lineal types; others are ignored
  // The stock jobs' lines by type: the in-house inventory job, and the
  // supplier stock job. A stock source that needs one reads it here.
  ByMaterialType<std::vector<TMaterialItem>> InHouseStocks;
  ByMaterialType<std::vector<TMaterialItem>> SupplierStocks;
  bool Metric = false;  // item lengths are millimetres
  TLengthNestingValues Values;
  TLengthNestingOptions Options;
};

struct TLengthNestingOutcome {
  TLengthNestResultFile Result;
  std::vector<TStocksRecord> Stocks;
  bool Aborted = false;
  std::string AbortMessage;  // empty after a cancel
  bool UpdateInventory = false;
  std::uint64_t Passes = 0;  // combination searches, all types
  std::int64_t Steps = 0;
};

TLengthNestingOutcome NestJobLengths(const TLengthNestingJob& job, const TLengthNestingRunControl& control);

}  // namespace kv
