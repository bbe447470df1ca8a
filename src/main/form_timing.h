#pragma once
// Forms that do their first work once they are on screen start it from a
// one-shot timer. Tests shorten these delays so that a scripted run does
// not wait for them; the program keeps the intervals it is given.
namespace kv {

// The interval to arm: the given one, or the override while one is set.
int DeferredStartMilliseconds(int interval);
// A negative value removes the override.
void SetDeferredStartOverride(int milliseconds);

}  // namespace kv
