#pragma once
// The buy list and the buy-list job's old lines that the buy-list tests and
// kv_inventoryop write, so that a run in another process writes the same.
#include "nesting/buy_list_generator.h"
#include "store/helpers/store_fixtures.h"

namespace kv::test {

// Out of size order and of three types, so that the sort moves lines and
// combines two alike.
inline TBuyList SampleBuyList() {
  TBuyList list;
  list.Lines = {StoreLine(kTypeW, "", 2, 7680), StoreLine(kTypePlate, "", 1, 480),
                StoreLine(kTypeW, "", 1, 3840), StoreLine(kTypeAngle, "", 4, 960),
                StoreLine(kTypeW, "", 3, 7680), StoreLine(kTypePlate, "", 2, 240)};
  return list;
}

inline TMaterialList OldBuyListLines() {
  return {StoreLine(kTypeW, "", 5, 9600, "old"), StoreLine(kTypeBar, "", 7, 240, "old"),
          StoreLine(kTypeW, "", 1, 1920, "old")};
}

}  // namespace kv::test
