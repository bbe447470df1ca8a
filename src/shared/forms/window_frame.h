#pragma once
// The frame the window system draws around a window (title bar and
// borders), as far as it is known. A window manager frames a window in its
// own time, after the window is mapped, and does not tell the window; until
// then its size is a guess. A platform without a window system (offscreen)
// draws no frame at all.
#include <QMargins>
#include <QPoint>
#include <QRect>

class QWidget;

namespace kv {

// Does this platform put frames around windows?
bool PlatformDrawsFrames();

// The frame's margins: the real ones once the window system has framed the
// window; before that those of the last window it framed, or a title bar of
// the style's height; none on a platform without frames, nor for a window
// that asks for none.
QMargins FrameMarginsOf(const QWidget* window);
bool FrameIsKnown(const QWidget* window);

// The margins of the window's frame when it is neither maximised nor full
// screen, where its normal place is reckoned: the real ones while it is so
// and framed; else those it was last placed with so (a maximised frame has
// other margins, often no side borders); else the guess of FrameMarginsOf.
QMargins NormalFrameMarginsOf(const QWidget* window);
// Notes the margins with which the window's normal place was set, so that
// the place read back from its normal geometry is the place it was given.
void NoteNormalFrameMargins(QWidget* window, const QMargins& margins);

// The window's frame, title bar included, as the window system has it now;
// before it is known, the window with the margins FrameMarginsOf expects.
QRect FrameOf(const QWidget* window);

// Puts the frame's corner at corner, as far as the frame is known.
void MoveFrameTo(QWidget* window, QPoint corner);

// The free area (without the desktop's panels) of the monitor at position,
// else of the window's own screen.
QRect AvailableAreaAt(QPoint position, const QWidget* window);

// The width the window needs to show its whole title in the title bar: the
// title as most desktops draw it (the application's font, bold) and room for
// the window's icon and its three buttons. A narrower window's title is cut.
int WidthForWholeTitle(const QWidget* window);

// The frame moved (and, when larger, cut) so that it lies within available.
QRect FrameKeptOnScreen(const QRect& frame, const QRect& available);

}  // namespace kv
