#pragma once
// The message of the KvError an operation raises; a test failure, and an
// empty text, when it raises none.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "shared/kv_error.h"

namespace kv::test {

inline std::string MessageOf(const std::function<void()>& op) {
  try {
    op();
  } catch (const KvError& e) {
    return e.Message();
  }
  ADD_FAILURE() << "no KvError was raised";
  return {};
}

}  // namespace kv::test
