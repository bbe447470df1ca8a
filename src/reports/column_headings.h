#pragma once
// The column headings of each report type: two lines of captions, the
// second underlined. Part of the page heading (page_headings.h).
#include <string>

namespace kv {

struct TColumnHeadingLines {
  std::string First;
  std::string Second;
};

// The captions of a report type code 0..12 (codes outside give those of
// the lists, codes 1..4).
TColumnHeadingLines ColumnHeadingLinesOfCode(int reportTypeCode);

}  // namespace kv
