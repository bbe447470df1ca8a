#pragma once
// The colour dialog of a list's "Change ... color" commands: "Set Foreground
// Color" or "Set Background Color", opened on the list's present colour,
// with the full set of colours. Qt's own dialog, so that it looks the same on
// every desktop (and offscreen tests can answer it by its object name,
// "ForegroundColorDialog" or "BackgroundColorDialog").
class QColor;
class QWidget;

namespace kv {

// True with the colour chosen in color; false, color unchanged, when the
// user cancelled.
bool ChooseListColor(QWidget* parent, bool foreground, QColor& color);

}  // namespace kv
