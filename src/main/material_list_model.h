#pragma once
// The open job's material lines as the main window's 17-column list shows
// them. The model reads the lines where they live (the open job's list) and
// renders a row only when the view asks for it, so a 50,000-line job is
// ready to show at once and scrolls without rendering lines never seen.
#include <QAbstractTableModel>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "store/material_item.h"
#include "store/open_job.h"

namespace kv {

constexpr int kMaterialListColumnCount = 17;

// The captions of the list's columns, trailing blanks included: the blanks
// set each column's width (the column is fitted to its caption).
const std::array<QString, kMaterialListColumnCount>& MaterialListColumnCaptions();

class MaterialListModel final : public QAbstractTableModel {
  Q_OBJECT

 public:
  // Fills the 16 cells after the row number (piece mark through sequence)
  // from one line, texts as the renderer lays them out.
  using RowRenderer = std::function<std::vector<std::string>(const TMaterialItem& item)>;

  explicit MaterialListModel(QObject* parent = nullptr);

  // Shows the given lines (not owned; they must outlive the model or be
  // replaced first). Null shows an empty list.
  void SetLines(const std::vector<TMaterialItem>* lines, RowRenderer renderer);
  // How rows are rendered from now on (a job's units, say); rows rendered
  // before are rendered again when shown. The rows shown stay as they are.
  void RenderRowsWith(RowRenderer renderer);
  // The lines changed wholesale (read from disk, converted): every row is
  // shown anew.
  void ReloadAll();
  // Lines [first, first + count) were inserted into the shown vector.
  void LinesInserted(int first, int count);
  // Lines [first, first + count) were removed from the shown vector.
  void LinesRemoved(int first, int count);
  // Several runs of lines were removed at once, given as (first, count)
  // from the last run to the first; the rows behind are numbered anew once.
  // Beyond 64 runs the view is told to show the list anew (one reset), which
  // costs it less than thousands of separate removals.
  void LinesRemoved(const std::vector<std::pair<int, int>>& runsFromLast);
  // Line row changed in place.
  void LineChanged(int row);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  // Only the whole list can be removed, and only from view: the lines stay
  // where they are until the next ReloadAll shows them again.
  bool removeRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;

  // The 17 texts of a row as the list shows them (row number first).
  QStringList RowTexts(int row) const;

 private:
  struct CachedRow {
    int row = -1;
    std::array<QString, kMaterialListColumnCount - 1> cells;
  };
  const CachedRow& Row(int row) const;
  void ForgetRowsFrom(int row);

  const std::vector<TMaterialItem>* lines_ = nullptr;
  RowRenderer renderer_;
  int shownCount_ = 0;
  // While rows are being inserted or removed, the rows behind them show
  // their old numbers (renumbering follows as a change of their data).
  int numberShiftFrom_ = 0;
  int numberShift_ = 0;
  // Direct-mapped: a row lives in slot row % size. A screenful or two of
  // rows stays rendered while scrolling; nothing grows with the job.
  mutable std::vector<CachedRow> cache_;
};

// Keeps the model in step with the job's lines from now on: every change the
// job tells of reaches the view as the signals Qt's item views expect. The
// model may go first; the job then no longer reaches it.
void FollowLinesOf(OpenJob& job, MaterialListModel& model);

}  // namespace kv
