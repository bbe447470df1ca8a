/*
 * Checks the conversions between single-byte text, UTF-8 and QString, and the two sets of case
 * rules, one for ASCII letters and one for the whole code page. Round trips cover all 256 byte
 * values, while fixed code points pin the table itself, since two swapped entries would still
 * survive a round trip.
 */
#include "shared/ansi_codec.h"

#include <gtest/gtest.h>

#include <QString>

#include "shared/forms/qt_text.h"

namespace kv {
namespace {

TEST(AnsiCodec, EveryByteRoundTripsThroughUtf8AndQString) {
  for (int b = 0; b < 256; ++b) {
    const std::string one(1, static_cast<char>(b));
    EXPECT_EQ(Utf8ToAnsi(AnsiToUtf8(one)), one) << "byte " << b;
    EXPECT_EQ(QStringToAnsi(AnsiToQString(one)), one) << "byte " << b;
  }
}

TEST(AnsiCodec, KnownCharactersMapToTheirCodePoints) {
  // Byte 0x81 has no character in the code page and maps to the code point of the same number,
  // which keeps it reversible.
  struct Row {
    unsigned char byte;
    char32_t codePoint;
  } rows[] = {{0x41, U'A'},      {0x80, U'\u20AC'}, {0x8A, U'\u0160'}, {0x96, U'\u2013'},
              {0x9F, U'\u0178'}, {0xC9, U'\u00C9'}, {0xFF, U'\u00FF'}, {0x81, 0x81}};
  for (const auto& r : rows) {
    EXPECT_EQ(AnsiByteToCodePoint(r.byte), r.codePoint);
    unsigned char back = 0;
    ASSERT_TRUE(CodePointToAnsiByte(r.codePoint, back));
    EXPECT_EQ(back, r.byte);
  }
}

TEST(AnsiCodec, TextOutsideTheCodePageBecomesTheSubstitute) {
  EXPECT_EQ(Utf8ToAnsi("a\u4E2Db"), "a?b");
  // The literal is split because a hex escape would otherwise take the following b as another
  // digit.
  EXPECT_EQ(Utf8ToAnsi("a\xFF"
                       "b"),
            "a?b");                      // not UTF-8 at all
  EXPECT_EQ(Utf8ToAnsi("a\xC3"), "a?");  // cut inside a sequence
  EXPECT_EQ(Utf8ToAnsi("\xC3\x89t\xC3\xA9", '_'), "\xC9t\xE9");
}

TEST(AnsiCodec, CaseRules) {
  EXPECT_EQ(AsciiUpperCase("abc\xE9xyz"), "ABC\xE9XYZ");  // é stays: ASCII rule
  // The capital of 0xFF is 0x9F, not 0xDF, so subtracting 0x20 would be wrong here.
  EXPECT_EQ(AnsiUpperCase("abc\xE9\xFF\x9A"), "ABC\xC9\x9F\x8A");
  EXPECT_EQ(AnsiLowerCase("\xC9\xD7\xDE"), "\xE9\xD7\xFE");  // × has no case
  EXPECT_EQ(AnsiUpper('\xF7'), '\xF7');                      // ÷ has no case
  EXPECT_TRUE(SameTextAscii("Directry", "DIRECTRY"));
  EXPECT_FALSE(SameTextAscii("\xE9", "\xC9"));
  EXPECT_TRUE(SameTextAnsi("\xE9t\xE9", "\xC9T\xC9"));
  EXPECT_FALSE(SameTextAnsi("ab", "abc"));
}

}  // namespace
}  // namespace kv
