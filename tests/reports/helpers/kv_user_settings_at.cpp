// Saves one of the user's settings into the user's settings folder as one
// user of the shop, held just before the save's first open of a file
// while the test acts as another user:
//   kv_user_settings_at FOLDER OPERATION NAME DIR
// OPERATION is "settings" (StateInfo.Ini), "font" (the default printout
// font) or "printer" (a report's printer settings, Nested.Rec), each saved
// in FOLDER. The run is held before its first open of a path holding NAME:
// there it makes DIR/ready and waits up to a minute for DIR/go. It prints
// "done", or the error it raised.
#include <functional>
#include <iostream>
#include <map>
#include <string>
#include <thread>

#include "files/retry_policy.h"
#include "platform/posix_io.h"
#include "reports/default_printout_font.h"
#include "reports/printer_settings_file.h"
#include "shared/kv_error.h"
#include "shared/user_messages.h"
#include "start/app_state.h"
#include "support/operation_held_at_hand_over.h"

int main(int argc, char** argv) {
  if (argc != 5) {
    std::cerr << "usage: kv_user_settings_at FOLDER OPERATION NAME DIR\n";
    return 2;
  }
  const std::string folder = argv[1];
  const std::string operation = argv[2];
  const std::string name = argv[3];
  const std::string dir = argv[4];

  const std::map<std::string, std::function<void()>> operations = {
      {"settings",
       [&] {
         kv::AppStateFileName = folder + "/StateInfo.Ini";
         kv::AppStateList.SetLines({"who=new"});
         kv::WriteAppStateFile();
       }},
      {"font",
       [&] {
         kv::UserSettingsFolder = folder;
         kv::WriteDefaultPrintoutFont("New Mono", 6);
       }},
      {"printer",
       [&] {
         kv::TPrinterSettingsRecord record;
         record.PrinterName = "New_Laser";
         kv::WritePrinterSettingsRecordFile(kv::PrinterSettingsFilePath(folder, "Nested.Rec"), record);
       }},
  };
  return kv::test::RunOperationHeldAtHandOver(operations, operation, kv::posix::Call::Open, name, dir);
}
