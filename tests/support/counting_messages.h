#pragma once
// For helper programs that run a routine headless: every message goes to
// standard error with its default answer, and is counted, so the helper can
// end non-zero when the routine told the user something.
#include <iostream>

#include "shared/ansi_codec.h"
#include "shared/user_messages.h"

namespace kv::test {

class CountingMessages final : public kv::UserMessages {
 public:
  kv::MessageButton Show(const kv::MessageRequest& request) override {
    std::cerr << kv::AnsiToUtf8(request.text) << '\n';
    ++shown;
    return request.defaultButton;
  }
  void Beep() override {}
  int shown = 0;
};

}  // namespace kv::test
