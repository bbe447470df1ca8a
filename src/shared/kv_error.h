#pragma once
// The one error type for the system's own failures. Its message is the
// system's text (Windows-1252), and it can be replaced by the retry layer,
// which wraps the original message in a longer one after the last attempt.
#include <cstdint>
#include <exception>
#include <string>

namespace kv {

class KvError : public std::exception {
 public:
  explicit KvError(std::string message, int errorCode = 0);

  const char* what() const noexcept override { return message_.c_str(); }
  const std::string& Message() const { return message_; }
  void SetMessage(std::string message) { message_ = std::move(message); }

  // errno (or another system code) of the failure that caused this error; 0 when none.
  int ErrorCode() const { return errorCode_; }
  // Where the error was raised, printed in the retry layer's final message.
  std::uintptr_t Address() const { return address_; }

 private:
  std::string message_;
  int errorCode_;
  std::uintptr_t address_;
};

// A failed input or output operation of the file layer.
class KvInOutError : public KvError {
 public:
  using KvError::KvError;
};

// Bytes that were read whole but do not hold what their layout says (an item
// file too short for its count, a record cut off or damaged). Raised as an
// in/out error, as every reader of these files expects, yet no retry can mend
// it: the data upgrade sets such a job aside, where a failure of the file
// layer itself ends the upgrade with the folder kept as it was.
class KvDamagedDataError : public KvInOutError {
 public:
  using KvInOutError::KvInOutError;
};

// Whether the error is the file layer failing (a call that failed, a short
// read or write, a holder that did not let go), as opposed to stored data
// that cannot be read or converted. Only KvError carries either.
bool IsFileLayerFailure(const std::exception& error);

}  // namespace kv
