#pragma once
// How often and how long the file layer tries again. The data tree usually
// sits on a network drive that several users share, so a failed open, read or
// delete is repeated with a fixed pause before it is reported. The values live
// in one object so that tests can replace the pauses by a recorder and never
// wait for real.
#include <functional>

namespace kv {

struct RetryPolicy {
  int attempts = 18;          // attempts of one retried operation
  int shortPauseMs = 1000;    // opens, reads, writes, renames, dates, folder creation and change
  int longPauseMs = 2500;     // seeks, truncates, closes, erases, copies, deletes, removals
  int probes = 18;            // lock probes before "in use by another user"
  int probePauseMs = 2500;    // after each probe that finds the file held
  int writeTestAttempts = 3;  // each step of the folder write test
  int writeTestPauseMs = 300;
  int pollLimit = 18;  // checks that a deleted name is gone or a renamed one is there
  int pollPauseMs = 100;

  // Pauses the calling thread; empty means the real sleeper.
  std::function<void(int milliseconds)> sleep;
  // When it returns true, a retry loop gives up at once (the background copy
  // stops this way when the program ends).
  std::function<bool()> stopRequested;

  static RetryPolicy Defaults();
};

// The policy in effect for every thread.
RetryPolicy CurrentRetryPolicy();

// Pauses through the current policy's sleeper. The real sleeper aborts the
// process when KV_FORBID_REAL_SLEEP=1 (set by every test program), so a test
// that forgot its fake sleeper fails at once instead of waiting.
void RetryPause(int milliseconds);

// True when the current policy asks retry loops to stop, or the calling
// thread tries each call once (ScopedSingleTries).
bool RetryStopRequested();

// While one lives, every retry loop, lock probe and poll of the file layer on
// the calling thread gives up after its first try, as when a stop is asked:
// for a clean-up that a later caller tries again anyway, which must keep
// neither its own caller nor a user waiting behind its lock for the full
// waits. Other threads are not touched. Scopes nest.
class ScopedSingleTries {
 public:
  ScopedSingleTries();
  ~ScopedSingleTries();
  ScopedSingleTries(const ScopedSingleTries&) = delete;
  ScopedSingleTries& operator=(const ScopedSingleTries&) = delete;
};

// Replaces the policy for its lifetime. For tests, and only while no other
// thread runs a file operation.
class ScopedRetryPolicy {
 public:
  explicit ScopedRetryPolicy(RetryPolicy policy);
  ~ScopedRetryPolicy();
  ScopedRetryPolicy(const ScopedRetryPolicy&) = delete;
  ScopedRetryPolicy& operator=(const ScopedRetryPolicy&) = delete;

 private:
  RetryPolicy previous_;
};

}  // namespace kv
