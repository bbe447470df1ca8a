#pragma once
// The rolled-shape area tables: painted surface per foot and web thickness,
// keyed by the designation as a line stores it (nominal depth x 100, nominal
// weight x 10 for W and WT, x 100 for the other shapes).
#include <span>

namespace kv {

struct RolledShapeEntry {
  int DepthCode;
  int WeightCode;
  double Area;  // square feet of painted surface per foot
  double Web;   // web thickness in inches; 0 where the table keeps none
};

using RolledShapeTable = std::span<const RolledShapeEntry>;

// Every table the area lookup consults, so that tests can hand it their own.
struct RolledShapeTables {
  RolledShapeTable WMain, WSecond, WThird;
  RolledShapeTable S, SAluminium6061, SAluminium5086;
  RolledShapeTable M, HP, MC;
  RolledShapeTable C, CAluminiumGeneral, CAluminium6061, CAluminium6063, CAluminium5086;
  RolledShapeTable STSmall, STAluminium6061, STAluminium6063, STAluminium5086;
};

RolledShapeTable WMainShapeTable();
RolledShapeTable WSecondShapeTable();
RolledShapeTable WThirdShapeTable();
RolledShapeTable SShapeTable();
RolledShapeTable SAluminium6061ShapeTable();
RolledShapeTable SAluminium5086ShapeTable();
RolledShapeTable MShapeTable();
RolledShapeTable HPShapeTable();
RolledShapeTable MCShapeTable();
RolledShapeTable CShapeTable();
RolledShapeTable CAluminiumGeneralShapeTable();
RolledShapeTable CAluminium6061ShapeTable();
RolledShapeTable CAluminium6063ShapeTable();
RolledShapeTable CAluminium5086ShapeTable();
RolledShapeTable STSmallShapeTable();
RolledShapeTable STAluminium6061ShapeTable();
RolledShapeTable STAluminium6063ShapeTable();
RolledShapeTable STAluminium5086ShapeTable();

// The program's own tables.
const RolledShapeTables& BuiltInRolledShapeTables();

}  // namespace kv
