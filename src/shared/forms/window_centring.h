#pragma once
// Where a window opens. Every window and dialog of the programs is placed
// here as it shows (the application calls PlaceWindowAsItShows after the
// window's own show handling, once its size is set, and before the window
// system maps it): centred on the window that owns it when that one is
// shown, else on the free area of its screen (without the desktop's
// panels). A window with a stored place (a form the user put somewhere)
// keeps it instead. Either way its whole frame, title bar included, stays
// within that free area.
//
// Placed once is not enough: the window system frames the window after it
// is mapped, so the frame is a guess until then, and some windows grow
// after they show (a longer text, a finished run). The window is placed
// again once its real frame is known, and whenever the program changes its
// size, until the user moves it.
#include <QPoint>
#include <optional>

class QWidget;

namespace kv {

void PlaceWindowAsItShows(QWidget* window);

// The window keeps its frame's corner at corner (a stored place), moved only
// as far as it must to stay within the screen's free area.
void KeepFrameCornerAt(QWidget* window, QPoint corner);

// The place the window was given, its frame's corner, as long as the user
// has not moved it: where the window was asked to be, by its stored place
// or by its centring, before it was moved onto the screen. The window may
// lie elsewhere (a wider form pushed back from the screen's edge), but a
// push of the program's is no place of the user's. Empty for a window that
// was not placed, or that was moved since (by the user or the program).
std::optional<QPoint> FrameCornerAskedFor(const QWidget* window);

// False while the window waits for the window system to frame it or to
// finish a change before it is placed again.
bool WindowHasTakenItsPlace(const QWidget* window);

}  // namespace kv
