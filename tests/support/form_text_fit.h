#pragma once
// The checks behind the form walks: does every text of a form show whole,
// as the form is laid out now, and does the form fit the smallest screen
// the system supports?
#include <QSize>
#include <QWidget>
#include <set>
#include <string>

namespace kv::test {

// Settles the form's layout before anything is measured: a text set a
// moment ago (a form's deferred work after its first showing, run late on a
// busy machine) has posted a layout request, and a measure taken before it
// is delivered reads the old room as a cut text. Delivers the pending
// layout requests and activates every layout of the form, top down, until
// a pass changes nothing. Empty when settled; else which form never does.
std::string SettleLayout(QWidget* form);

// What does not fit, one line per widget; empty when everything fits.
// The form's layout is settled first (above).
// Labels and buttons with their text; combo boxes with each of their items;
// line edits (and editable combo boxes) filled to the longest text they
// allow; list and table headers with each column's caption; tab bars with
// each tab's caption, every tab in view; every push button in view of the
// scroll area that holds it, and no scroll area that scrolls sideways.
std::string TextThatDoesNotFit(QWidget* form);

// The smallest screen the system supports, and the room a window has on it
// below a desktop's panel and its own title bar.
inline constexpr QSize kSmallestScreen{1366, 768};
inline constexpr int kPanelAndTitleBarHeight = 68;
// Empty when the form, its layout settled, fits that room; else what it
// needs.
std::string WindowThatDoesNotFitTheSmallestScreen(QWidget* form);
// Empty when the window, as shown now, lies within the free area of its
// screen and is centred on its owner (when that is shown) or on that area;
// else where it is.
std::string WindowNotCentredOnItsScreen(QWidget* form);
// Is the form shown on that screen (the walk's second run)? Forms that size
// themselves to their screen are measured there, not on a larger one.
bool ShownOnTheSmallestScreen(const QWidget* form);

// The form classes declared in the headers below src/<area> for each of
// the areas named: every class that derives from QDialog, QMainWindow or
// QWidget. A walk compares its forms with these, so a new form cannot be
// left out.
std::set<std::string> FormClassesInAreas(const std::set<std::string>& areas);

}  // namespace kv::test
