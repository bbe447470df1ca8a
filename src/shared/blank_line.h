#pragma once
// The blank line between the paragraphs of a message.
#include <string>

namespace kv {

inline const std::string kBlankLine = "\r\n\r\n";

}  // namespace kv
