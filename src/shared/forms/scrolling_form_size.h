#pragma once
// A form whose content scrolls is made large enough to show all of it
// without scrolling, within its screen; only beyond that does it scroll.
// Called when the form is first shown, once its texts are set.
class QScrollArea;
class QWidget;

namespace kv {

// Room left above a form on its screen for the window's title bar.
inline constexpr int kTitleBarRoom = 50;

void GrowScrollingFormToItsContent(QWidget* form, QScrollArea* area);

// The scrolling part of a form ("ScrollBox1"): frameless, its content
// stretched to its width and height.
QScrollArea* NewFormScrollBox(QWidget* form);

}  // namespace kv
