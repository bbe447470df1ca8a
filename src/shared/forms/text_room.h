#pragma once
// Room for the longest text a box can hold. A box sized by its window cuts
// a long name at a point that depends on the window and the font; a box
// given room for its longest allowed content shows every name whole. Names
// are mostly capitals: the room is that many capitals of common width, in
// the box's own font, plus what the style draws around the text. Called
// once the box's font and style are set, before its window is first shown.
class QComboBox;
class QLineEdit;
class QWidget;

namespace kv {

// A box that limits what is typed in it other than by its maxLength (so
// that a longer name the program puts in it stays whole) holds the limit
// in this property; the form walks fill it to that length.
inline constexpr char kTypedLengthLimitProperty[] = "typedLengthLimit";

// The width of that many capitals of common width in the widget's font,
// and one of the widest.
int CapitalsWidth(const QWidget* widget, int characters);

// The edit is at least wide enough for that many capitals; with no count,
// for as many as its own length limit allows.
void ReserveRoomForCapitals(QLineEdit* edit, int characters = 0);

// The box is at least wide enough for an item of that many capitals, and
// grows for a longer one (its items often come after it is shown).
void ReserveRoomForCapitals(QComboBox* box, int characters);

// The box is at least wide enough for each of its items as they stand (its
// own size hint measures a long item a little short). Called again after
// the items change.
void ReserveRoomForItems(QComboBox* box);

}  // namespace kv
