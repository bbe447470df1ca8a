/*
 * Compares, splits, replaces, trims and pads single-byte strings. The natural comparison and the
 * sort key both read their text through RunCursor, so a change to its classes, values or codes
 * moves both, while a change to CompareRuns alone would make them disagree. ParseDelimitedFields
 * cuts the fields, reduces doubled quotes through ReplaceUntilStable and trims last.
 * ReplaceUntilStable repeats ReplaceOnePass on its own result until the text settles. Nothing here
 * keeps state between calls.
 */
#include "shared/string_routines.h"

#include <algorithm>
#include <cstring>

#include "shared/ansi_codec.h"
#include "shared/kv_error.h"

namespace kv {
namespace {

// Run classes of the natural comparison, in their sort order.
enum RunClass { OtherRun = 1, LetterRun = 2, DigitRun = 3 };

bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
// Only the plain letters count: an accented letter falls into OtherRun, so a run starting with one
// sorts before a run of plain letters.
bool IsLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

int ClassOf(unsigned char c) {
  if (IsDigit(c)) return DigitRun;
  if (IsLetter(c)) return LetterRun;
  return OtherRun;
}

// One run of a string: a maximal stretch of characters of one class.
struct FieldRun {
  int contentsType = OtherRun;
  std::size_t fieldStart = 0;  // 0-based
  std::size_t length = 0;
  // Exact up to 2^53; longer digit runs are rounded, so two that differ only in their last digits
  // can compare equal, and then their keys are equal too.
  double numericEquivalent = 0;  // digit runs only
};

// Walks the runs of one side of a comparison without copying it, so sorting
// a 50,000-line list allocates nothing, and a string of any number of runs
// (imported text can hold thousands) is compared whole.
class RunCursor {
 public:
  // Trailing blanks leave the view here, so neither the comparison nor the key sees them. Leading
  // blanks stay and form a run of their own.
  RunCursor(std::string_view s, bool caseSensitive) : text_(s), caseSensitive_(caseSensitive) {
    while (!text_.empty() && text_.back() == ' ') text_.remove_suffix(1);
  }

  // Cuts the next run and moves position_ to its end. "ab12" gives a letter run (start 0, length
  // 2), then a digit run (start 2, length 2, value 12), then false. On false the run keeps its old
  // contents.
  bool Next(FieldRun& run) {
    if (position_ >= text_.size()) return false;
    run = {ClassOf(Byte(position_)), position_, 0, 0};
    while (position_ < text_.size() && ClassOf(Byte(position_)) == run.contentsType) {
      if (run.contentsType == DigitRun)
        run.numericEquivalent = run.numericEquivalent * 10 + (Byte(position_) - '0');
      ++position_;
    }
    run.length = position_ - run.fieldStart;
    return true;
  }

  // Lower and upper case of one letter sit next to each other, lower first;
  // other characters keep their code.
  char32_t Recoded(std::size_t i) const {
    unsigned char c = Byte(i);
    if (!caseSensitive_ && c >= 'a' && c <= 'z') c = static_cast<unsigned char>(c - 'a' + 'A');
    // 'a' gives 1, 'A' 2, 'b' 3, 'B' 4, up to 'Z' with 52. These codes overlap those of control
    // characters, which does no harm because codes are compared only within runs of the same
    // class.
    if (c >= 'A' && c <= 'Z') return 2 * static_cast<char32_t>(c) - 128;
    if (c >= 'a' && c <= 'z') return 2 * static_cast<char32_t>(c) - 193;
    return AnsiByteToCodePoint(c);
  }

