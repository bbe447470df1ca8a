#pragma once
// What the errno of a failed file call says, read the same way by every loop
// of the file layer: the looks (file_polling.h), the retrying routines
// (retrying_file_ops.h), the verified removals and the list reads all go
// through the one retry loop (retry_loop.h), which asks this. Only an error
// known to pass is worth a pause; any other is told at once, naming the file.
namespace kv {

enum class CallFailure {
  Missing,      // ENOENT: nothing at the name now (another user may be saving it)
  CannotExist,  // ENOTDIR, ENAMETOOLONG, ELOOP: nothing can ever be at the name
  Passing,      // a held file, a share that is slow or lost its server, a full place, ...
  Permanent,    // everything else (no permission, a folder where a file is meant, ...): no waiting mends it
};

CallFailure ClassifyCallFailure(int error);

// Whether the error is the place's refusal of this user's rights (EACCES,
// EPERM): one kind of Permanent that callers tell apart, such as another
// user's folder kept from this one.
bool RefusedForRights(int error);

// A look: a missing name and one that cannot exist are both absent.
bool LookTakesAsAbsent(CallFailure failure);
// A look tries a passing error again before raising it.
bool LookRetries(CallFailure failure);
// The retrying layer tries a missing name again (it may be back in a
// moment), and a passing error; the others are raised at once.
bool RetryLayerRetries(CallFailure failure);

}  // namespace kv
