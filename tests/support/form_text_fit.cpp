#include "support/form_text_fit.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QComboBox>
#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QStyleOption>
#include <QTabBar>
#include <QValidator>
#include <algorithm>
#include <cstdlib>
#include <optional>
#include <vector>

#include "shared/forms/text_room.h"
#include "shared/forms/window_frame.h"

namespace kv::test {

namespace {

// Qt's own "no limit": such a box is sized by the form, not by a length.
constexpr int kUnlimitedLength = 32767;

// How long a text the user may type in the box: its own limit, or the one
// it checks as it is typed in.
int LengthLimit(const QLineEdit* edit) {
  const QVariant typed = edit->property(kTypedLengthLimitProperty);
  return typed.isValid() ? typed.toInt() : edit->maxLength();
}

// The longest text a line edit takes, of letters of common width (digits
// where it only takes numbers).
QString LongestAllowedText(const QLineEdit* edit) {
  const bool numbers = qobject_cast<const QIntValidator*>(edit->validator()) ||
                       qobject_cast<const QDoubleValidator*>(edit->validator());
  const QString letters =
      numbers ? QStringLiteral("0123456789") : QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
  QString text;
  for (int i = 0; i < LengthLimit(edit); ++i) text += letters[i % letters.size()];
  return text;
}

int LineEditTextRoom(const QLineEdit* edit) {
  QStyleOptionFrame option;
  option.initFrom(edit);
  option.rect = edit->rect();
  option.lineWidth =
      edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
  const QRect contents = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit);
  const QMargins margins = edit->textMargins();
  // QLineEdit keeps two pixels free on either side of its text.
  return contents.width() - margins.left() - margins.right() - 4;
}

int ComboBoxTextRoom(const QComboBox* combo) {
  QStyleOptionComboBox option;
  option.initFrom(combo);
  option.editable = combo->isEditable();
  option.frame = combo->hasFrame();
  return combo->style()
      ->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo)
      .width();
}

int HeaderSectionNeed(const QHeaderView* header, int logical, const QString& text) {
  QStyleOptionHeader option;
  option.initFrom(header);
  option.section = logical;
  option.text = text;
  option.orientation = header->orientation();
  if (header->isSortIndicatorShown()) option.sortIndicator = QStyleOptionHeader::SortDown;
  QFont font = header->font();
  font.setBold(header->highlightSections());
  const int textWidth = QFontMetrics(font).horizontalAdvance(text);
  const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, &option, header);
  int need = textWidth + 2 * margin;
  if (header->isSortIndicatorShown())
    need += margin + header->style()->pixelMetric(QStyle::PM_HeaderMarkSize, &option, header);
  return need;
}

int TabNeed(const QTabBar* bar, int index) {
  QStyleOptionTab option;
  option.initFrom(bar);
  option.text = bar->tabText(index);
  option.shape = bar->shape();
  const int hframe = bar->style()->pixelMetric(QStyle::PM_TabBarTabHSpace, &option, bar);
  const QSize text = bar->fontMetrics().size(Qt::TextShowMnemonic, bar->tabText(index));
  return bar->style()
      ->sizeFromContents(QStyle::CT_TabBarTab, &option, QSize(text.width() + hframe, text.height()), bar)
      .width();
}

// A push button the user has to scroll to, in a form that shows a scroll
// bar only because the screen is small, is easily never found.
bool InViewOfItsScrollArea(const QWidget* widget) {
  for (const QWidget* parent = widget->parentWidget(); parent; parent = parent->parentWidget()) {
    const auto* area = qobject_cast<const QAbstractScrollArea*>(parent);
    if (!area || qobject_cast<const QAbstractItemView*>(area)) continue;
    const QRect shown = area->viewport()->rect();
    const QRect placed(widget->mapTo(area->viewport(), QPoint(0, 0)), widget->size());
    return shown.contains(placed);
  }
  return true;
}

// Where the form and every widget in it lie now.
std::vector<QRect> Geometries(QWidget* form) {
  std::vector<QRect> geometries{form->geometry()};
  for (const QWidget* widget : form->findChildren<QWidget*>()) geometries.push_back(widget->geometry());
  return geometries;
}

// A layout change spreads upwards one widget a pass (a label's new text
// changes its group's size, then the form's) and then down again; no form
// of ours nests deeper than a few levels.
constexpr int kMostLayoutPasses = 32;

}  // namespace

std::string SettleLayout(QWidget* form) {
  for (int pass = 0; pass < kMostLayoutPasses; ++pass) {
    const std::vector<QRect> before = Geometries(form);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    bool redone = false;
    // Parents before their children: findChildren lists a widget before
    // the widgets inside it.
    if (form->layout()) redone = form->layout()->activate() || redone;
    for (QWidget* widget : form->findChildren<QWidget*>())
      if (widget->layout()) redone = widget->layout()->activate() || redone;
    if (!redone && Geometries(form) == before) return {};
  }
  return form->objectName().toStdString() + ": its layout did not settle in " +
         std::to_string(kMostLayoutPasses) + " passes\n";
}

