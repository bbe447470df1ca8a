// Pounds per square foot of sheet and plate. Catalogue values, complete.
// Thickness codes: 1..208 sixteenths of an inch, 209 + n gauge n.
#include "dimensions/plate_weight_tables.h"

namespace kv {

namespace {

// Carbon-steel sheet, gauges 4 to 28.
const ThicknessWeight kSteelSheetGauges[] = {
    {213, 9.375}, {214, 8.75}, {215, 8.125}, {216, 7.5},   {217, 6.88}, {218, 6.25},  {219, 5.63},
    {220, 5.0},   {221, 4.38}, {222, 3.75},  {223, 3.13},  {224, 2.81}, {225, 2.5},   {226, 2.25},
    {227, 2.0},   {228, 1.75}, {229, 1.5},   {230, 1.375}, {231, 1.25}, {232, 1.125}, {233, 1.0},
    {234, 0.875}, {235, 0.75}, {236, 0.688}, {237, 0.625},
};

// Columns: 1100/6061/6063, 5005/5052/5454, 5083/5086/5456, 3003, 2017/2024/7075.
const AluminiumPlateRow kAluminiumPlates[] = {
    {1, {0.882, 0.873, 0.864, 0.891, 0.909}},
    {2, {1.764, 1.746, 1.728, 1.782, 1.818}},
    {3, {2.646, 2.619, 2.592, 2.673, 2.727}},
    {4, {3.528, 3.492, 3.456, 3.564, 3.636}},
    {5, {4.41, 4.365, 4.32, 0, 4.545}},
    {6, {5.292, 5.238, 5.184, 5.346, 5.454}},
    {8, {7.056, 6.984, 7.056, 7.128, 7.272}},
    {10, {8.82, 0, 8.64, 0, 9.09}},
    {12, {10.58, 10.48, 10.379, 0, 10.91}},
    {14, {12.35, 0, 0, 0, 12.73}},
    {16, {14.11, 13.97, 14.112, 0, 14.54}},
    {20, {17.64, 0, 0, 0, 18.18}},
    {24, {21.17, 0, 0, 0, 21.82}},
    {28, {24.7, 0, 0, 0, 25.45}},
    {32, {28.22, 0, 0, 0, 29.09}},
    {36, {31.75, 0, 0, 0, 0}},
    {40, {35.28, 0, 0, 0, 36.36}},
    {48, {42.34, 0, 0, 0, 43.63}},
    {56, {49.39, 0, 0, 0, 50.9}},
    {64, {56.45, 0, 0, 0, 58.18}},
    {72, {63.5, 0, 0, 0, 0}},
    {80, {70.56, 0, 0, 0, 72.72}},
    {96, {84.67, 0, 0, 0, 87.26}},
};

// Aluminium sheet by gauge: 3003 and 6061 only.
const AluminiumGaugeRow kAluminiumSheetGauges[] = {
    {212, 3.6, 0},       {214, 2.71, 2.681},  {215, 2.33, 2.258},  {216, 2.07, 0},  {217, 1.8, 1.764},
    {219, 1.44, 1.411},  {220, 1.3, 1.27},    {221, 1.15, 1.129},  {222, 1.02, 0},  {223, 0.907, 0.889},
    {225, 0.72, 0.706},  {227, 0.576, 0.565}, {229, 0.461, 0.452}, {230, 0.403, 0}, {231, 0.36, 0.353},
    {233, 0.288, 0.282}, {234, 0.259, 0},     {235, 0.23, 0},      {237, 0.173, 0}, {239, 0.144, 0},
};

// Stainless plate, every series alike; nothing below 3/16 in.
const ThicknessWeight kStainlessPlates[] = {
    {3, 8.579},  {4, 11.16},   {5, 13.75},   {6, 16.5},    {8, 21.66},   {10, 26.83},
    {12, 32.12}, {14, 37.29},  {16, 42.67},  {18, 47.83},  {20, 53.0},   {24, 63.37},
    {28, 73.67}, {32, 84.01},  {36, 94.78},  {40, 105.11}, {44, 115.45}, {48, 126.3},
    {52, 136.6}, {56, 146.97}, {60, 157.31}, {64, 167.6},
};

// Stainless sheet by gauge: 200 and 300 series, 400 series.
const StainlessGaugeRow kStainlessSheetGauges[] = {
    {216, 7.871, 0},   {217, 6.93, 0},      {219, 5.67, 5.56},   {220, 5.04, 4.94},  {221, 4.41, 4.34},
    {222, 3.78, 3.78}, {223, 3.15, 3.09},   {225, 2.52, 2.45},   {227, 2.016, 1.98}, {229, 1.512, 1.46},
    {231, 1.26, 1.21}, {233, 1.008, 0.968}, {235, 0.756, 0.748}, {237, 0.63, 0},
};

// Checkered (floor) plate. Columns: steel, 300 series (1/8 to 1/4 in only),
// 3003, 5052, 5086, 6061.
const CheckeredPlateRow kCheckeredPlates[] = {
    {2, {616, 615, 192, 190, 186, 190}}, {3, {871, 875, 282, 280, 273, 279}}, {4, {1126, 1125, 0, 0, 0, 367}},
    {5, {1381, 0, 0, 0, 0, 459}},        {6, {1637, 0, 0, 0, 0, 543}},        {7, {1892, 0, 0, 0, 0, 631}},
    {8, {2147, 0, 0, 0, 0, 720}},        {9, {2402, 0, 0, 0, 0, 0}},          {10, {2658, 0, 0, 0, 0, 896}},
    {12, {3168, 0, 0, 0, 0, 1080}},      {14, {3678, 0, 0, 0, 0, 0}},         {16, {4189, 0, 0, 0, 0, 0}},
    {221, {525, 0, 0, 0, 0, 0}},         {222, {450, 0, 0, 0, 0, 0}},         {223, {375, 0, 0, 0, 0, 0}},
    {225, {300, 0, 0, 0, 0, 0}},         {227, {240, 0, 0, 0, 0, 0}},
};

}  // namespace

// The array has static storage, so the returned view stays valid for the whole run and nobody
// frees it; the same holds for the other five accessors. Rows climb without a gap from code 213,
// gauge 4, to 237, gauge 28. Codes in sixteenths have no row here: 3/16 in, code 3, finds nothing.
std::span<const ThicknessWeight> SteelSheetGaugeTable() { return kSteelSheetGauges; }
// Each row's values stand in the order of AluminiumPlateColumn, so a change to that enum must
// reorder every row. A row may exist and still hold 0 for a group: 5/16 in, code 5, gives 4.41 for
// the 1100 group but 0 for 3003. Test the value as well as the row.
std::span<const AluminiumPlateRow> AluminiumPlateTable() { return kAluminiumPlates; }
// Gauges 3 to 30 with gaps, so code minus 212 is no index; code 213, gauge 4, has no row. The
// first number of a row is alloy 3003, the second 6061, and 6061 is 0 in several rows, such as
// code 212.
std::span<const AluminiumGaugeRow> AluminiumSheetGaugeTable() { return kAluminiumSheetGauges; }
// Codes 3 to 64, that is 3/16 in to 4 in, with steps that widen: after 6 comes 8, so 7/16 in has
// no row.
std::span<const ThicknessWeight> StainlessPlateTable() { return kStainlessPlates; }
// Gauges 7 to 28. The 400 series is 0 at codes 216, 217 and 237, where the 200 and 300 series
// still have a weight.
std::span<const StainlessGaugeRow> StainlessSheetGaugeTable() { return kStainlessSheetGauges; }
// Unlike the other tables this one holds whole hundredths: steel at 1/4 in, code 4, is 1126,
// meaning 11.26 pounds per square foot. Gauge rows follow the sixteenths and fill the steel column
// only.
std::span<const CheckeredPlateRow> CheckeredPlateTable() { return kCheckeredPlates; }

}  // namespace kv
