/*
 * Cuts an imported size description into the texts of up to four size fields. Doubled apostrophes
 * become inch marks and words that only name the shape or the diameter are taken out first, so
 * that they neither mislead a cut nor end up in a size. Each cut shortens its own text and hands
 * on the remainder, which the next cut works on. A cut that finds no place changes nothing, and
 * the later parts then stay empty.
 */
#include "exchange/import_description_split.h"

#include "shared/string_routines.h"
#include "store/material_item.h"

namespace kv {
namespace {

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// First occurrence, letter case ignored.
std::string ReplaceFirst(std::string_view text, std::string_view what, std::string_view with) {
  return ReplaceUntilStable(text, what, with, kIgnoreCase);
}

// A strength word of a pipe description gets exactly one blank before it, so
// that "6SCH40" and "6  SCH40" both cut as "6 SCH40".
void OneBlankBefore(std::string& text, std::string_view word) {
  // The blank is put in whether needed or not and a doubled one is then reduced: "6SCH40" becomes
  // "6 SCH40" at once, while "6 SCH40" passes through two blanks and comes back to one.
  const std::string spaced = " " + std::string(word);
  text = ReplaceFirst(text, word, spaced);
  text = ReplaceFirst(text, " " + spaced, spaced);
}

void SpaceThePipeStrengthWords(std::string& text) {
  OneBlankBefore(text, "SCH");
  OneBlankBefore(text, "STD");
  // "XS" and "X-STRONG" also stand inside their double forms: those are
  // spaced by their own rule below.
  if (text.find("XXS") == std::string::npos) OneBlankBefore(text, "XS");
  if (text.find("XX-STRONG") == std::string::npos) OneBlankBefore(text, "X-STRONG");
  OneBlankBefore(text, "XXS");
  OneBlankBefore(text, "XX-STRONG");
}

}  // namespace

void SplitAtFirstX(std::string& text, std::string& rest) {
  const std::size_t at = text.find_first_of("Xx");
  if (at == std::string::npos || at < 1) return;
  // rest is taken before text is shortened, since both come from the same string: "W14X22" gives
  // "22" and then "W14".
  rest = TrimLeadingSpaces(std::string_view(text).substr(at + 1));
  text = TrimTrailingSpaces(std::string_view(text).substr(0, at));
}

void SplitAtBlankBeforeFirstLetter(std::string& text, std::string& rest) {
  // The mask keeps the length of the text, so a position found in it also holds in the text
  // itself.
  std::string masked = text;
  for (int masks = 0; masks < 2; ++masks) {
    std::size_t at = std::string::npos;
    for (std::size_t i = 0; i + 1 < masked.size(); ++i) {
      if ((masked[i] == 'm' || masked[i] == 'M') && (masked[i + 1] == 'm' || masked[i + 1] == 'M')) {
        at = i;
        break;
      }
    }
    if (at == std::string::npos) break;
    masked[at] = '#';
    masked[at + 1] = '#';
  }
  std::size_t letter = 0;
  while (letter < masked.size() && !IsLetter(masked[letter])) ++letter;
  if (letter >= masked.size() || letter < 2) return;
  // Walking back to the blank keeps leading digits with their letter: in "36 19W4" the first
  // letter is the W, yet the cut gives "36" and "19W4".
  std::size_t blank = letter;
  while (blank > 0 && masked[blank - 1] != ' ') --blank;
  if (blank == 0) return;
  const std::size_t at = blank - 1;  // the blank itself
  if (at < 1) return;
  rest = text.substr(at + 1);
  text = TrimTrailingSpaces(std::string_view(text).substr(0, at));
}

std::array<std::string, 4> SplitImportDescription(std::string_view description, int materialType,
                                                  bool splitBoltLength) {
  std::array<std::string, 4> parts;
  std::string& part1 = parts[0];
  part1 = ReplaceUntilStable(description, "''", "\"", kReplaceFirst);
  const int type = materialType;
  if (type == kTypeRectHSS || type == kTypeRoundHSS) {
    part1 = ReplaceFirst(part1, "HSS ", "");
    part1 = ReplaceFirst(part1, "HSS", "");
  } else if (type == kTypePipe) {
    part1 = ReplaceFirst(part1, "PIPE ", "");
    part1 = ReplaceFirst(part1, "PIPE", "");
  }
  if (type >= kTypeRoundTube && type <= kTypeBolt) {
    for (const char* word : {" Dia.", " Dia", " O.D.", " O. D.", " OD"})
      part1 = ReplaceFirst(part1, word, "");
  }
  const bool cut = (type >= kTypeW && type <= kTypePipe) || (type == kTypeBolt && splitBoltLength);
  if (!cut) return parts;
  if (type == kTypePipe) {
    SpaceThePipeStrengthWords(part1);
    SplitAtBlankBeforeFirstLetter(part1, parts[1]);
  } else {
    SplitAtFirstX(part1, parts[1]);
  }
  // A grating's "1 1/4X3/16X36 19W4" is by now "1 1/4" and "3/16X36 19W4"; this cut leaves "3/16"
  // and "36 19W4", and the next one parts width from mesh.
  if (type == kTypeBolt || type == kTypeBarGrating || type == kTypeAngle || type == kTypeTube ||
      type == kTypeRectHSS)
    SplitAtFirstX(parts[1], parts[2]);
  if (type == kTypeBarGrating) SplitAtBlankBeforeFirstLetter(parts[2], parts[3]);
  return parts;
}

}  // namespace kv
