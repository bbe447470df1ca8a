#pragma once
// Windows-1252 ("ANSI") is the system's text encoding: domain strings are
// single-byte std::strings so record fields and fixed columns stay byte-exact.
// Text becomes Unicode only where it meets the screen or a UTF-8 file.
#include <string>
#include <string_view>

namespace kv {

// The Unicode code point of one Windows-1252 byte. The five bytes the code
// page leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1 control
// of the same value, so all 256 bytes round-trip.
char32_t AnsiByteToCodePoint(unsigned char byte);

// The Windows-1252 byte of a code point; false when the code page has none.
bool CodePointToAnsiByte(char32_t codePoint, unsigned char& byte);

std::string AnsiToUtf8(std::string_view ansi);

// Characters that Windows-1252 cannot hold become the substitute (a "?" by
// default); malformed UTF-8 sequences do too.
std::string Utf8ToAnsi(std::string_view utf8, char substitute = '?');

// Case rules on single-byte text. The ASCII forms change only a..z / A..Z
// (the system's UpperCase and SameText); the ANSI forms also change the
// accented letters of the code page (AnsiUpperCase).
char AsciiUpper(char c);
char AsciiLower(char c);
std::string AsciiUpperCase(std::string_view s);
std::string AsciiLowerCase(std::string_view s);
bool SameTextAscii(std::string_view a, std::string_view b);
char AnsiUpper(char c);
char AnsiLower(char c);
std::string AnsiUpperCase(std::string_view s);
std::string AnsiLowerCase(std::string_view s);
bool SameTextAnsi(std::string_view a, std::string_view b);

}  // namespace kv
