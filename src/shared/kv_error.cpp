/*
 * Records where an error was raised and tells file-layer failures from damaged data.
 */
#include "shared/kv_error.h"

namespace kv {

KvError::KvError(std::string message, int errorCode)
    : message_(std::move(message)),
      errorCode_(errorCode),
      address_(reinterpret_cast<std::uintptr_t>(__builtin_return_address(0))) {}

bool IsFileLayerFailure(const std::exception& error) {
  // KvDamagedDataError derives from KvInOutError, so the first cast alone would accept it.
  return dynamic_cast<const KvInOutError*>(&error) != nullptr &&
         dynamic_cast<const KvDamagedDataError*>(&error) == nullptr;
}

}  // namespace kv
