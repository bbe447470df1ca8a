/*
 * Builds the wording for three kinds of file error and shows it as an error dialog. The text
 * functions have no side effects and can be used alone; each show routine adds the optional beep
 * and hands the text to ShowErrorMessage.
 */
#include "shared/file_error_messages.h"

#include "shared/user_messages.h"

namespace kv {

std::string FileOpenErrorText(const std::string& name, int openResultCode) {
  // Has no initial value, so every branch of the switch must set it; the default branch covers 0
  // and unknown codes.
  const char* reason;
  switch (openResultCode) {
    case 1:
      reason = "The file was not found.";
      break;
    case 2:
      reason =
          "The exact nature of the error could not be determined, but improper file attributes or "
          "insufficient user permissions can sometimes cause such errors.";
      break;
    case 3:
      reason = "The file is currently being accessed by another user or application.";
      break;
    default:
      reason = "The nature of the error could not be determined.";
      break;
  }
  return "An error occurred when trying to open the file " + name + ".\r\n\r\n" + reason + "\r\n";
}

std::string FileInUseText(const std::string& name) {
  return "The File " + name + " is being accessed by another user.\r\n\r\nPlease wait, and try again.";
}

std::string FileNotFoundText(const std::string& name) {
  return "The following file could not be found:\r\n" + name;
}

void ShowFileOpenError(const std::string& name, int openResultCode, bool beep) {
  if (beep) BeepOnce();
  const std::string text = FileOpenErrorText(name, openResultCode);
  // This second beep also comes before the dialog and sets this report apart from the other two,
  // which beep once.
  if (beep) BeepOnce();
  ShowErrorMessage(text);
}

void ShowFileInUseMessage(const std::string& name, bool beep) {
  if (beep) BeepOnce();
  ShowErrorMessage(FileInUseText(name));
}

void ShowFileNotFoundMessage(const std::string& name, bool beep) {
  if (beep) BeepOnce();
  ShowErrorMessage(FileNotFoundText(name));
}

}  // namespace kv
