/*
 * Casts the view to each supported type in turn; a null view gives nullptr too.
 */
#include "shared/forms/list_view_header.h"

#include <QTableView>
#include <QTreeView>

namespace kv {

QHeaderView* ListViewHeader(QAbstractItemView* view) {
  if (auto* table = qobject_cast<QTableView*>(view)) return table->horizontalHeader();
  if (auto* tree = qobject_cast<QTreeView*>(view)) return tree->header();
  return nullptr;
}

}  // namespace kv
