#pragma once
// How the entry form reads one box: money and hours, inches, feet and
// inches, the switch between the two, and camber. Each answers a value or
// says it failed; the caller picks the item error code.
#include <string_view>

#include "shared/number_text.h"

namespace kv {

// Money rule: an empty (trimmed) text is 0.00; otherwise the shared money
// parser with the given largest whole part. failure: 0 none, 1 not a number,
// 2 whole part too large, 3 more than two decimals.
struct TMoneyReading {
  int whole = 0;
  int hundredths = 0;
  int failure = 0;
};
TMoneyReading ReadMoneyText(std::string_view text, int maxWhole);

// Inches rule: whole inches and a fraction, or decimal inches when the text
// holds ".". A negative result counts as a failure: every size and length of
// a line is stored unsigned.
bool ReadInchesText(std::string_view text, int& sixteenths);

// Inches-or-feet rule: the typed text may switch the job's starting mode
// (an apostrophe or "12-6 1/2" means feet and inches in an inches job; a
// trailing inch mark means inches in a feet job).
bool ReadInchesOrFeetText(std::string_view text, bool startInInches, int& sixteenths);

// Camber rule: empty is 0; otherwise the inches rule. 0 readable, 2
// unreadable, 102 above 255.
int ReadCamberText(std::string_view text, int& camber);

}  // namespace kv
