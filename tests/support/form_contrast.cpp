/*
 * Measures the contrast of the colour pairs a form's item views and text views use, and gathers
 * the unreadable ones as lines of text. For each view that shows, the palette's pairs are checked
 * first, then the colours set by its items or its document. One collector serves the whole form,
 * so its text at the end is the result.
 */
#include "support/form_contrast.h"

#include <QAbstractItemView>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextEdit>

#include "shared/forms/readable_colours.h"

namespace kv::test {
namespace {

// Enough of a list or a document to meet every colour its code sets.
constexpr int kRowsLooked = 60;
constexpr int kBlocksLooked = 400;

// Collects one line per distinct fault. The form is only borrowed for its name and must outlive
// the collector.
class Faults {
 public:
  explicit Faults(QWidget* form) : form_(form) {}
  void Check(QWidget* view, const char* what, const QColor& text, const QColor& background) {
    const double ratio = ContrastRatio(text, background);
    if (ratio >= kReadableContrast) return;
    // The ratio is cut to four characters, not rounded to two decimals, so 4.496 is shown as 4.49
    // and does not look like a pass.
    const std::string line = form_->objectName().toStdString() + "/" + view->objectName().toStdString() +
                             " " + what + ": " + text.name().toStdString() + " on " +
                             background.name().toStdString() + " is " + std::to_string(ratio).substr(0, 4) +
                             ":1\n";
    // Many rows or fragments often share a pair of colours; the same view, kind and pair is
    // reported once.
    if (text_.find(line) == std::string::npos) text_ += line;
  }
  const std::string& Text() const { return text_; }

 private:
  QWidget* form_;
  std::string text_;
};

// The Active colour group is named outright, so the result does not depend on whether the form's
// window has the focus when it is measured.
void CheckPalette(Faults& faults, QWidget* view, bool alternateRows) {
  const QPalette palette = view->palette();
  faults.Check(view, "text", palette.color(QPalette::Active, QPalette::Text),
               palette.color(QPalette::Active, QPalette::Base));
  if (alternateRows)
    faults.Check(view, "alternate rows", palette.color(QPalette::Active, QPalette::Text),
                 palette.color(QPalette::Active, QPalette::AlternateBase));
  faults.Check(view, "selection", palette.color(QPalette::Active, QPalette::HighlightedText),
               palette.color(QPalette::Active, QPalette::Highlight));
}

void CheckItems(Faults& faults, QAbstractItemView* view) {
  const QAbstractItemModel* model = view->model();
  if (!model) return;
  const QColor base = view->palette().color(QPalette::Active, QPalette::Base);
  const QColor text = view->palette().color(QPalette::Active, QPalette::Text);
  for (int row = 0; row < std::min(model->rowCount(view->rootIndex()), kRowsLooked); ++row) {
    for (int column = 0; column < model->columnCount(view->rootIndex()); ++column) {
      const QModelIndex index = model->index(row, column, view->rootIndex());
      const QVariant foreground = model->data(index, Qt::ForegroundRole);
      const QVariant background = model->data(index, Qt::BackgroundRole);
      // An item that sets neither colour is drawn in the view's own, which CheckPalette has
      // measured. With only one set, the other comes from the palette: a red foreground alone is
      // measured on Base.
      if (!foreground.isValid() && !background.isValid()) continue;
      faults.Check(view, "item", foreground.isValid() ? foreground.value<QBrush>().color() : text,
                   background.isValid() ? background.value<QBrush>().color() : base);
    }
  }
}

void CheckDocument(Faults& faults, QWidget* view, const QTextDocument* document) {
  const QColor base = view->palette().color(QPalette::Active, QPalette::Base);
  const QColor text = view->palette().color(QPalette::Active, QPalette::Text);
  int blocks = 0;
  for (QTextBlock block = document->begin(); block.isValid() && blocks < kBlocksLooked;
       block = block.next(), ++blocks) {
    const QBrush blockBackground = block.blockFormat().background();
    for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
      const QTextCharFormat format = fragment.fragment().charFormat();
      const QBrush foreground = format.foreground();
      // The nearest background wins: the fragment's, then its block's, then the view's Base. The
      // style has to be tested because an unset brush still returns a colour, black, which would
      // be measured as if the document had chosen it.
      const QBrush background =
          format.background().style() != Qt::NoBrush ? format.background() : blockBackground;
      faults.Check(view, "document text", foreground.style() != Qt::NoBrush ? foreground.color() : text,
                   background.style() != Qt::NoBrush ? background.color() : base);
    }
  }
}

}  // namespace

std::string TextThatIsHardToRead(QWidget* form) {
  Faults faults(form);
  // isVisibleTo asks whether a view would show once the form does, so pages behind the current one
  // are passed over while the form itself may still be hidden.
  for (QAbstractItemView* view : form->findChildren<QAbstractItemView*>()) {
    // A combo box's popup list shows only while it is open; its box is
    // measured with the form.
    if (!view->isVisibleTo(form)) continue;
    CheckPalette(faults, view, view->alternatingRowColors());
    CheckItems(faults, view);
  }
  for (QTextEdit* view : form->findChildren<QTextEdit*>()) {
    if (!view->isVisibleTo(form)) continue;
    CheckPalette(faults, view, false);
    CheckDocument(faults, view, view->document());
  }
  // QPlainTextEdit does not derive from QTextEdit, so the loop above does not find these views;
  // both hold a QTextDocument and share the same check.
  for (QPlainTextEdit* view : form->findChildren<QPlainTextEdit*>()) {
    if (!view->isVisibleTo(form)) continue;
    CheckPalette(faults, view, false);
    CheckDocument(faults, view, view->document());
  }
  return faults.Text();
}

}  // namespace kv::test
