#pragma once
// One stock plate of plate nesting: a plate, checkered plate or bar grating
// that parts are nested onto.
#include <string>

namespace kv {

struct StockPlateRecord {
  int mattype = 0;  // material type: 10 plate, 11 checkered plate, 12 bar grating
  int quantity = 0;
  int descrip1 = 0;  // the three size fields, with the meanings of the material type
  int descrip2 = 0;
  int descrip3 = 0;
  int length = 0;  // sixteenths, or millimetres in a metric job
  char grade_prefix = ' ';
  int grade = 0;
  std::string grade_suffix;
  int camber = 0;       // sixteenths
  int cut_or_kerf = 0;  // the kerf: sixteenths, or millimetres in a metric job
  bool flip_indicator = false;
};

}  // namespace kv
