#pragma once
// The column header of a list view: the system shows its lists in table or
// tree views, whose headers Qt reaches in two ways.
class QAbstractItemView;
class QHeaderView;

namespace kv {

// nullptr for a view without columns.
QHeaderView* ListViewHeader(QAbstractItemView* view);

}  // namespace kv
