#include "shared/string_routines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "shared/kv_error.h"

namespace kv {
namespace {

struct CompareRow {
  const char* s1;
  const char* s2;
  bool caseSensitive;
  int expected;
};

TEST(StringRoutines, NaturalComparisonTable) {
  const CompareRow rows[] = {
      {"A2", "A10", false, -1},   {"A007", "A7", false, 0}, {"Item 9", "Item 10", false, -1},
      {"abc", "ABC", false, 0},   {"a", "A", true, -1},     {"A", "b", true, -1},
      {"b", "A", true, 1},        {"Z", "a", true, 1},      {"10", "A", false, 1},
      {"X1", "X-1", false, 1},    {"AB  ", "AB", false, 0}, {" B", "A", false, -1},
      {"", "a", false, -1},       {"", "", false, 0},       {"", "   ", true, 0},
      {"W12", "W12X", false, -1},  // more runs sorts after
      {"AB", "ABC", false, -1},    // longer letter run sorts after
      {"A-B", "A+B", false, 1},    // other characters by their code
      {"P\xE9", "Pz", false, -1},  // an accented letter is not a letter: other < letters
      {"1\x80", "1~", false, 1},   // the euro sign compares by its code point, above "~"
      {"a\tb", "a b", false, -1},  // tab is an other character with its own code
      {"9", "09", false, 0},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(CompareStringsNaturally(r.s1, r.s2, r.caseSensitive), r.expected)
        << "'" << r.s1 << "' vs '" << r.s2 << "' caseSensitive=" << r.caseSensitive;
    EXPECT_EQ(CompareStringsNaturally(r.s2, r.s1, r.caseSensitive), -r.expected)
        << "reversed: '" << r.s2 << "' vs '" << r.s1 << "'";
  }
}

TEST(StringRoutines, NaturalComparisonSortsPieceMarksAsPeopleExpect) {
  std::vector<std::string> marks{"B10", "b2", "A1", "B2", "B1", "A10", "A2"};
  std::sort(marks.begin(), marks.end(), [](const std::string& a, const std::string& b) {
    return CompareStringsNaturally(a, b, true) < 0;
  });
  // Letter runs decide before digit runs: every "b" sorts before every "B".
  EXPECT_EQ(marks, (std::vector<std::string>{"A1", "A2", "A10", "b2", "B1", "B2", "B10"}));
}

TEST(StringRoutines, NaturalComparisonOfLongStringsWithManyRuns) {
  // Far more runs than any fixed table would hold; runs clean under the sanitizers.
  std::string a, b;
  for (int i = 0; i < 10000; ++i) {
    a += (i % 2 == 0) ? static_cast<char>('a' + i % 26) : static_cast<char>('0' + i % 10);
  }
  b = a;
  EXPECT_EQ(CompareStringsNaturally(a, b, false), 0);
  b.back() = b.back() == '9' ? '8' : static_cast<char>(b.back() + 1);
  EXPECT_EQ(CompareStringsNaturally(a, b, true), a.back() < b.back() ? -1 : 1);
  // A difference only in the last of 10,000 runs still decides.
  EXPECT_NE(CompareStringsNaturally(a, b, false), 0);
  EXPECT_EQ(CompareStringsNaturally(a, a + "x", false), -1);

  std::mt19937 random(12345);
  std::string noise(10000, ' ');
  for (char& c : noise) c = static_cast<char>(random() % 256);
  const int forward = CompareStringsNaturally(noise, a, false);
  EXPECT_EQ(CompareStringsNaturally(a, noise, false), -forward);
  // A digit run too long for a double compares equal to another such run, never crashes.
  EXPECT_EQ(CompareStringsNaturally(std::string(400, '9'), std::string(401, '9'), false), 0);
}

TEST(StringRoutines, NaturalSortKeysOrderAsTheNaturalComparison) {
  // Texts built to meet every rule: case pairs, leading zeros, trailing and
  // inner blanks, other characters on both sides of letters, accented bytes,
  // digit runs too long for a double.
  const std::string alphabet = "aAbBzZ0019 -+/\xE9\xC9\x80";
  std::mt19937 random(20240611);
  std::vector<std::string> texts{
      "", " ", "A", "a", "A ", "007", "7", std::string(400, '9'), std::string(401, '9')};
  for (int i = 0; i < 400; ++i) {
    std::string text(random() % 7, ' ');
    for (char& c : text) c = alphabet[random() % alphabet.size()];
    texts.push_back(text);
  }
  for (const bool caseSensitive : {true, false}) {
    std::vector<std::string> keys;
    for (const std::string& text : texts) keys.push_back(NaturalSortKey(text, caseSensitive));
    for (std::size_t i = 0; i < texts.size(); ++i) {
      for (std::size_t j = 0; j < texts.size(); ++j) {
        const int byKeys = keys[i] < keys[j] ? -1 : (keys[j] < keys[i] ? 1 : 0);
        ASSERT_EQ(byKeys, CompareStringsNaturally(texts[i], texts[j], caseSensitive))
            << '"' << texts[i] << "\" vs \"" << texts[j] << "\" case sensitive " << caseSensitive;
      }
    }
  }
}

struct SplitRow {
  std::string line;
  char delimiter;
  char quote;
  bool detect;
  std::vector<std::string> fields;
};

TEST(StringRoutines, ParseDelimitedFieldsTable) {
  const SplitRow rows[] = {
      {"a,,b", ',', 0, false, {"a", "", "b"}},
      {"a,", ',', 0, false, {"a", ""}},
      {"", ',', 0, false, {""}},
      {"", ',', '"', false, {""}},
      {"\"a,b\",c", ',', '"', false, {"a,b", "c"}},
      {"\"a\"\"b\",c", ',', '"', false, {"a\"b", "c"}},
      {"ab\"c,d", ',', '"', false, {"ab\"c,d"}},
      {"\"a,b\",c", ',', 0, false, {"\"a", "b\"", "c"}},         // no quote character: plain split
      {"\"a,b\",c", ',', 0, true, {"a,b", "c"}},                 // detected: the line starts quoted
      {"x,\"a,b\"", ',', 0, true, {"x", "a,b"}},                 // detected: the line ends quoted
      {"x\",y", ',', 0, true, {"x\"", "y"}},                     // quote not at a field start: not detected
      {"\"\"\"\"\"a\"\"\",b", ',', '"', false, {"\"a\"", "b"}},  // any run of quotes inside collapses
      {"\"ab\"", ',', '"', false, {"ab"}},
      {"\"", ',', '"', false, {""}},  // a lone quote encloses nothing
      {"a\tb\tc", '\t', 0, false, {"a", "b", "c"}},
      {"  a  \t b", '\t', 0, false, {"a", "b"}},
      {"\" a \",b", ',', '"', false, {"a", "b"}},  // trimmed after unquoting
      {"abc", '\0', 0, false, {"abc"}},
  };
  for (const auto& r : rows) {
    std::vector<std::string> list;
    ParseDelimitedFields(r.line, list, r.delimiter, r.quote, true, true, r.detect);
    EXPECT_EQ(list, r.fields) << "line: " << r.line;
  }
}

TEST(StringRoutines, ParseDelimitedFieldsTrimsAsAsked) {
  std::vector<std::string> list;
  ParseDelimitedFields(" a , b ", list, ',', 0, true, false, false);
  EXPECT_EQ(list, (std::vector<std::string>{"a ", "b "}));
  ParseDelimitedFields(" a , b ", list, ',', 0, false, true, false);
  EXPECT_EQ(list, (std::vector<std::string>{" a", " b"}));
  ParseDelimitedFields(" a ,\tb ", list, ',', 0, false, false, false);
  EXPECT_EQ(list, (std::vector<std::string>{" a ", "\tb "}));
}

TEST(StringRoutines, ParseDelimitedFieldsReusesTheCallersList) {
  std::vector<std::string> list{"1", "2", "3", "4", "5"};
  ParseDelimitedFields("x,y,z", list, ',', 0, true, true, false);
  EXPECT_EQ(list, (std::vector<std::string>{"x", "y", "z"}));
  ParseDelimitedFields("p,q,r,s,t,u", list, ',', 0, true, true, false);
  EXPECT_EQ(list.size(), 6u);
}

TEST(StringRoutines, ReplaceUntilStable) {
  EXPECT_EQ(ReplaceUntilStable("a    b", "  ", " ", kReplaceAll), "a b");
  EXPECT_EQ(ReplaceUntilStable("a    b", "  ", " ", kReplaceFirst), "a   b");
  EXPECT_EQ(ReplaceUntilStable("xAxa", "a", "b", kReplaceAll), "xAxb");
  EXPECT_EQ(ReplaceUntilStable("xAxa", "a", "b", kReplaceAll | kIgnoreCase), "xbxb");
  EXPECT_EQ(ReplaceUntilStable("xAxa", "a", "b", kIgnoreCase), "xbxa");
  EXPECT_EQ(ReplaceUntilStable("aab", "ab", "b", kReplaceAll), "b");
  EXPECT_EQ(ReplaceUntilStable("text", "", "x", kReplaceAll), "text");
  EXPECT_EQ(ReplaceUntilStable("\xE9t\xC9", "\xC9", "e", kReplaceAll | kIgnoreCase), "ete");
}

TEST(StringRoutines, ReplaceUntilStableRefusesAReplacementThatNeverEnds) {
  struct Row {
    const char* oldText;
    const char* newText;
    bool ignoreCase;
  } rows[] = {{"a", "aa", false}, {"a", "A", true}, {"ab", "xAbx", true}, {"x", "x", false}};
  for (const auto& r : rows) {
    try {
      ReplaceUntilStable("banana", r.oldText, r.newText, kReplaceAll | (r.ignoreCase ? kIgnoreCase : 0u));
      ADD_FAILURE() << r.oldText << " -> " << r.newText << " was not refused";
    } catch (const KvError& e) {
      EXPECT_NE(std::string(e.what()).find("the new text contains the old one"), std::string::npos);
    }
  }
  // A single replacement cannot loop, so it is allowed.
  EXPECT_EQ(ReplaceUntilStable("banana", "a", "aa", kReplaceFirst), "baanana");
  // Case matters when case is not ignored: "a" -> "A" settles after one pass.
  EXPECT_EQ(ReplaceUntilStable("banana", "a", "A", kReplaceAll), "bAnAnA");
}

TEST(StringRoutines, TrimmingPaddingAndFiltering) {
  EXPECT_EQ(TrimLeadingSpaces("  a b  "), "a b  ");
  EXPECT_EQ(TrimTrailingSpaces("  a b  "), "  a b");
  EXPECT_EQ(TrimSpaces("  a b  "), "a b");
  EXPECT_EQ(TrimSpaces("    "), "");
  EXPECT_EQ(TrimSpaces("\ta\t"), "\ta\t");  // only blanks are trimmed

  std::string s = "abc";
  PadLeftWithSpaces(s, 5);
  EXPECT_EQ(s, "  abc");
  PadLeftWithSpaces(s, 2);
  EXPECT_EQ(s, "  abc");
  PadRightWithSpaces(s, 7);
  EXPECT_EQ(s, "  abc  ");
  PadRightWithSpacesAnsi(s, -1);
  EXPECT_EQ(s, "  abc  ");

  std::string digits = "-1,234.5";
  KeepOnlyDigits(digits, true, true);
  EXPECT_EQ(digits, "-1234.5");
  digits = "-1,234.5";
  KeepOnlyDigits(digits, false, false);
  EXPECT_EQ(digits, "12345");

  std::string spaced = " a b  c ";
  RemoveAllSpaces(spaced);
  EXPECT_EQ(spaced, "abc");
  RemoveCharacter(spaced, 'b');
  EXPECT_EQ(spaced, "ac");

  EXPECT_EQ(FilterPrintableCharacters("a\tb\r\n\x01\x7F\x80\xE9z", false), "ab\r\n\x7Fz");
  EXPECT_EQ(FilterPrintableCharacters("a\tb", true), "a\tb");
}

TEST(StringRoutines, ListsCharactersAndBytes) {
  EXPECT_TRUE(StringListIsBlank(nullptr));
  EXPECT_TRUE(StringListIsBlank(std::vector<std::string>{}));
  EXPECT_TRUE(StringListIsBlank(std::vector<std::string>{"", "   "}));
  EXPECT_FALSE(StringListIsBlank(std::vector<std::string>{"", " x "}));
  EXPECT_FALSE(StringListIsBlank(std::vector<std::string>{"\t"}));

  EXPECT_EQ(CountCharacterOccurrences('a', "banana"), 3);
  EXPECT_EQ(CountCharacterOccurrences('z', ""), 0);
  EXPECT_EQ(PositionOfCharacter('n', "banana"), 3);
  EXPECT_EQ(PositionOfCharacter('z', "banana"), 0);

  EXPECT_EQ(static_cast<unsigned char>(ByteToAnsiChar(255)), 255);
  EXPECT_EQ(static_cast<unsigned char>(IntegerToAnsiChar(0x1234)), 0x34);
  EXPECT_EQ(static_cast<unsigned char>(IntegerToAnsiChar(-1)), 0xFF);

  EXPECT_EQ(LineBreak, "\r\n");
  EXPECT_EQ(DoubleLineBreak, LineBreak + LineBreak);
}

}  // namespace
}  // namespace kv
