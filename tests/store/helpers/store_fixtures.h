#pragma once
// Jobs and a data tree shared by the store's tests and by kv_storeop, the
// helper program that runs one store operation in a process of its own.
#include <string>

#include "store/material_item.h"
#include "store/store_types.h"

namespace kv::test {

// A line that survives a save and a load unchanged (four-character sequence,
// no trailing blanks in the texts, sizes within the type's record).
inline TMaterialItem StoreLine(int type, const std::string& mark, int quantity, int length,
                               const std::string& remarks = {}) {
  TMaterialItem line;
  line.MaterialType = type;
  line.PieceMark = mark;
  line.Quantity = quantity;
  const bool oneByteDesc1 =
      type == kTypePlate || type == kTypeCheckeredPlate || type == kTypeAngle || type >= kTypeRod;
  const bool oneByteDesc2 = type == kTypeBar || type == kTypeAngle || type == kTypePipe;
  line.Desc1 = oneByteDesc1 ? 8 : 1200;
  line.Desc2 = type >= kTypeRod ? 0 : oneByteDesc2 ? 40 : 260;
  line.Desc3 = type == kTypeBarGrating ? 5 : 0;
  line.ItemLength = length;
  line.GradePrefix = 'A';
  line.Grade = 36;
  line.Sequence = "S001";
  line.Camber = type <= kTypeCheckeredPlate ? 2 : 0;
  line.MillMark = "H7";
  line.Remarks = remarks;
  line.WholePrice = 12;
  line.DecimalPrice = 50;
  return line;
}

// Five lines of W shapes, plates and bars, the types interleaved.
inline TMaterialList SampleJobLines() {
  return {StoreLine(kTypeW, "B1", 3, 3840, "first"), StoreLine(kTypePlate, "p1", 2, 240),
          StoreLine(kTypeW, "B2", 1, 4000), StoreLine(kTypeBar, "b7", 300, 96, "\xC9POXY"),
          StoreLine(kTypePlate, "p2", 5, 480)};
}

// What the crash test saves over the sample job: a line of a type that was
// not there, one type gone (the bars), the remaining lines changed.
inline TMaterialList ChangedJobLines() {
  TMaterialList lines = {StoreLine(kTypeAngle, "L1", 4, 720, "new type"),
                         StoreLine(kTypeW, "B1", 9, 3840, "changed"),
                         StoreLine(kTypePlate, "p2", 5, 480, "changed")};
  lines[0].Desc3 = 3;
  return lines;
}

// The record of job job of folder folder, as an opening fills it in.
inline TFolderAndJobCombo JobRecord(int folder, int job) {
  TFolderAndJobCombo record;
  record.Folder.Index = folder;
  record.Job.Index = job;
  return record;
}

}  // namespace kv::test
