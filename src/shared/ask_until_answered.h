#pragma once
// A Yes/No question that is asked again until one of the two is chosen
// (closing the box answers neither).
#include <string>

#include "shared/user_messages.h"

namespace kv {

bool AskUntilYesOrNo(const std::string& question, MessageButton defaultButton);

}  // namespace kv