 private:
  unsigned char Byte(std::size_t i) const { return static_cast<unsigned char>(text_[i]); }
  std::string_view text_;
  bool caseSensitive_;
  std::size_t position_ = 0;
};

// Digit runs too long for a double become infinite; the difference of two such values is not a
// number, fails both tests and gives 0, matching their equal keys.
int Sign(double difference) { return difference > 0 ? 1 : (difference < 0 ? -1 : 0); }

int CompareRuns(const RunCursor& a, const FieldRun& ra, const RunCursor& b, const FieldRun& rb) {
  // Different classes decide without a look at the characters: "1" sorts after "a", and "a" after
  // "-".
  if (ra.contentsType != rb.contentsType) return ra.contentsType > rb.contentsType ? 1 : -1;
  if (ra.contentsType == DigitRun) return Sign(ra.numericEquivalent - rb.numericEquivalent);
  const std::size_t common = std::min(ra.length, rb.length);
  for (std::size_t k = 0; k < common; ++k) {
    const char32_t ca = a.Recoded(ra.fieldStart + k);
    const char32_t cb = b.Recoded(rb.fieldStart + k);
    if (ca != cb) return ca > cb ? 1 : -1;
  }
  // The shorter run comes first when it begins the longer one, whatever follows it: "a1" sorts
  // before "ab" because the run "a" is shorter than "ab".
  if (ra.length != rb.length) return ra.length > rb.length ? 1 : -1;
  return 0;
}

// Turns on the double quote as quote character when the line looks quoted.
char DetectQuoteCharacter(std::string_view line, char delimiter) {
  const std::string quoteThenDelimiter{'"', delimiter};
  const std::string delimiterThenQuote{delimiter, '"'};
  // A quote before a delimiter counts as closing only if the first quote ahead of it opens a
  // field. The line "a",b passes, while 5",x does not, since no quote precedes the one after the
  // 5.
  if (const std::size_t pair = line.find(quoteThenDelimiter); pair != std::string_view::npos) {
    const std::string_view before = line.substr(0, pair);
    const std::size_t firstQuote = before.find('"');
    if (firstQuote != std::string_view::npos && (firstQuote == 0 || before[firstQuote - 1] == delimiter))
      return '"';
  } else if (const std::size_t pair2 = line.find(delimiterThenQuote); pair2 != std::string_view::npos) {
    // Covers a line whose only quoted field is the last: a,"b" leaves b" here, which ends in a
    // quote.
    const std::string_view after = line.substr(pair2 + 2);
    if (after.find(quoteThenDelimiter) != std::string_view::npos || (!after.empty() && after.back() == '"'))
      return '"';
  }
  return '\0';
}

void StoreField(std::vector<std::string>& list, std::size_t fieldNumber, std::string field) {
  // Fields arrive numbered 1, 2, 3 without gaps, so a list that is too short lacks exactly this
  // one and push_back lands it at fieldNumber - 1.
  if (list.size() >= fieldNumber) {
    list[fieldNumber - 1] = std::move(field);
  } else {
    list.push_back(std::move(field));
  }
}

std::string UpperForReplace(std::string_view s, bool ignoreCase) {
  return ignoreCase ? AnsiUpperCase(s) : std::string(s);
}

// One pass: the first occurrence, or every occurrence left to right without overlap.
std::string ReplaceOnePass(const std::string& text, std::string_view oldText, std::string_view newText,
                           bool all, bool ignoreCase) {
  // Positions found in the upper-cased copy are used to cut the original text, so AnsiUpperCase
  // must keep the number of bytes.
  const std::string searchIn = UpperForReplace(text, ignoreCase);
  const std::string searchFor = UpperForReplace(oldText, ignoreCase);
  std::string result;
  std::size_t from = 0;
  // searchFor must not be empty: it would match at the same place forever. ReplaceUntilStable
  // returns early for that case.
  while (true) {
    const std::size_t at = searchIn.find(searchFor, from);
    if (at == std::string::npos) break;
    result.append(text, from, at - from);
    result.append(newText);
    // Continues behind the occurrence in the old text, so inserted text is not searched again
    // within this pass.
    from = at + searchFor.size();
    if (!all) break;
  }
  result.append(text, from, std::string::npos);
  return result;
}

}  // namespace

// Cuts both strings in step and lets the first unequal pair of runs decide. For "file9" and
// "file10" the letter runs tie and 9 against 10 gives -1. If one string runs out first, it sorts
// first.
int CompareStringsNaturally(std::string_view s1, std::string_view s2, bool caseSensitive) {
  RunCursor a(s1, caseSensitive);
  RunCursor b(s2, caseSensitive);
  FieldRun ra, rb;
  while (true) {
    const bool moreA = a.Next(ra);
    const bool moreB = b.Next(rb);
    if (!moreA || !moreB) return moreA == moreB ? 0 : (moreA ? 1 : -1);
    const int decided = CompareRuns(a, ra, b, rb);
    if (decided != 0) return decided;
  }
}

void AppendNaturalSortKey(std::string_view s, bool caseSensitive, std::string& key) {
  // Each run is its class byte (ranked as CompareRuns ranks classes), then
  // for digits the bits of its value (a non-negative double sorts as its
  // bits do), otherwise its recoded characters as two bytes each, one above
  // their code so that the two zero bytes ending the run sort first: a
  // shorter run before a longer one that begins alike. A string with fewer
  // runs is a prefix of the longer key, so it sorts first as well.
  RunCursor cursor(s, caseSensitive);
  FieldRun run;
  while (cursor.Next(run)) {
    key += static_cast<char>(run.contentsType);
    if (run.contentsType == DigitRun) {
      std::uint64_t bits = 0;
      static_assert(sizeof(bits) == sizeof(run.numericEquivalent));
      std::memcpy(&bits, &run.numericEquivalent, sizeof(bits));
      // The highest byte goes first, so that byte order equals numeric order on every machine. The
      // fixed eight bytes need no end mark.
      for (int shift = 56; shift >= 0; shift -= 8) key += static_cast<char>((bits >> shift) & 0xFF);
      continue;
    }
    for (std::size_t k = 0; k < run.length; ++k) {
      // With caseSensitive, "a" becomes class byte 2, then 0 2 for its code 1 raised by one, then
      // the end mark 0 0.
      const char32_t code = cursor.Recoded(run.fieldStart + k) + 1;
      key += static_cast<char>((code >> 8) & 0xFF);
      key += static_cast<char>(code & 0xFF);
    }
    key += '\0';
    key += '\0';
  }
}

std::string NaturalSortKey(std::string_view s, bool caseSensitive) {
  std::string key;
  // Only a first guess: "a1" needs 5 + 9 = 14 bytes where 12 are reserved, and the string then
  // grows by itself.
  key.reserve(2 * s.size() + 8);
  AppendNaturalSortKey(s, caseSensitive, key);
  return key;
}

// The line must not point into a string of list, because fields are stored there while the rest of
// the line is still being read.
void ParseDelimitedFields(std::string_view line, std::vector<std::string>& list, char delimiter, char quote,
                          bool trimLeading, bool trimTrailing, bool detectQuote) {
  if (detectQuote && delimiter != '\0' && quote == '\0') quote = DetectQuoteCharacter(line, delimiter);

  std::size_t fieldCount = 0;
  std::string_view rest = line;
  while (true) {
    ++fieldCount;
    const std::size_t d = delimiter == '\0' ? std::string_view::npos : rest.find(delimiter);
    const std::size_t q = quote == '\0' ? std::string_view::npos : rest.find(quote);

    // Without a quote character, or when a delimiter comes before the next quote, the field is
    // plain. In a,"b,c",d this takes a; the next field starts with a quote and goes to the scan
    // below, which yields b,c.
    if (quote == '\0' || (d != std::string_view::npos && (q == std::string_view::npos || d < q))) {
      if (d == std::string_view::npos) {
        StoreField(list, fieldCount, std::string(rest));
        break;
      }
      StoreField(list, fieldCount, std::string(rest.substr(0, d)));
      // A trailing delimiter leaves an empty rest, which still becomes a field: "a," gives "a" and
      // an empty one.
      rest.remove_prefix(d + 1);
      continue;
    }

    // The field ends at the first delimiter that directly follows a quote
    // character with an even number of quote characters before it.
    std::size_t end = std::string_view::npos;
    // In "a"",b" three quotes stand before the comma, an odd number, so the comma belongs to the
    // field and the whole text stays one field.
    int quotesCounted = 0;
    for (std::size_t i = 0; i < rest.size(); ++i) {
      if (rest[i] == quote) {
        ++quotesCounted;
      } else if (rest[i] == delimiter && delimiter != '\0' && i > 0 && rest[i - 1] == quote &&
                 quotesCounted % 2 == 0) {
        end = i;
        break;
      }
    }
    const std::string_view raw = end == std::string_view::npos ? rest : rest.substr(0, end);
    const bool enclosed = !raw.empty() && raw.front() == quote && raw.back() == quote;
    std::string field(raw);
    if (enclosed) {
      // A lone quote is both front and back of its field and gives an empty one.
      field = raw.size() >= 2 ? std::string(raw.substr(1, raw.size() - 2)) : std::string();
      // Exactly two quotes are the enclosing pair, leaving none inside. Otherwise doubled quotes
      // are reduced until none is left, so a longer row of them also ends as one.
      if (quotesCounted != 2) {
        const std::string doubled{quote, quote};
        field = ReplaceUntilStable(field, doubled, std::string(1, quote), kReplaceAll);
      }
    }
    StoreField(list, fieldCount, std::move(field));
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }

  // Trimming comes after the quotes are gone, so it also removes blanks that stood just inside
  // them. Blanks outside the quotes keep a field from counting as enclosed, and its quotes stay.
  for (std::size_t i = 0; i < fieldCount; ++i) {
    if (trimLeading && trimTrailing) {
      list[i] = TrimSpaces(list[i]);
    } else if (trimLeading) {
      list[i] = TrimLeadingSpaces(list[i]);
    } else if (trimTrailing) {
      list[i] = TrimTrailingSpaces(list[i]);
    }
  }
  while (list.size() > fieldCount) list.pop_back();
}

std::string ReplaceUntilStable(std::string_view text, std::string_view oldText, std::string_view newText,
                               unsigned flags) {
  const bool ignoreCase = (flags & kIgnoreCase) != 0;
  if (oldText.empty()) return std::string(text);
  if ((flags & kReplaceAll) == 0)
    return ReplaceOnePass(std::string(text), oldText, newText, false, ignoreCase);

  const std::string oldKey = UpperForReplace(oldText, ignoreCase);
  // Folded the same way as in the passes: with kIgnoreCase, replacing "a" by "XA" is refused too.
  // A single replacement has returned above and may hold the old text.
  if (UpperForReplace(newText, ignoreCase).find(oldKey) != std::string::npos) {
    throw KvError("ReplaceUntilStable cannot replace \"" + std::string(oldText) + "\" by \"" +
                  std::string(newText) +
                  "\": the new text contains the old one, so the replacement would never end.");
  }
  // A replacement that lengthens the text can still feed itself through the
  // joins between occurrences; the limits turn such a case into an error.
  const std::size_t lengthLimit = std::max<std::size_t>(text.size() * 64, 1u << 20);
  // A replacement that shortens the text loses at least one byte per changing pass, so it settles
  // within this limit. The length limit is 1,048,576 bytes for texts up to 16,384 bytes, and 64
  // times the length beyond that.
  const std::size_t passLimit = text.size() + 1000;
  std::string current(text);
  for (std::size_t pass = 0;; ++pass) {
    std::string next = ReplaceOnePass(current, oldText, newText, true, ignoreCase);
    if (next == current) return current;
    if (pass >= passLimit || next.size() > lengthLimit) {
      throw KvError("ReplaceUntilStable gave up replacing \"" + std::string(oldText) + "\" by \"" +
                    std::string(newText) + "\": the text kept changing.");
    }
    current = std::move(next);
  }
}

std::string TrimLeadingSpaces(std::string_view s) {
  const std::size_t first = s.find_first_not_of(' ');
  return first == std::string_view::npos ? std::string() : std::string(s.substr(first));
}

std::string TrimTrailingSpaces(std::string_view s) {
  const std::size_t last = s.find_last_not_of(' ');
  return last == std::string_view::npos ? std::string() : std::string(s.substr(0, last + 1));
}

std::string TrimSpaces(std::string_view s) { return TrimTrailingSpaces(TrimLeadingSpaces(s)); }

void RemoveCharacter(std::string& s, char ch) { s.erase(std::remove(s.begin(), s.end(), ch), s.end()); }

void RemoveAllSpaces(std::string& s) { RemoveCharacter(s, ' '); }

// Judges each character alone, not its place: with both flags "1-2.3.4" stays as it is, so the
// result need not be a valid number.
void KeepOnlyDigits(std::string& s, bool allowMinus, bool allowDecimalSeparator) {
  std::erase_if(s, [&](char c) {
    if (c >= '0' && c <= '9') return false;
    if (allowMinus && c == '-') return false;
    if (allowDecimalSeparator && c == '.') return false;
    return true;
  });
}

std::string FilterPrintableCharacters(std::string_view s, bool keepTabs) {
  std::string kept;
  kept.reserve(s.size());
  for (char c : s) {
    const auto code = static_cast<unsigned char>(c);
    // Codes above 127 are dropped, accented letters among them, while 127 itself passes.
    if ((code >= 32 && code <= 127) || code == 13 || code == 10 || (keepTabs && code == 9)) kept.push_back(c);
  }
  return kept;
}

// The sign is tested before the cast, because a negative width would turn into a huge size.
void PadLeftWithSpaces(std::string& s, int width) {
  if (width > 0 && s.size() < static_cast<std::size_t>(width))
    s.insert(0, static_cast<std::size_t>(width) - s.size(), ' ');
}

void PadRightWithSpaces(std::string& s, int width) {
  if (width > 0 && s.size() < static_cast<std::size_t>(width))
    s.append(static_cast<std::size_t>(width) - s.size(), ' ');
}

void PadRightWithSpacesAnsi(std::string& s, int width) { PadRightWithSpaces(s, width); }

bool StringListIsBlank(const std::vector<std::string>* list) {
  if (list == nullptr) return true;
  return StringListIsBlank(*list);
}

// A list without lines is blank as well, since all_of holds for no elements. A line with only a
// tab is not blank.
bool StringListIsBlank(const std::vector<std::string>& list) {
  return std::all_of(list.begin(), list.end(),
                     [](const std::string& line) { return TrimSpaces(line).empty(); });
}

int CountCharacterOccurrences(char ch, std::string_view s) {
  return static_cast<int>(std::count(s.begin(), s.end(), ch));
}

int PositionOfCharacter(char ch, std::string_view s) {
  const std::size_t at = s.find(ch);
  return at == std::string_view::npos ? 0 : static_cast<int>(at) + 1;
}

char ByteToAnsiChar(std::uint8_t value) { return static_cast<char>(value); }

// 256 gives byte 0 and -1 gives byte 255.
char IntegerToAnsiChar(std::int32_t value) {
  return static_cast<char>(static_cast<std::uint8_t>(value & 0xFF));
}

// The loops compare unsigned codes: where char is signed, bytes above 127 would be negative and
// accented letters would be trimmed away.
std::string TrimBlanksAndControls(std::string_view s) {
  while (!s.empty() && static_cast<unsigned char>(s.front()) <= 32) s.remove_prefix(1);
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= 32) s.remove_suffix(1);
  return std::string(s);
}

}  // namespace kv