std::string TextThatDoesNotFit(QWidget* form) {
  std::string faults = SettleLayout(form);
  // What the text needs against the room it has (by default the widget's).
  const auto fault = [&](QWidget* widget, const QString& text, QSize need, std::optional<QSize> room = {}) {
    const QSize has = room.value_or(widget->size());
    // An unnamed widget by its class and its parent's name.
    const std::string name =
        !widget->objectName().isEmpty()
            ? widget->objectName().toStdString()
            : std::string(widget->metaObject()->className()) + " in " +
                  (widget->parentWidget() ? widget->parentWidget()->objectName().toStdString() : "");
    faults += form->objectName().toStdString() + "/" + name + " \"" + text.left(40).toStdString() +
              "\" needs " + std::to_string(need.width()) + "x" + std::to_string(need.height()) + ", has " +
              std::to_string(has.width()) + "x" + std::to_string(has.height()) + "\n";
  };
  for (QLabel* label : form->findChildren<QLabel*>()) {
    if (!label->isVisibleTo(form) || label->text().isEmpty()) continue;
    if (label->wordWrap()) {
      const int need = label->heightForWidth(label->width());
      if (need > label->height()) fault(label, label->text(), QSize(label->width(), need));
    } else {
      const QSize need = label->sizeHint();
      if (need.width() > label->width() || need.height() > label->height()) fault(label, label->text(), need);
    }
  }
  for (QAbstractButton* button : form->findChildren<QAbstractButton*>()) {
    if (!button->isVisibleTo(form) || button->text().isEmpty()) continue;
    const QFontMetrics metrics = button->fontMetrics();
    const QSize text = metrics.size(Qt::TextShowMnemonic, button->text());
    const QSize need = button->sizeHint();
    if (need.width() > button->width() || text.height() > button->height())
      fault(button, button->text(), need);
    if (qobject_cast<QPushButton*>(button) && !InViewOfItsScrollArea(button))
      fault(button, button->text() + QStringLiteral(" (scrolled out of view)"), need);
  }
  for (QComboBox* combo : form->findChildren<QComboBox*>()) {
    if (!combo->isVisibleTo(form)) continue;
    const int room = ComboBoxTextRoom(combo);
    for (int i = 0; i < combo->count(); ++i) {
      const QString text = combo->itemText(i);
      const int need = combo->fontMetrics().horizontalAdvance(text);
      if (need > room) fault(combo, text, QSize(need, 0), QSize(room, combo->height()));
    }
  }
  // A read-only box with a name too long for it (a file name) shows the
  // name's start: its end alone does not say which file it is.
  for (QLineEdit* edit : form->findChildren<QLineEdit*>()) {
    if (!edit->isVisibleTo(form) || !edit->isReadOnly() || edit->cursorPosition() == 0) continue;
    const int need = edit->fontMetrics().horizontalAdvance(edit->text());
    const int room = LineEditTextRoom(edit);
    if (need > room)
      fault(edit, edit->text() + QStringLiteral(" (shows only its end)"), QSize(need, 0),
            QSize(room, edit->height()));
  }
  for (QLineEdit* edit : form->findChildren<QLineEdit*>()) {
    if (!edit->isVisibleTo(form) || LengthLimit(edit) >= kUnlimitedLength) continue;
    const QString text = LongestAllowedText(edit);
    const int need = edit->fontMetrics().horizontalAdvance(text);
    QWidget* shown = qobject_cast<QComboBox*>(edit->parentWidget()) ? edit->parentWidget() : edit;
    const int room = LineEditTextRoom(edit);
    if (need > room) fault(shown, text, QSize(need, 0), QSize(room, shown->height()));
  }
  for (QHeaderView* header : form->findChildren<QHeaderView*>()) {
    if (!header->isVisibleTo(form) || !header->model()) continue;
    for (int logical = 0; logical < header->count(); ++logical) {
      if (header->isSectionHidden(logical)) continue;
      const QString text =
          header->model()->headerData(logical, header->orientation(), Qt::DisplayRole).toString();
      if (text.isEmpty()) continue;
      const int need = HeaderSectionNeed(header, logical, text);
      const int room = header->sectionSize(logical);
      if (need > room) fault(header, text, QSize(need, header->height()), QSize(room, header->height()));
    }
  }
  // A form's scrolling part may scroll down on a small screen, never
  // sideways while the form has room to grow: a text cut at the right is
  // easily read as whole.
  const QScreen* screen = form->screen();
  const bool asWideAsItsScreen = screen && form->width() >= screen->availableGeometry().width();
  for (QScrollArea* area : form->findChildren<QScrollArea*>()) {
    if (asWideAsItsScreen || !area->isVisibleTo(form) || !area->widget()) continue;
    const int room = area->viewport()->width();
    const int need = area->widget()->width();
    if (need > room)
      fault(area, QStringLiteral("(scrolls sideways)"), QSize(need, area->widget()->height()),
            QSize(room, area->viewport()->height()));
  }
  for (QTabBar* bar : form->findChildren<QTabBar*>()) {
    if (!bar->isVisibleTo(form)) continue;
    for (int i = 0; i < bar->count(); ++i) {
      if (!bar->isTabVisible(i)) continue;
      const QRect tab = bar->tabRect(i);
      const int need = TabNeed(bar, i);
      if (need > tab.width() || !bar->rect().contains(tab))
        fault(bar, bar->tabText(i), QSize(need, tab.height()), tab.size());
    }
  }
  // The title bar cuts a title longer than the window is wide.
  if (form->isWindow() && WidthForWholeTitle(form) > form->width())
    fault(form, form->windowTitle() + QStringLiteral(" (the title)"), QSize(WidthForWholeTitle(form), 0),
          QSize(form->width(), 0));
  return faults;
}

