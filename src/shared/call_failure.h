#pragma once
// What the errno of a failed file call says, read the same way by the looks
// (file_polling.h) and by the retrying layer (retrying_file_ops.h). Only an
// error that can pass is worth a pause; one that cannot (no permission) is
// told at once, naming the file.
namespace kv {

enum class CallFailure {
  Missing,      // ENOENT: nothing at the name now (another user may be saving it)
  CannotExist,  // ENOTDIR, ENAMETOOLONG, ELOOP: nothing can ever be at the name
  Passing,      // a held file, a share that is slow or lost its server, a full disk, ...
  Permanent,    // EACCES, EPERM, EROFS, EOVERFLOW: no waiting mends it
};

CallFailure ClassifyCallFailure(int error);

// A look: a missing name and one that cannot exist are both absent.
bool LookTakesAsAbsent(CallFailure failure);
// A look tries a passing error again before raising it.
bool LookRetries(CallFailure failure);
// The retrying layer tries a missing name again (it may be back in a
// moment), and a passing error; the others are raised at once.
bool RetryLayerRetries(CallFailure failure);

}  // namespace kv
