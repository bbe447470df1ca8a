#pragma once
// Item error codes: the checks of a material line report what is wrong as a
// number (0 for nothing), and one routine words it.
#include <string>

namespace kv {

// Codes other modules return by name; GetItemErrorText knows them all.
constexpr int kItemErrorNone = 0;
constexpr int kItemErrorInvalidGrade = 55;
constexpr int kItemErrorInvalidQuantity = 103;
constexpr int kItemErrorInvalidLength = 104;
constexpr int kItemErrorInvalidPriceUnit = 500;

// "Error: " and the code's text, or a generic text naming an unknown code.
std::string GetItemErrorText(int code);

// Error dialog with the text of the code, no beep. Callers show only codes other than 0.
void ShowItemErrorMessage(int code);

// Error dialog with the message and advice to restart the computer, which
// may cure failures such as a job that cannot be locked.
void ShowErrorWithRestartAdvice(const std::string& message, bool beep);

}  // namespace kv
