#pragma once
// The saves a second process makes of a job while the folder is backed up:
// save n has marks, a line count and types of its own, so that a file of one
// save among those of another shows as a wrong mark, count or type.
#include <string>

#include "store/helpers/store_fixtures.h"
#include "store/store_types.h"

namespace kv::test {

inline TMaterialList LinesOfSave(int save) {
  TMaterialList lines;
  const int count = 3 + save % 5;
  for (int i = 0; i < count; ++i)
    lines.push_back(StoreLine(1 + (save + i) % 6, "S" + std::to_string(save) + "-" + std::to_string(i), 1 + i,
                              1000 + save, "r"));
  return lines;
}

}  // namespace kv::test
