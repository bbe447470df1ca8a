// Runs the folder write test on the folder named by the first argument and
// prints the result ("true" or "false") and the summary message, if any, so
// that a test can run it as another (unprivileged) user.
#include <cstdio>
#include <string>

#include "shared/ansi_codec.h"
#include "shared/drives.h"
#include "shared/user_messages.h"

namespace {

class PrintedMessages final : public kv::UserMessages {
 public:
  kv::MessageButton Show(const kv::MessageRequest& request) override {
    std::printf("%s\n", kv::AnsiToUtf8(request.text).c_str());
    return request.defaultButton;
  }
  void Beep() override { std::printf("<beep>\n"); }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  PrintedMessages messages;
  kv::SetUserMessages(&messages);
  const bool passed = kv::TestFolderWriteAccess(argv[1], true, true);
  std::printf("%s\n", passed ? "true" : "false");
  kv::SetUserMessages(nullptr);
  return 0;
}
