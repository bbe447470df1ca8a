#pragma once
// Where a window opens: centred on the window that owns it when that one is
// shown, else on the free area of its screen (without the desktop's
// panels), and never past that area's edges. Without this, a window with
// no owner, or whose owner is not shown yet, opens wherever the window
// system puts it, often the top-left corner.
class QWidget;

namespace kv {

// Moves the window (its frame, title bar included, as far as it is known)
// there. Called as it is first shown, once its size is set.
void CentreWindow(QWidget* window);

}  // namespace kv
