#pragma once
// The piece-mark sorts of a whole job, in memory: the job's lines in entry
// order come back in their new entry order. No file is touched here.
//
// By any piece mark: every line is sorted by its mark (natural order, letter
// case counting), then material type, then size order (size_order.h); two
// neighbours equal in every field but quantity are combined, the later one
// taking the sum when it stays at most 9999, else the first filled to 9999
// and the rest left on the second.
// By major mark only: the lines whose marks are major marks under the job's
// piece-mark scheme are sorted so, and every other (detail) line travels
// directly behind the major line it followed, in the order it had. The job
// must begin with a major line; otherwise nothing is sorted.
#include <functional>
#include <string>
#include <vector>

#include "processing/size_order.h"
#include "store/material_item.h"

namespace kv {

enum class TPieceMarkSortKind { MajorMarkOnly, AnyPieceMark };

struct TPieceMarkSort {
  bool Cancelled = false;
  // Major-mark sort of a job whose first line is a detail line: the message
  // for the user; Lines is then empty and the job must stay as it was.
  std::string Refusal;
  std::vector<TMaterialItem> Lines;  // the new entry order
};

// The refusal's text.
std::string FirstLineNotMajorMessage();

// beforePass runs at the start of every gap pass; false cancels.
TPieceMarkSort SortLinesByPieceMark(const std::vector<TMaterialItem>& lines, TPieceMarkSortKind kind,
                                    bool normalPieceMarkScheme, const std::function<bool()>& beforePass = {});

// The new order alone, for lines held anywhere: lines in entry order and
// their keys, built over them in that order (BuildSizeSortKeys), so that the
// caller can move the lines where they belong and keep the keys for the size
// sort that follows.
struct TPieceMarkOrderLine {
  std::size_t Line;  // its index in lines
  int Quantity;      // after combining
};
struct TPieceMarkOrder {
  bool Cancelled = false;
  std::string Refusal;  // as TPieceMarkSort's; Lines is then empty
  std::vector<TPieceMarkOrderLine> Lines;
};
TPieceMarkOrder PieceMarkOrder(const std::vector<const TMaterialItem*>& lines,
                               const std::vector<TSizeSortKey>& keys, TPieceMarkSortKind kind,
                               bool normalPieceMarkScheme, const std::function<bool()>& beforePass = {});

}  // namespace kv
