#pragma once
// Material lines for tests: a type, a piece mark and a quantity, and by name
// whatever else a test cares about; every other field as a new line has it.
//   MaterialLine(kTypeW, "B1", 2).Length(240).Sequence("S1")
// It stands wherever a TMaterialItem is wanted.
#include <string>
#include <utility>
#include <vector>

#include "store/material_item.h"

namespace kv::test {

class MaterialLine {
 public:
  explicit MaterialLine(int type, std::string mark = {}, int quantity = 1) {
    line_.MaterialType = type;
    line_.PieceMark = std::move(mark);
    line_.Quantity = quantity;
  }
  MaterialLine& Sizes(int desc1, int desc2, int desc3 = 0) {
    line_.Desc1 = desc1;
    line_.Desc2 = desc2;
    line_.Desc3 = desc3;
    return *this;
  }
  MaterialLine& Length(int length) {
    line_.ItemLength = length;
    return *this;
  }
  MaterialLine& Sequence(std::string sequence) {
    line_.Sequence = std::move(sequence);
    return *this;
  }
  MaterialLine& Remarks(std::string remarks) {
    line_.Remarks = std::move(remarks);
    return *this;
  }

  operator TMaterialItem() const { return line_; }
  const TMaterialItem& Item() const { return line_; }

 private:
  TMaterialItem line_;
};

// count copies of one line, to fill a job to a limit.
inline std::vector<TMaterialItem> CopiesOf(int count, const TMaterialItem& line) {
  return std::vector<TMaterialItem>(static_cast<std::size_t>(count < 0 ? 0 : count), line);
}

}  // namespace kv::test
