#pragma once
// The stock plates of the plate-nesting values editor as a table model: one
// row per plate, its number first, the texts of the stock-plate row
// renderer after it. The model reads the editor's list (not owned); the
// editor tells it of every insertion, removal and change.
#include <QAbstractTableModel>
#include <vector>

#include "store/stock_plate_record.h"

namespace kv {

class PlateStockListModel final : public QAbstractTableModel {
  Q_OBJECT

 public:
  explicit PlateStockListModel(const std::vector<StockPlateRecord>* plates, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  // Bracket the editor's changes of the list.
  void BeginInsert(int row) { beginInsertRows({}, row, row); }
  void EndInsert(int row);
  void RowChanged(int row);
  void BeginReset() { beginResetModel(); }
  void EndReset() { endResetModel(); }

  static constexpr int kColumns = 9;

 private:
  // Row numbers after a change move up or down.
  void RenumberFrom(int row);

  const std::vector<StockPlateRecord>* plates_;
  // While rows come or go, the rows behind them keep their old numbers:
  // they are numbered anew afterwards, as a change of their data.
  int numberShiftFrom_ = 0;
  int numberShift_ = 0;
};

}  // namespace kv
