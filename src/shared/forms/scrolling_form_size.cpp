#include "shared/forms/scrolling_form_size.h"

#include <QLayout>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <algorithm>
#include <climits>

namespace kv {

void GrowScrollingFormToItsContent(QWidget* form, QScrollArea* area) {
  const QWidget* content = area->widget();
  if (!content || !form->layout()) return;
  const int frame = 2 * area->frameWidth();
  // Room for a vertical scroll bar, should the screen be too short.
  const int bar = area->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, area);
  // What the form's layout adds around the area: margins, buttons, status.
  const QSize all = form->layout()->sizeHint();
  const QSize own = area->sizeHint();
  const int aroundHeight = std::max(0, all.height() - own.height());
  const QMargins margins = form->layout()->contentsMargins();

  int width = std::max(form->width(),
                       content->minimumSizeHint().width() + frame + bar + margins.left() + margins.right());
  int height = 0;
  if (const QScreen* screen = form->screen()) width = std::min(width, screen->availableGeometry().width());
  const int inner = width - frame - bar - margins.left() - margins.right();
  const int contentHeight =
      content->hasHeightForWidth() ? content->heightForWidth(inner) : content->sizeHint().height();
  const int tallest = form->screen() ? form->screen()->availableGeometry().height() - kTitleBarRoom : INT_MAX;
  height = std::min(std::max(form->height(), contentHeight + frame + aroundHeight), tallest);
  form->resize(width, height);
  // A style may put more around the area once laid out than its size hints
  // said: the form grows by what the area still lacks, where it can.
  form->layout()->activate();
  const int lacking = contentHeight - area->viewport()->height();
  if (lacking > 0 && height < tallest) form->resize(width, std::min(height + lacking, tallest));
}

QScrollArea* NewFormScrollBox(QWidget* form) {
  auto* box = new QScrollArea(form);
  box->setObjectName(QStringLiteral("ScrollBox1"));
  box->setWidgetResizable(true);
  box->setFrameShape(QFrame::NoFrame);
  return box;
}

}  // namespace kv
