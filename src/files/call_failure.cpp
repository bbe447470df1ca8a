#include "files/call_failure.h"

#include <cerrno>

namespace kv {

bool RefusedForRights(int error) { return error == EACCES || error == EPERM; }

CallFailure ClassifyCallFailure(int error) {
  switch (error) {
    case ENOENT:
      return CallFailure::Missing;
    case ENOTDIR:  // a part of the path is a plain file
    case ENAMETOOLONG:
    case ELOOP:
      return CallFailure::CannotExist;
    // Another open holds the file (our share locks' sharing violation, a
    // server that refuses an open file, a running program's file).
    case EBUSY:
    case ETXTBSY:
    // The share or the disk under it, for a moment.
    case EIO:
    case ESTALE:
    case ETIMEDOUT:
    case EAGAIN:
    case EINTR:
    case ENFILE:  // the system's table of open files, which other programs free
    // A full place: another user may make room.
    case ENOSPC:
    case EDQUOT:
    // The network between us and the share.
    case ENETDOWN:
    case ENETUNREACH:
    case ENETRESET:
    case ECONNABORTED:
    case ECONNRESET:
    case ECONNREFUSED:
    case ENOTCONN:
    case EHOSTDOWN:
    case EHOSTUNREACH:
    case ENOLINK:
    case ECOMM:
      return CallFailure::Passing;
    default:
      return CallFailure::Permanent;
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
