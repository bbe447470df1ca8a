#pragma once
// Lengths as whole sixteenths of an inch (16 to the inch, 192 to the foot):
// the parsers of typed and imported length texts and their printers. Every
// parser sets error false first and answers 0 sixteenths with an error; none
// shows a message or throws. The caller picks the parser for the job's
// dimension system and for what was typed.
#include <string>
#include <string_view>

namespace kv {

constexpr int kSixteenthsPerInch = 16;
constexpr int kSixteenthsPerFoot = 192;

// Whole inches and/or a fraction: "3 1/2", "3-1/2", "1/2", "3" (and "3.0").
void ParseInchesAndFractionToSixteenths(std::string_view text, int& sixteenths, bool& error);
// Feet, a dash and inches with a fraction: "12'-6 1/2", "12-6-1/2", "12'".
void ParseFeetInchesToSixteenths(std::string_view text, int& sixteenths, bool& error);
// Decimal inches ("3.5", "3.5\"") and decimal feet ("12.5", "12.5'"), half up.
void ParseDecimalInchesToSixteenths(std::string_view text, int& sixteenths, bool& error);
void ParseDecimalFeetToSixteenths(std::string_view text, int& sixteenths, bool& error);

// The lowest-terms text of 1..15 sixteenths; any other n gives the text
// "ERROR: Could not convert n to fraction.".
std::string SixteenthsFractionText(int n);

// 56 gives "3 1/2", 48 "3", 8 "1/2", 0 "0"; a negative value sets error and
// leaves the text empty.
void SixteenthsToInchesText(int sixteenths, bool appendInchMark, std::string& text, bool& error);
// 2408 gives "12'-6 1/2", 192 "1'-0", 0 "0'-0"; negative: error, empty text.
void SixteenthsToFeetInchesText(int sixteenths, std::string& text, bool& error);

}  // namespace kv
