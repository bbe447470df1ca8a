/*
 * Reads the weight of a rolled shape out of its designation codes and finds its painted area in
 * shape tables. RolledShapeSurfaceAreaPerFoot sends S, ST and C to helpers that also know
 * aluminium, and handles the remaining shapes itself for steel only. Many tees have no entry of
 * their own and are derived from the shape they are cut from. An area of 0 stands for "not found"
 * throughout, and the fallbacks between tables as well as the found flag rest on that.
 */
#include "dimensions/weight_rolled_shapes.h"

#include "store/material_grades.h"
#include "store/material_item.h"

namespace kv {

namespace {

bool IsSteelFamily(int family) {
  return family == kCarbonSteel || family == kStainless200Series || family == kStainless300Series ||
         family == kStainless400Series;
}

double AreaOf(RolledShapeTable table, int depthCode, int weightCode, double* web = nullptr) {
  RolledShapeEntry entry{};
  // On a miss web is left untouched, so callers set it to 0 beforehand.
  if (!FindRolledShape(table, depthCode, weightCode, entry)) return 0.0;
  if (web) *web = entry.Web;
  return entry.Area;
}

// A tee looked up as the shape of twice its depth and weight: half the
// parent's surface plus the cut face of its web.
double TeeArea(double parentArea, double webInches) {
  // The cut face is a strip one foot long and as wide as the web: a parent area of 4.0 with a web
  // of 0.36 in gives 2.0 + 0.03 = 2.03. A parent that was not found stays 0, so that a web alone
  // never makes a shape look known.
  return parentArea > 0.0 ? parentArea / 2.0 + webInches / 12.0 : 0.0;
}

void SShapeArea(int family, int grade, int desc1, int desc2, const RolledShapeTables& tables, double& area,
                double& web, bool& found) {
  area = 0.0;
  web = 0.0;
  if (IsSteelFamily(family)) {
    area = AreaOf(tables.S, desc1, desc2, &web);
  } else if (family == kAluminium) {
    if (grade == 6061)
      area = AreaOf(tables.SAluminium6061, desc1, desc2);
    else if (grade == 5086)
      area = AreaOf(tables.SAluminium5086, desc1, desc2);
  }
  found = area > 0.0;
}

void STShapeArea(int family, int grade, int desc1, int desc2, const RolledShapeTables& tables, double& area,
                 bool& found) {
  area = 0.0;
  if (family == kCarbonSteel) {
    // Carbon steel tees with an entry of their own take it as it stands; the rest go on to the
    // parent S shape.
    area = AreaOf(tables.STSmall, desc1, desc2);
    if (area > 0.0) {
      found = true;
      return;
    }
  }
  if (IsSteelFamily(family)) {
    // Codes are hundredths, so a tee of 250 and 625 is sought as the S shape 500 and 1250.
    int depth = 2 * desc1;
    int weight = 2 * desc2;
    // The third decimal of these two tees' weights is lost in their codes.
    if (desc1 == 250 && desc2 == 737) {
      depth = 500;
      weight = 1475;
    } else if (desc1 == 300 && desc2 == 862) {
      depth = 600;
      weight = 1725;
    }
    double parentArea = 0.0;
    double web = 0.0;
    bool parentFound = false;
    SShapeArea(family, grade, depth, weight, tables, parentArea, web, parentFound);
    area = TeeArea(parentArea, web);
  } else if (family == kAluminium) {
    // Aluminium tees are tabled directly by alloy and are not derived from a parent.
    if (grade == 5086)
      area = AreaOf(tables.STAluminium5086, desc1, desc2);
    else if (grade == 6061)
      area = AreaOf(tables.STAluminium6061, desc1, desc2);
    else if (grade == 6063)
      area = AreaOf(tables.STAluminium6063, desc1, desc2);
  }
  found = area > 0.0;
}

void CShapeArea(int family, int grade, int desc1, int desc2, const RolledShapeTables& tables, double& area,
                bool& found) {
  area = 0.0;
  if (IsSteelFamily(family)) {
    area = AreaOf(tables.C, desc1, desc2);
  } else if (family == kAluminium) {
    if (grade == 5086)
      area = AreaOf(tables.CAluminium5086, desc1, desc2);
    else if (grade == 6063)
      area = AreaOf(tables.CAluminium6063, desc1, desc2);
    else if (grade == 6061)
      area = AreaOf(tables.CAluminium6061, desc1, desc2);
    // Reached with 0 both when the alloy's own table lacks the channel and when the alloy has no
    // table, so the general table serves either case.
    if (area <= 0.0) area = AreaOf(tables.CAluminiumGeneral, desc1, desc2);
  }
  found = area > 0.0;
}

}  // namespace

bool FindRolledShape(RolledShapeTable table, int depthCode, int weightCode, RolledShapeEntry& entry) {
  // Searching from the end makes a later entry override an earlier one with the same key. A
  // forward search would change the result for duplicates.
  for (auto it = table.rbegin(); it != table.rend(); ++it) {
    if (it->DepthCode == depthCode && it->WeightCode == weightCode) {
      entry = *it;
      return true;
    }
  }
  return false;
}

double RolledShapeWeightPerFoot(int desc1, int desc2, int materialType) {
  // W and WT codes hold tenths of a pound, the other shapes hundredths: 265 on a W is 26.5 lb/ft,
  // 1840 on an S is 18.4.
  double weight = (materialType == kTypeW || materialType == kTypeWT) ? desc2 / 10.0 : desc2 / 100.0;
  if (materialType == kTypeST && ((desc1 == 250 && desc2 == 737) || (desc1 == 300 && desc2 == 862)))
    weight += 0.005;
  return weight;
}

void RolledShapeSurfaceAreaPerFoot(int materialType, int desc1, int desc2, int grade, double& areaPerFoot,
                                   bool& found, const RolledShapeTables& tables) {
  areaPerFoot = 0.0;
  found = false;
  const int family = MetalFamilyOfGrade(grade);
  double web = 0.0;
  // Shapes with aluminium tables return from this switch. The others break out to the steel test
  // below, and an unknown type leaves area 0 and found false.
  switch (materialType) {
    case kTypeS:
      SShapeArea(family, grade, desc1, desc2, tables, areaPerFoot, web, found);
      return;
    case kTypeST:
      STShapeArea(family, grade, desc1, desc2, tables, areaPerFoot, found);
      return;
    case kTypeC:
      CShapeArea(family, grade, desc1, desc2, tables, areaPerFoot, found);
      return;
    case kTypeW:
    case kTypeM:
    case kTypeHP:
    case kTypeWT:
    case kTypeMT:
    case kTypeMC:
      break;
    default:
      return;
  }
  if (!IsSteelFamily(family)) return;
  switch (materialType) {
    case kTypeW:
      areaPerFoot = AreaOf(tables.WMain, desc1, desc2);
      // The tables are tried in order and the first area above 0 wins, so a size present in two of
      // them takes the earlier one.
      if (areaPerFoot <= 0.0) areaPerFoot = AreaOf(tables.WSecond, desc1, desc2);
      if (areaPerFoot <= 0.0) areaPerFoot = AreaOf(tables.WThird, desc1, desc2);
      break;
    case kTypeM:
      areaPerFoot = AreaOf(tables.M, desc1, desc2);
      break;
    case kTypeHP:
      areaPerFoot = AreaOf(tables.HP, desc1, desc2);
      break;
    case kTypeMC:
      areaPerFoot = AreaOf(tables.MC, desc1, desc2);
      break;
    case kTypeWT:
    case kTypeMT: {
      // This lookup must run before TeeArea, as it also fills web.
      const double parentArea =
          AreaOf(materialType == kTypeWT ? tables.WMain : tables.M, 2 * desc1, 2 * desc2, &web);
      areaPerFoot = TeeArea(parentArea, web);
      break;
    }
    default:
      break;
  }
  found = areaPerFoot > 0.0;
}

const RolledShapeTables& BuiltInRolledShapeTables() {
  // Built once on the first call and kept for the life of the program, so the returned reference
  // stays valid. The entries are matched to members by position and must follow the order of the
  // struct.
  static const RolledShapeTables tables{WMainShapeTable(),
                                        WSecondShapeTable(),
                                        WThirdShapeTable(),
                                        SShapeTable(),
                                        SAluminium6061ShapeTable(),
                                        SAluminium5086ShapeTable(),
                                        MShapeTable(),
                                        HPShapeTable(),
                                        MCShapeTable(),
                                        CShapeTable(),
                                        CAluminiumGeneralShapeTable(),
                                        CAluminium6061ShapeTable(),
                                        CAluminium6063ShapeTable(),
                                        CAluminium5086ShapeTable(),
                                        STSmallShapeTable(),
                                        STAluminium6061ShapeTable(),
                                        STAluminium6063ShapeTable(),
                                        STAluminium5086ShapeTable()};
  return tables;
}

}  // namespace kv
