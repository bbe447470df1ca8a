#pragma once
// The dialogs with which callers report a file that could not be opened. Each
// is an error dialog with an OK button, shown through Messages(); with beep
// set, the warning beep sounds first (ShowFileOpenError beeps twice).
#include <string>

namespace kv {

void ShowFileOpenError(const std::string& name, int openResultCode, bool beep = true);
void ShowFileInUseMessage(const std::string& name, bool beep = true);
void ShowFileNotFoundMessage(const std::string& name, bool beep = true);

// The texts of the three dialogs.
std::string FileOpenErrorText(const std::string& name, int openResultCode);
std::string FileInUseText(const std::string& name);
std::string FileNotFoundText(const std::string& name);

}  // namespace kv
