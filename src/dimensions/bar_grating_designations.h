#pragma once
// Bar-grating designations ("19W4": bearing-bar spacing in sixteenths, the
// letter W, H, P or S, cross-bar spacing in inches) and their stored codes
// 5..113. The codes are in job files and plate-stock records, so the table
// is part of the data format.
#include <span>
#include <string>

namespace kv {

struct BarGratingDesignation {
  int code = 0;
  std::string text;
  double bearingBarSpacing = 0.0;  // inches
  double crossBarSpacing = 0.0;    // inches
};

// The 88 designations in table order: bearing-bar numbers 19, 15, 11, 22, 30,
// 38, 8, 10, 12, 13, 7, each with W4, H4, P4, S4, W2, H2, P2, S2.
std::span<const BarGratingDesignation> BarGratingDesignations();

// byText: reads text (left unchanged; blanks inside are not accepted, dashes
// are ignored) and writes code, the spacings and found. Otherwise reads code
// and writes its designation, the spacings and found. A text that is no
// designation gives code 1; code 1 gives "BAD VALUE!"; an unassigned code an
// empty text. Spacings are 0 whenever nothing is found.
void LookupBarGratingDesignation(std::string& text, int& code, bool byText, double& bearingBarSpacing,
                                 double& crossBarSpacing, bool& found);

}  // namespace kv
