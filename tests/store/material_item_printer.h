/*
 * Gives GoogleTest a readable one-line text of a TMaterialItem; the function is found by
 * argument-dependent lookup, so it must stay in the item's namespace.
 */
#pragma once
// Readable material lines in test failures.
#include <ostream>

#include "store/material_item.h"

namespace kv {

// Texts stand in quotes so that blanks and empty values show. Whole and decimal parts are joined
// unpadded.
inline void PrintTo(const TMaterialItem& i, std::ostream* os) {
  *os << "{type " << i.MaterialType << " mark '" << i.PieceMark << "' qty " << i.Quantity << " desc "
      << i.Desc1 << "/" << i.Desc2 << "/" << i.Desc3 << " len " << i.ItemLength << " grade '" << i.GradePrefix
      << "' " << i.Grade << " '" << i.GradeSuffix << "' camber " << i.Camber << " mill '" << i.MillMark
      << "' remarks '" << i.Remarks << "' seq '" << i.Sequence << "' price " << i.WholePrice << "."
      << i.DecimalPrice << " hours " << i.WholeShop << "." << i.DecimalShop << " " << i.WholeField << "."
      << i.DecimalField << " " << i.WholeEquipment << "." << i.DecimalEquipment << " " << i.WholeCrane << "."
      << i.DecimalCrane << "}";
}

}  // namespace kv
