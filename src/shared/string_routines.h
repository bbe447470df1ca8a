#pragma once
// Text routines every subsystem uses. Strings are Windows-1252 byte strings;
// positions are 1-based; a blank is the space character (32) alone, so tabs
// and other white space are never trimmed here.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kv {

// Messages are joined from sentences with these two texts.
inline const std::string LineBreak = "\r\n";
inline const std::string DoubleLineBreak = "\r\n\r\n";

// 1 when s1 sorts after s2, 0 when they are equal, -1 when s1 sorts before.
// Runs of digits compare by value, letters in the order a < A < b < B ...,
// and trailing blanks are ignored. Without caseSensitive both strings are
// upper-cased (a to z only) first.
int CompareStringsNaturally(std::string_view s1, std::string_view s2, bool caseSensitive);

// A byte string whose plain (memcmp) order is the order of
// CompareStringsNaturally: two texts compare as their keys do, equal keys
// included. Sorting thousands of lines compares keys built once per text
// instead of cutting both texts into runs at every comparison.
std::string NaturalSortKey(std::string_view s, bool caseSensitive);
// The same, appended to key: many keys in one buffer.
void AppendNaturalSortKey(std::string_view s, bool caseSensitive, std::string& key);

// Splits one line into fields. Field n lands at list[n - 1] (overwriting a
// line that is there), and lines past the last field are removed. quote '\0'
// means no quote character; with detectQuote a double quote is taken as the
// quote character when the line looks quoted. delimiter '\0' means none.
void ParseDelimitedFields(std::string_view line, std::vector<std::string>& list, char delimiter, char quote,
                          bool trimLeading, bool trimTrailing, bool detectQuote);

// Flags of ReplaceUntilStable, combined with "|".
enum ReplaceFlags : unsigned {
  kReplaceFirst = 0,
  kReplaceAll = 1,  // every occurrence, again and again until nothing changes
  kIgnoreCase = 2,  // Windows-1252 case rules
};

// Without kReplaceAll: the first occurrence of oldText becomes newText. With
// it: every occurrence, repeated on the result until a pass changes nothing
// (four blanks collapse to one when two blanks become one). A replacement
// that could never settle (newText holding oldText) raises KvError.
std::string ReplaceUntilStable(std::string_view text, std::string_view oldText, std::string_view newText,
                               unsigned flags);

std::string TrimLeadingSpaces(std::string_view s);
std::string TrimTrailingSpaces(std::string_view s);
std::string TrimSpaces(std::string_view s);
// Blanks and control characters (codes up to 32) off both ends.
std::string TrimBlanksAndControls(std::string_view s);

void RemoveCharacter(std::string& s, char ch);
void RemoveAllSpaces(std::string& s);
// Keeps '0'..'9', plus '-' when allowMinus and the decimal point when
// allowDecimalSeparator.
void KeepOnlyDigits(std::string& s, bool allowMinus, bool allowDecimalSeparator);
// A copy with only codes 32..127, CR, LF and (with keepTabs) TAB.
std::string FilterPrintableCharacters(std::string_view s, bool keepTabs);

// Pad with blanks to at least width characters; never shorten.
void PadLeftWithSpaces(std::string& s, int width);
void PadRightWithSpaces(std::string& s, int width);
// The same for text bound for a Windows-1252 file; every string here is one.
void PadRightWithSpacesAnsi(std::string& s, int width);

// True when the list is absent or every line is empty after TrimSpaces.
bool StringListIsBlank(const std::vector<std::string>* list);
bool StringListIsBlank(const std::vector<std::string>& list);

int CountCharacterOccurrences(char ch, std::string_view s);
// 1-based position of the first ch, 0 when absent.
int PositionOfCharacter(char ch, std::string_view s);

char ByteToAnsiChar(std::uint8_t value);
// The low 8 bits, for single-byte fields of binary records.
char IntegerToAnsiChar(std::int32_t value);

}  // namespace kv