std::string WindowThatDoesNotFitTheSmallestScreen(QWidget* form) {
  if (std::string unsettled = SettleLayout(form); !unsettled.empty()) return unsettled;
  const QSize room(kSmallestScreen.width(), kSmallestScreen.height() - kPanelAndTitleBarHeight);
  const QSize size = form->size();
  if (size.width() <= room.width() && size.height() <= room.height()) return {};
  return form->objectName().toStdString() + " is " + std::to_string(size.width()) + "x" +
         std::to_string(size.height()) + ", the screen has room for " + std::to_string(room.width()) + "x" +
         std::to_string(room.height());
}

std::string WindowNotCentredOnItsScreen(QWidget* form) {
  const QScreen* screen = form->screen();
  if (!screen) return "no screen";
  const QRect available = screen->availableGeometry();
  // The frames as the window system has them, title bars included.
  const QRect frame = FrameOf(form);
  const QWidget* owner = form->parentWidget() ? form->parentWidget()->window() : nullptr;
  if (owner && !owner->isVisible()) owner = nullptr;
  const QRect ownerFrame = owner ? FrameOf(owner) : QRect();
  const QPoint centre = owner ? ownerFrame.center() : available.center();
  // Halving an odd size may put either centre a pixel off; a window that
  // Qt or the window manager placed is off by tens of pixels.
  constexpr int kSlack = 2;
  const auto text = [](const QRect& r) {
    return std::to_string(r.width()) + "x" + std::to_string(r.height()) + " at " + std::to_string(r.x()) +
           "," + std::to_string(r.y());
  };
  // A window too large to centre on its owner is centred as far as the
  // screen's free area lets it be.
  const QRect reachable = available.adjusted(frame.width() / 2, frame.height() / 2, -(frame.width() - 1) / 2,
                                             -(frame.height() - 1) / 2);
  const QPoint target(std::clamp(centre.x(), reachable.left(), std::max(reachable.left(), reachable.right())),
                      std::clamp(centre.y(), reachable.top(), std::max(reachable.top(), reachable.bottom())));
  const QPoint off = frame.center() - target;
  std::string fault;
  if (!available.contains(frame))
    fault =
        " runs past the screen's edge: it is " + text(frame) + ", the screen's free area " + text(available);
  else if (std::abs(off.x()) > kSlack || std::abs(off.y()) > kSlack)
    fault = std::string(" is not centred on ") + (owner ? "its owner" : "the screen") + ": it is " +
            text(frame) + ", " +
            (owner ? "its owner " + text(ownerFrame) : "the screen's free area " + text(available));
  return fault.empty() ? fault : form->objectName().toStdString() + fault;
}

bool ShownOnTheSmallestScreen(const QWidget* form) {
  const QScreen* screen = form->screen();
  if (!screen) return false;
  const QSize size = screen->geometry().size();
  return size.width() == kSmallestScreen.width() && size.height() <= kSmallestScreen.height();
}

std::set<std::string> FormClassesInAreas(const std::set<std::string>& areas) {
  std::set<std::string> classes;
  const QRegularExpression declaration(
      QStringLiteral(R"(class\s+(\w+)\s+(?:final\s+)?:\s*public\s+Q(?:Dialog|MainWindow|Widget)\b)"));
  for (const std::string& area : areas) {
    QDirIterator headers(QStringLiteral(KV_TEST_SOURCE_DIR "/../src/") + QString::fromStdString(area),
                         {QStringLiteral("*.h")}, QDir::Files, QDirIterator::Subdirectories);
    while (headers.hasNext()) {
      QFile file(headers.next());
      if (!file.open(QIODevice::ReadOnly)) continue;
      const QString text = QString::fromUtf8(file.readAll());
      for (auto match = declaration.globalMatch(text); match.hasNext();)
        classes.insert(match.next().captured(1).toStdString());
    }
  }
  return classes;
}

}  // namespace kv::test
