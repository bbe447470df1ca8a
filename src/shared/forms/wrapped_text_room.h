#pragma once
// Room for the word-wrapped texts of a form. A window does not ask its
// word-wrapped labels how tall they must be at the width they get, so a
// long text at a large font is cut off at its end. Each such label is
// given a width in characters of its own font and at least the height its
// text needs at that width; a wider label needs less. Called once the
// texts are set and before the form is first shown, which sizes it.
class QWidget;

namespace kv {

inline constexpr int kWrappedTextWidthInCharacters = 72;

void ReserveRoomForWrappedText(QWidget* form, int widthInCharacters = kWrappedTextWidthInCharacters);

}  // namespace kv
