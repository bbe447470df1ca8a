#include "shared/call_failure.h"

#include <cerrno>

namespace kv {

CallFailure ClassifyCallFailure(int error) {
  switch (error) {
    case ENOENT:
      return CallFailure::Missing;
    case ENOTDIR:  // a part of the path is a plain file
    case ENAMETOOLONG:
    case ELOOP:
      return CallFailure::CannotExist;
    case EACCES:
    case EPERM:
    case EROFS:
    case EOVERFLOW:  // the file is larger than the call can tell
      return CallFailure::Permanent;
    default:
      return CallFailure::Passing;
  }
}

bool LookTakesAsAbsent(CallFailure failure) {
  return failure == CallFailure::Missing || failure == CallFailure::CannotExist;
}

bool LookRetries(CallFailure failure) { return failure == CallFailure::Passing; }

bool RetryLayerRetries(CallFailure failure) {
  return failure == CallFailure::Missing || failure == CallFailure::Passing;
}

}  // namespace kv
