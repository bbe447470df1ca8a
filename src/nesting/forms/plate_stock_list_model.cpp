/*
 * Serves the editor's list of stock plates as a read-only Qt table, working out each cell on
 * request and keeping no copy. The editor changes the list itself, so an insertion or reset must
 * sit between the matching begin and end calls, or attached views hold stale rows. Column 0 comes
 * from the row position, not from the plate, which is why an insertion also touches the numbers of
 * the rows behind it.
 */
#include "nesting/forms/plate_stock_list_model.h"

#include "dimensions/material_list_rows.h"
#include "shared/forms/qt_text.h"

namespace kv {
namespace {

// The trailing blanks widen the columns.
constexpr const char* kCaptions[PlateStockListModel::kColumns] = {
    "Item",          "Qty.",           "Type",        "Description                   ",
    "Length       ", "Grade         ", "Camber/M.O.", "Cut/Kerf",
    "Allow Flips?"};

}  // namespace

PlateStockListModel::PlateStockListModel(const std::vector<StockPlateRecord>* plates, QObject* parent)
    : QAbstractTableModel(parent), plates_(plates) {}

int PlateStockListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(plates_->size());
}

int PlateStockListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumns;
}

QVariant PlateStockListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  if (role == Qt::TextAlignmentRole && index.column() == 1) {
    return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
  }
  if (role != Qt::DisplayRole) return {};
  if (index.column() == 0) {
    const int shift = index.row() >= numberShiftFrom_ ? numberShift_ : 0;
    return QString::number(index.row() + 1 + shift);
  }
  ListViewRowTexts row;
  FillStockPlateListViewRow(row, false, false, index.row() + 1,
                            (*plates_)[static_cast<std::size_t>(index.row())], false);
  // Column 0 is answered above, so column 1 reads SubItems[0] and column 8 reads SubItems[7]; a
  // row with fewer texts leaves the cell empty.
  const auto sub = static_cast<std::size_t>(index.column() - 1);
  return sub < row.SubItems.size() ? AnsiToQString(row.SubItems[sub]) : QString();
}

QVariant PlateStockListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= kColumns) return {};
  if (role == Qt::DisplayRole) return QString::fromLatin1(kCaptions[section]);
  if (role == Qt::TextAlignmentRole && section == 1)
    return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
  return {};
}

// With a plate inserted at row 2, the plate now at row 3 still answers 3 + 1 - 1 = 3 while
// endInsertRows runs. The shift is cleared before RenumberFrom announces the change, so views then
// fetch 4.
void PlateStockListModel::EndInsert(int row) {
  numberShiftFrom_ = row + 1;
  numberShift_ = -1;
  endInsertRows();
  numberShift_ = 0;
  RenumberFrom(row + 1);
}

void PlateStockListModel::RowChanged(int row) { emit dataChanged(index(row, 0), index(row, kColumns - 1)); }

void PlateStockListModel::RenumberFrom(int row) {
  // After an insertion at the end there is no row behind it, and index() would give invalid
  // indexes.
  if (row < rowCount()) emit dataChanged(index(row, 0), index(rowCount() - 1, 0));
}

}  // namespace kv
