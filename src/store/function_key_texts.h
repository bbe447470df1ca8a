#pragma once
// Texts the function keys type into entry boxes: Shift+F1..F12 and
// Ctrl+F1..F5 type inch fractions, Alt+F1..F12 the twelve texts a job keeps
// for its users.
//
// The job's file FK_NNNN holds 180 bytes, no header and no terminator:
// twelve fields of 15 bytes, field k the text of Alt+F(k+1), each character
// one Windows-1252 byte, blank-filled after the text. It exists only once the
// texts were saved. A missing or short file means no texts; a file that
// cannot be opened raises the file layer's failure; a write replaces the
// file whole.
#include <array>
#include <optional>
#include <string>

namespace kv {

constexpr int kAltFunctionKeyCount = 12;
constexpr int kAltFunctionKeyTextWidth = 15;
constexpr int kFunctionKeyFileSize = kAltFunctionKeyCount * kAltFunctionKeyTextWidth;

// Element k is the text of Alt+F(k+1); texts read from a file keep their
// trailing blanks (15 characters).
using TAltFunctionKeyTexts = std::array<std::string, kAltFunctionKeyCount>;

// " 1/16" .. " 15/16" for n = 1..15 in lowest terms (the leading blank lets
// 5 and Shift+F8 make "5 1/2"); any other n gives "ERROR!".
std::string FractionTextForFunctionKey(int n);

void SetDefaultFunctionKeyTexts(TAltFunctionKeyTexts& texts);

void ReadAltFunctionKeyTexts(const std::string& dataRoot, int folderNumber, int jobNumber,
                             TAltFunctionKeyTexts& texts);
// Texts longer than 15 characters are cut to 15.
void WriteAltFunctionKeyTexts(const std::string& dataRoot, int folderNumber, int jobNumber,
                              const TAltFunctionKeyTexts& texts);

// What F1..F12 (functionKey 1..12) with the held modifiers types. Empty
// when the key is left to the control (no modifier, two or more modifiers,
// Ctrl+F6..F12); otherwise the text to type, possibly empty (an Alt key
// without a text still never reaches the control).
std::optional<std::string> FunctionKeyText(int functionKey, bool shift, bool ctrl, bool alt,
                                           const TAltFunctionKeyTexts& altTexts);

}  // namespace kv
