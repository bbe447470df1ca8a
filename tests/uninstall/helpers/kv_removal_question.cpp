// Presses the first uninstaller stage's "Remove System" headless, as a
// member of a shop's group does, for the tests that act as real users:
//   kv_removal_question FOLDER
// Every message goes to standard output, a line "--" after each; every
// question is answered No. Last comes "started" or "not started" (the second
// stage). Exit 0 when the command ran, 1 when it raised.
#include <QApplication>
#include <exception>
#include <iostream>

#include "shared/ansi_codec.h"
#include "shared/user_messages.h"
#include "start/shared_startup.h"
#include "uninstall/forms/uninstall_form.h"

namespace {

class PrintedMessages final : public kv::UserMessages {
 public:
  kv::MessageButton Show(const kv::MessageRequest& request) override {
    std::cout << kv::AnsiToUtf8(request.text) << "\n--\n";
    return kv::MessageButton::No;
  }
  void Beep() override {}
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc != 2) return 2;
  kv::InitializeSharedUtilities();
  PrintedMessages messages;
  kv::SetUserMessages(&messages);
  int code = 0;
  try {
    kv::TfrmUninstall form(argv[1]);
    form.btnRemoveSystemClick();
    std::cout << (form.SecondStageStarted() ? "started" : "not started") << "\n";
  } catch (const std::exception& e) {
    std::cout << "raised: " << e.what() << "\n";
    code = 1;
  }
  kv::SetUserMessages(nullptr);
  return code;
}
