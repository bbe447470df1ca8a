/*
 * Keeps one string that SetStartTag replaces and all others read through a const reference.
 */
#include "shared/start_tag.h"

#include <utility>

namespace kv {
namespace {

std::string tagOfThisRun;

}  // namespace

const std::string& StartTag = tagOfThisRun;

void SetStartTag(std::string tag) { tagOfThisRun = std::move(tag); }

}  // namespace kv
