/*
 * Presents a vector of material lines, owned elsewhere, to Qt's table view. The line numbers in
 * the first column are computed from the row; the other texts come from the renderer through a
 * fixed cache and are made when first asked for. Whoever changes the vector reports the change
 * afterwards: the model then moves its own row count, forgets cached rows whose place may have
 * shifted, and sends the signals Qt expects. FollowLinesOf connects a job's change reports to
 * these methods, so the view follows the job without asking it.
 */
#include "main/material_list_model.h"

#include <QPointer>
#include <algorithm>

#include "shared/forms/qt_text.h"

namespace kv {
namespace {

constexpr int kCacheSlots = 1024;
constexpr int kQuantityColumn = 2;
constexpr int kMaxRunsSignalledOneByOne = 64;

}  // namespace

const std::array<QString, kMaterialListColumnCount>& MaterialListColumnCaptions() {
  static const std::array<QString, kMaterialListColumnCount> captions = [] {
    // The number beside a caption is how many blanks are appended: "Piece Mark" has 10 letters and
    // blanks, and 9 more make it 19 wide.
    const std::array<std::pair<const char*, int>, kMaterialListColumnCount> table = {{
        {"Item", 0},
        {"Piece Mark", 9},
        {"Qty.", 2},
        {"Type", 0},
        {"Description", 21},
        {"Length", 7},
        {"Mill Mark", 0},
        {"Grade", 10},
        {"Camber/M.O.", 0},
        {"Remarks", 23},
        {"Price", 3},
        {"Price Unit", 0},
        {"Shop Hours", 0},
        {"Field Hours", 0},
        {"Equip. Hours", 0},
        {"Crane Hours", 0},
        {"Seq.", 1},
    }};
    std::array<QString, kMaterialListColumnCount> result;
    for (std::size_t i = 0; i < table.size(); ++i) {
      result[i] = QString::fromLatin1(table[i].first) + QString(table[i].second, QLatin1Char(' '));
    }
    return result;
  }();
  return captions;
}

MaterialListModel::MaterialListModel(QObject* parent) : QAbstractTableModel(parent), cache_(kCacheSlots) {}

void MaterialListModel::SetLines(const std::vector<TMaterialItem>* lines, RowRenderer renderer) {
  beginResetModel();
  lines_ = lines;
  renderer_ = std::move(renderer);
  // The count is kept apart from the vector's size, because the vector has already changed when a
  // report arrives, while Qt must see the row count change only between the begin and end calls.
  shownCount_ = lines_ ? static_cast<int>(lines_->size()) : 0;
  ForgetRowsFrom(0);
  endResetModel();
}

void MaterialListModel::RenderRowsWith(RowRenderer renderer) {
  renderer_ = std::move(renderer);
  ForgetRowsFrom(0);
}

void MaterialListModel::ReloadAll() {
  beginResetModel();
  shownCount_ = lines_ ? static_cast<int>(lines_->size()) : 0;
  ForgetRowsFrom(0);
  endResetModel();
}

void MaterialListModel::LinesInserted(int first, int count) {
  if (count <= 0) return;
  // Qt wants the last row inclusive: 3 lines inserted at 5 are rows 5 to 7.
  beginInsertRows(QModelIndex(), first, first + count - 1);
  shownCount_ += count;
  ForgetRowsFrom(first);
  // The rows behind keep their old numbers until they are renumbered below,
  // as a list whose rows are numbered anew after an insertion.
  numberShiftFrom_ = first + count;
  // With 2 lines inserted at row 5, the line that was there and showed 6 now sits at row 7, and 7
  // + 1 - 2 still gives 6.
  numberShift_ = -count;
  endInsertRows();
  numberShift_ = 0;
  // The rows behind the new ones are numbered anew.
  if (first + count < shownCount_) {
    // Only the number column is announced, since the other texts moved along with their rows.
    emit dataChanged(index(first + count, 0), index(shownCount_ - 1, 0), {Qt::DisplayRole});
  }
}

void MaterialListModel::LinesRemoved(int first, int count) {
  if (count <= 0) return;
  beginRemoveRows(QModelIndex(), first, first + count - 1);
  shownCount_ -= count;
  ForgetRowsFrom(first);
  numberShiftFrom_ = first;
  // The shift is positive here: after 2 lines are removed at row 5, the line now there came from
  // row 7 and showed 8, which is 5 + 1 + 2.
  numberShift_ = count;
  endRemoveRows();
  numberShift_ = 0;
  if (first < shownCount_) emit dataChanged(index(first, 0), index(shownCount_ - 1, 0), {Qt::DisplayRole});
}

void MaterialListModel::LinesRemoved(const std::vector<std::pair<int, int>>& runsFromLast) {
  // Starts past the last row, so a list of empty runs leaves it there and returns below without a
  // signal.
  int lowest = shownCount_;
  int removed = 0;
  for (const auto& [first, count] : runsFromLast) {
    if (count <= 0) continue;
    lowest = std::min(lowest, first);
    removed += count;
  }
  if (lowest >= shownCount_) return;
  // A view does work over all its rows for every removal it is told of, so
  // many scattered runs are shown anew at once instead.
  if (static_cast<int>(runsFromLast.size()) > kMaxRunsSignalledOneByOne) {
    beginResetModel();
    shownCount_ -= removed;
    ForgetRowsFrom(0);
    endResetModel();
    return;
  }
  ForgetRowsFrom(lowest);
  // Going from the last run to the first keeps each start row valid, as a removal moves only the
  // rows behind it.
  for (const auto& [first, count] : runsFromLast) {
    if (count <= 0) continue;
    beginRemoveRows(QModelIndex(), first, first + count - 1);
    shownCount_ -= count;
    numberShiftFrom_ = first;
    numberShift_ = count;
    endRemoveRows();
    numberShift_ = 0;
  }
  // The view may have asked for cells inside the loop, when rows of earlier runs still counted as
  // shown. Texts cached then can belong to another row now, so they are dropped a second time.
  ForgetRowsFrom(lowest);
  if (lowest < shownCount_) emit dataChanged(index(lowest, 0), index(shownCount_ - 1, 0), {Qt::DisplayRole});
}

void MaterialListModel::LineChanged(int row) {
  if (row < 0 || row >= shownCount_) return;
  CachedRow& slot = cache_[static_cast<std::size_t>(row % kCacheSlots)];
  // The slot may hold a different row, which stays: rows 5 and 1029 both map to slot 5.
  if (slot.row == row) slot.row = -1;
  emit dataChanged(index(row, 0), index(row, kMaterialListColumnCount - 1), {Qt::DisplayRole});
}

void MaterialListModel::ForgetRowsFrom(int row) {
  for (CachedRow& slot : cache_) {
    if (slot.row >= row) slot.row = -1;
  }
}

int MaterialListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : shownCount_;
}

int MaterialListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kMaterialListColumnCount;
}

// The reference points into the cache, so its texts last only until another row with the same slot
// is asked for. Cells the renderer did not supply are set empty, so nothing of the slot's former
// row shines through.
const MaterialListModel::CachedRow& MaterialListModel::Row(int row) const {
  CachedRow& slot = cache_[static_cast<std::size_t>(row % kCacheSlots)];
  if (slot.row != row) {
    slot.row = row;
    std::vector<std::string> cells;
    // While removals are told one by one, the shown count can exceed the size of the vector, so
    // the row is checked against the vector itself.
    if (renderer_ && lines_ && row < static_cast<int>(lines_->size())) {
      cells = renderer_((*lines_)[static_cast<std::size_t>(row)]);
    }
    for (std::size_t i = 0; i < slot.cells.size(); ++i) {
      slot.cells[i] = i < cells.size() ? AnsiToQString(cells[i]) : QString();
    }
  }
  return slot;
}

QVariant MaterialListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= shownCount_ || index.column() >= kMaterialListColumnCount) return {};
  if (role == Qt::TextAlignmentRole) {
    return QVariant::fromValue(Qt::Alignment(
        (index.column() == kQuantityColumn ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter));
  }
  if (role != Qt::DisplayRole) return {};
  if (index.column() == 0) {
    const int shift = numberShift_ != 0 && index.row() >= numberShiftFrom_ ? numberShift_ : 0;
    return QString::number(index.row() + 1 + shift);
  }
  // The cache leaves out the number column: column 1, the piece mark, is cells[0].
  return Row(index.row()).cells[static_cast<std::size_t>(index.column() - 1)];
}

QVariant MaterialListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= kMaterialListColumnCount) return {};
  if (role == Qt::DisplayRole) return MaterialListColumnCaptions()[static_cast<std::size_t>(section)];
  if (role == Qt::TextAlignmentRole) {
    return QVariant::fromValue(
        Qt::Alignment((section == kQuantityColumn ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter));
  }
  return {};
}

Qt::ItemFlags MaterialListModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

bool MaterialListModel::removeRows(int row, int count, const QModelIndex& parent) {
  // A removal of part of the list is refused without any signal, so the shown rows cannot drift
  // from the lines.
  if (parent.isValid() || row != 0 || count != shownCount_ || count <= 0) return false;
  beginRemoveRows(QModelIndex(), 0, count - 1);
  shownCount_ = 0;
  ForgetRowsFrom(0);
  endRemoveRows();
  return true;
}

QStringList MaterialListModel::RowTexts(int row) const {
  QStringList texts;
  for (int column = 0; column < kMaterialListColumnCount; ++column) {
    texts << data(index(row, column)).toString();
  }
  return texts;
}

void FollowLinesOf(OpenJob& job, MaterialListModel& model) {
  // The job keeps these callbacks; the QPointer turns null when the model is destroyed, and a
  // later report then does nothing.
  const QPointer<MaterialListModel> shown(&model);
  OpenJobLineObserver observer;
  observer.Inserted = [shown](int first, int count) {
    if (shown) shown->LinesInserted(first, count);
  };
  observer.Removed = [shown](const std::vector<std::pair<int, int>>& runsFromLast) {
    if (shown) shown->LinesRemoved(runsFromLast);
  };
  observer.Changed = [shown](int row) {
    if (shown) shown->LineChanged(row);
  };
  observer.Reset = [shown] {
    if (shown) shown->ReloadAll();
  };
  job.ObserveLineChanges(std::move(observer));
}

}  // namespace kv
