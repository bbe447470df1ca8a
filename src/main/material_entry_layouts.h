#pragma once
// The 24 layouts of the material entry form as data: which boxes a type
// shows, on which row and in which place of the row, with their captions,
// hints, unit labels and tab positions. The form builds every box once and
// lays out a type from this table; tests read the same table against the
// form. Plain C++: no widget is made here.
#include <string>
#include <vector>

#include "processing/material_entry_validation.h"

namespace kv {

struct TEntryControlLayout {
  TEntryField Field = TEntryField::None;
  std::string Caption;  // a two-line caption holds "\n"
  std::string Hint;     // empty: none
  std::string Unit;     // label right of the box; empty: none
  int Tab = 0;          // position in the tab order
  int Row = 0;          // rows 40 pixels apart from the piece-mark row down
  int Column = 0;       // place on its row, from the left
};

// The controls of a type in tab order. dimensionSystem is the job's 'E',
// 'I' or 'M'; the price units give the "per ..." label beside the price.
std::vector<TEntryControlLayout> MaterialEntryLayout(int materialType, char dimensionSystem,
                                                     const TPriceUnitArray& priceUnits);

// The control's name on the form ("edtPieceMark").
const char* EntryFieldName(TEntryField field);

// Every box and list of the form, in declaration order.
const std::vector<TEntryField>& AllEntryFields();
bool IsDropDownList(TEntryField field);

}  // namespace kv
