#pragma once
// One material line of a job, as every subsystem holds it in memory. Its
// on-disk record is written by the item codec; texts are Windows-1252.
#include <array>
#include <string>

namespace kv {

constexpr int kMaterialTypeCount = 24;
constexpr int kMaxMaterialListLines = 50000;
// No job holds more lines than this of one material type.
constexpr int kMaxMaterialLinesOfOneType = 35000;

// Material type numbers as a line's MaterialType holds them.
enum MaterialTypeNumber : int {
  kTypeW = 1,
  kTypeS = 2,
  kTypeM = 3,
  kTypeHP = 4,
  kTypeWT = 5,
  kTypeST = 6,
  kTypeMT = 7,
  kTypeC = 8,
  kTypeMC = 9,
  kTypePlate = 10,
  kTypeCheckeredPlate = 11,
  kTypeBarGrating = 12,
  kTypeBar = 13,
  kTypeAngle = 14,
  kTypeTube = 15,     // square or rectangular tube
  kTypeRectHSS = 16,  // square or rectangular HSS
  kTypeRoundTube = 17,
  kTypeRoundHSS = 18,
  kTypePipe = 19,
  kTypeRod = 20,
  kTypeRebar = 21,
  kTypeBolt = 22,
  kTypeMiscItem = 23,
  kTypeMainMember = 24,
};

inline bool IsValidMaterialType(int type) { return type >= 1 && type <= kMaterialTypeCount; }
inline bool IsRolledShape(int type) { return type >= kTypeW && type <= kTypeMC; }

struct TMaterialItem {
  int MaterialType = 0;
  std::string PieceMark;  // at most 19 characters
  int Quantity = 0;       // 0..65535 on disk
  int Desc1 = 0;          // size fields; their meaning depends on the type
  int Desc2 = 0;
  int Desc3 = 0;
  int ItemLength = 0;       // sixteenths of an inch, or millimetres in a metric job
  char GradePrefix = ' ';   // blank, A..Z, or '^' (printed "AR")
  int Grade = 0;            // 0..9999
  std::string GradeSuffix;  // at most 12 characters
  int Camber = 0;           // sixteenths; the price unit for Misc Item and Main Member
  std::string MillMark;     // at most 8 characters
  std::string Remarks;      // at most 30 characters
  std::string Sequence;     // at most 4 characters
  int WholePrice = 0;
  int DecimalPrice = 0;
  int WholeShop = 0;
  int DecimalShop = 0;
  int WholeField = 0;
  int DecimalField = 0;
  int WholeEquipment = 0;
  int DecimalEquipment = 0;
  int WholeCrane = 0;
  int DecimalCrane = 0;

  bool operator==(const TMaterialItem&) const = default;
};

// Arrays by material type are indexed 1..24; element 0 is unused.
template <typename T>
using ByMaterialType = std::array<T, kMaterialTypeCount + 1>;

using TMaterialLineCount = ByMaterialType<int>;
using TTypesPresent = ByMaterialType<bool>;

// True when every field is equal, texts exactly (case and trailing blanks
// count); the quantity is left out when ignoreQuantity is set.
bool MaterialItemsAreEqual(const TMaterialItem& a, const TMaterialItem& b, bool ignoreQuantity);

}  // namespace kv
