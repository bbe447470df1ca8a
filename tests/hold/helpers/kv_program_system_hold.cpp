// A program's start as the launcher and the main program make it, for the
// tests of its hold on the system, run as another user:
//   kv_program_system_hold SYSTEM_FOLDER
// takes the hold (HoldSystemWhileRunning) and writes each message it shows
// on a line of its own (line breaks as "|"), then "runs" or "refused".
#include <QApplication>
#include <QObject>
#include <cstdio>
#include <memory>
#include <string>

#include "hold/forms/program_system_hold.h"
#include "hold/system_in_use.h"
#include "shared/user_messages.h"

namespace {

class PrintedMessages final : public kv::UserMessages {
 public:
  kv::MessageButton Show(const kv::MessageRequest& request) override {
    std::string line = request.text;
    for (char& c : line)
      if (c == '\r' || c == '\n') c = '|';
    std::printf("%s\n", line.c_str());
    return request.defaultButton;
  }
  void Beep() override {}
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  PrintedMessages messages;
  kv::SetUserMessages(&messages);
  QObject owner;
  std::unique_ptr<kv::SystemInUseLock> hold;
  const bool runs = kv::HoldSystemWhileRunning(hold, argv[1], &owner);
  std::printf("%s\n", runs ? "runs" : "refused");
  kv::SetUserMessages(nullptr);
  return 0;
}
