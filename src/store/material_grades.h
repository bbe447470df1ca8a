#pragma once
// Grade texts of a material line (prefix letter, number, suffix) and the
// metal family a grade number stands for.
#include <string>
#include <string_view>

namespace kv {

// The prefix that prints as "AR" (abrasion resistant).
constexpr char kAbrasionResistantPrefix = '^';

enum MetalFamily : int {
  kCarbonSteel = 1,
  kAluminium = 3,
  kStainless200Series = 200,
  kStainless300Series = 300,
  kStainless400Series = 400,
};

// Carbon steel for every number not known as stainless or aluminium.
int MetalFamilyOfGrade(int grade);

// Splits a typed grade ("A572-50", "ASTM A36", "AR 400", "CQ"). error is 0
// or the item error code for an invalid grade; on an error the other
// outputs are to be discarded. An empty text is an error unless blankAllowed.
void ParseGradeText(std::string_view text, bool blankAllowed, char& prefix, int& grade, std::string& suffix,
                    int& error);

// The grade as the lists print it; empty for "no grade".
std::string FormatGradeText(bool trimLeadingBlank, char prefix, int grade, std::string_view suffix);

}  // namespace kv
