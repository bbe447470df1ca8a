#pragma once
// The arithmetic behind the extended estimating summary: fillet-weld sizes,
// the weld metal a lineal foot of fillet takes, and the gallons of a coat.
#include <string>

namespace kv {

// Five characters for sizes 1..9 ("1/8  ", "3/16 ", ... "1    "); any other
// size leaves text as it was.
void WeldingElectrodeSizeText(int size, std::string& text);
std::string WeldingElectrodeSizeText(int size);

// 2, 3, 4, 5, 6, 8, 10, 12, 16 for sizes 1..9; 0 otherwise.
int WeldSizeInSixteenths(int size);

// Pounds of weld metal per lineal foot of fillet of the size: the steel
// column for electrode metal 1, the aluminum column for any other; 0 for a
// size outside 1..9.
double WeldMetalPoundsPerFoot(int electrodeMetal, int size);

// area x (1 + overspray / 100) / coverage x coats, in whole gallons: the
// integer part, plus one when the fraction exceeds 0.01 (10.005 gives 10,
// 10.02 gives 11). A coverage of 0 or less needs no gallons: no coat the
// editor accepts has one, and a hand-made file must not divide by zero.
int CoatingGallonsRequired(double area, double coveragePerGallon, int coats, double oversprayPercent);

// The integer part, plus one when the fraction exceeds 0.01: how gallons and
// the job's total cost are rounded up.
double RoundUpPastOneHundredth(double x);

}  // namespace kv
