#include "shared/start_tag.h"

namespace kv {

std::string StartTag;

}  // namespace kv
