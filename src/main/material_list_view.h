#pragma once
// The view of the material list. It keeps the copy and paste keys of item
// views away from the desktop's clipboard: the program's clipboard commands
// work on lines, never on the text of a cell.
#include <QTableView>
#include <QTimer>

namespace kv {

class MaterialListView final : public QTableView {
  Q_OBJECT

 public:
  explicit MaterialListView(QWidget* parent = nullptr);

  // The first and last rows (0-based) in view; -1 when the list is empty.
  int FirstVisibleRow() const;

 signals:
  // The rows in view may have changed (scrolled, resized, rows added).
  void VisibleRowsChanged();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QTimer visibleRowsTimer_;
};

}  // namespace kv
