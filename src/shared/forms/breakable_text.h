#pragma once
// A message names files by their paths, and a folder or file name may run
// to a hundred characters and more with no space, dash or slash in it: a
// word-wrapping label cannot break such a run, widens past the screen, and
// the window cuts it off. These give such runs places to break.
#include <QString>

namespace kv {

// text with a zero-width space after every longestRun characters of each
// run that has no place to break a line (no other text changes).
QString WithBreaksInLongRuns(const QString& text, int longestRun = 40);

}  // namespace kv
