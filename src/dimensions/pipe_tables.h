#pragma once
// Pipe outside diameters and walls by nominal size and schedule, and the
// aluminium pipe weights. Nominal sizes are sixteenths of an inch.
#include <array>
#include <span>

namespace kv {

// Wall columns, in table order.
enum PipeWallColumn : int {
  kPipeStd,
  kPipeXS,
  kPipeXXS,
  kPipeSch5,
  kPipeSch10,
  kPipeSch20,
  kPipeSch30,
  kPipeSch40,
  kPipeSch60,
  kPipeSch80,
  kPipeSch100,
  kPipeSch120,
  kPipeSch140,
  kPipeSch160,
  kPipeWallColumns
};

struct PipeSizeRow {
  int NominalSize;
  int OutsideDiameter;                      // thousandths of an inch
  std::array<int, kPipeWallColumns> Walls;  // thousandths of an inch; 0 = no such wall
};

// Aluminium columns: Std and Sch 40 share one, XS and Sch 80 another.
enum AluminiumPipeColumn : int {
  kAlPipeStd40,
  kAlPipeXS80,
  kAlPipeSch5,
  kAlPipeSch10,
  kAlPipeSch20,
  kAlPipeSch30,
  kAlPipeSch60,
  kAlPipeSch100,
  kAlPipeSch120,
  kAlPipeSch140,
  kAlPipeSch160,
  kAluminiumPipeColumns
};

struct AluminiumPipeRow {
  int NominalSize;
  std::array<int, kAluminiumPipeColumns> Weights;  // thousandths of a pound per foot; 0 = none
};

std::span<const PipeSizeRow> PipeSizeTable();
std::span<const AluminiumPipeRow> AluminiumPipeWeightTable();

}  // namespace kv
