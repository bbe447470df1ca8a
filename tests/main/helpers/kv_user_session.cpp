// One user's run of the main program on a system folder, for the tests of a
// system that several users share:
//   kv_user_session SYSTEM
// opens the user's settings as the program's start does (which makes the
// user's folder under OruUsers), changes a setting and writes the settings
// as a normal exit does. Prints the settings folder and exits 0; a message
// the program shows meanwhile goes to standard error and ends it with 1.
#include <exception>
#include <iostream>
#include <string>

#include "main/program_startup.h"
#include "shared/ansi_codec.h"
#include "shared/user_messages.h"
#include "start/app_state.h"
#include "start/shared_startup.h"
#include "support/counting_messages.h"

using kv::test::CountingMessages;

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  kv::InitializeSharedUtilities();
  CountingMessages messages;
  kv::SetUserMessages(&messages);
  bool written = false;
  try {
    if (kv::OpenUserSettings(argv[1])) {
      kv::StoreStateInteger("frmMain-Width", 900, kv::AppStateList);
      kv::WriteAppStateFile();
      std::cout << kv::UserSettingsFolder << '\n';
      written = true;
    }
  } catch (const std::exception& e) {
    std::cerr << e.what() << '\n';
  }
  kv::SetUserMessages(nullptr);
  return written && messages.shown == 0 ? 0 : 1;
}
