// How the plate-nesting values editor shows itself: the list's colours and
// the caption and bar of a read, a load or a write under way.
#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QTableView>
#include <algorithm>

#include "nesting/forms/plate_nesting_values_form.h"
#include "shared/forms/list_color_dialog.h"
#include "store/forms/list_colors_message.h"

namespace kv {

void TfrmPlateNestingValues::ApplyListColors() {
  QPalette palette = QApplication::palette(ListView1_);
  // Any other style than the plain one colours the list itself.
  if (!listColorStyle_ || listColorStyle_().empty()) {
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
      palette.setColor(group, QPalette::Base, listColors_.Background);
      palette.setColor(group, QPalette::Text, listColors_.Font);
    }
  }
  // The selection shows also while the list has no focus.
  palette.setColor(QPalette::Inactive, QPalette::Highlight,
                   palette.color(QPalette::Active, QPalette::Highlight));
  palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                   palette.color(QPalette::Active, QPalette::HighlightedText));
  ListView1_->setPalette(palette);
}

void TfrmPlateNestingValues::ChangeListColor(bool foreground) {
  if (listColorStyle_) {
    if (const std::string style = listColorStyle_(); !style.empty()) {
      ShowListColorsNeedWindowsStyleMessage(style);
      return;
    }
  }
  QColor& color = foreground ? listColors_.Font : listColors_.Background;
  if (ChooseListColor(this, foreground, color)) ApplyListColors();
}

void TfrmPlateNestingValues::PrepareTaskLabelAndGauge(const QString& TaskDescription) {
  lblTask_->setText(TaskDescription);
  lblTask_->show();
  progressBar_->reset();
  progressBar_->show();
  QCoreApplication::processEvents();
}

// The bar follows the plates done; every 200th lets the window repaint.
TPlateValuesProgress TfrmPlateNestingValues::TaskProgress() {
  return [this](int done, int total) {
    // A range of 0..0 would show a busy bar, not an empty one.
    if (progressBar_->maximum() != std::max(total, 1)) progressBar_->setRange(0, std::max(total, 1));
    progressBar_->setValue(done);
    if (done % 200 == 0 || done == total) QCoreApplication::processEvents();
  };
}

void TfrmPlateNestingValues::HideTaskLabelAndGauge() {
  progressBar_->hide();
  progressBar_->reset();
  lblTask_->hide();
  lblTask_->clear();
  QCoreApplication::processEvents();
}

}  // namespace kv
