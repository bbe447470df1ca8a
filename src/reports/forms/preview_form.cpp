/*
 * Shows a print file as styled, read-only text and offers the same content to a text file, an RTF
 * file or the caller's print run. LoadPreview reads all lines into lines_ in one go; AddBlock then
 * turns them into paragraphs_ and view text piece by piece, queuing itself on the event loop until
 * next_ reaches the end. Both saves are written from paragraphs_, while the view is a rendering of
 * it, so FinishLoading has to run before a save or Print.
 */
#include "reports/forms/preview_form.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMenuBar>
#include <QProgressBar>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <map>

#include "files/atomic_file_save.h"
#include "files/file_variable.h"
#include "files/retrying_file_ops.h"
#include "reports/forms/print_file_painter.h"
#include "reports/rtf_writer.h"
#include "shared/forms/qt_text.h"
#include "shared/forms/readable_colours.h"
#include "start/forms/documents.h"

namespace kv {
namespace {

// The lines shown before the preview first appears, and then added per turn
// of the event loop.
constexpr int kFirstBlockLines = 400;
constexpr int kBlockLines = 2500;

// The printout's own ink is black on white paper; on the screen the preview
// wears the display style, so black shows in the style's text colour and
// any other colour is kept only as far as it reads on the style's
// background.
QColor ScreenColorOf(int printColor, const QPalette& palette) {
  // Only exact black counts as the default ink: 0 takes the palette's text colour, while
  // 0x000000FF, pure red, goes through ReadableOn.
  const QColor background = palette.color(QPalette::Base);
  const QColor ink = PrintFileColor(printColor);
  return ink == QColor(Qt::black) ? palette.color(QPalette::Text) : ReadableOn(ink, background);
}

QTextCharFormat FormatOf(const TPreviewStyle& s, const QPalette& palette) {
  QTextCharFormat f;
  f.setFontFamilies({AnsiToQString(s.Face)});
  f.setFontStyleHint(QFont::TypeWriter);
  f.setFontFixedPitch(true);
  f.setFontPointSize(10);
  f.setForeground(ScreenColorOf(s.Color, palette));
  f.setFontUnderline(s.Underline);
  f.setFontItalic(s.Italic);
  f.setFontStrikeOut(s.Strikeout);
  return f;
}

}  // namespace

TfrmPreviewPrintoutText::TfrmPreviewPrintoutText(std::string previewFile, bool printingLabels,
                                                 QWidget* parent)
    : QDialog(parent), previewFile_(std::move(previewFile)), printingLabels_(printingLabels) {
  setWindowTitle(QStringLiteral("Screen Preview of Printout"));
  auto* layout = new QVBoxLayout(this);
  auto* menuBar = new QMenuBar(this);
  QMenu* file = menuBar->addMenu(QStringLiteral("&File"));
  QMenu* saveAs = file->addMenu(QStringLiteral("Save &As"));
  saveText_ = saveAs->addAction(QStringLiteral("Plain Text"), this, [this] { ChooseAndSave(false); });
  saveRich_ = saveAs->addAction(QStringLiteral("Rich Text"), this, [this] { ChooseAndSave(true); });
  print_ = file->addAction(QStringLiteral("&Print"), this, [this] {
    FinishLoading();
    done(kPreviewPrintResult);
  });
  file->addAction(QStringLiteral("E&xit"), this, &QDialog::reject);
  layout->setMenuBar(menuBar);

  lblPleaseWait_ = new QLabel(QStringLiteral("Please wait while the preview is prepared..."), this);
  lblPleaseWait_->setObjectName(QStringLiteral("lblPleaseWait"));
  progress_ = new QProgressBar(this);
  progress_->setObjectName(QStringLiteral("RzProgressStatus1"));
  progress_->setRange(0, 100);
  view_ = new QTextEdit(this);
  view_->setObjectName(QStringLiteral("RichEdit1"));
  view_->setReadOnly(true);
  view_->setLineWrapMode(QTextEdit::NoWrap);
  view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  view_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  view_->setPlainText(QStringLiteral("No printout data is currently available to view."));
  layout->addWidget(lblPleaseWait_);
  layout->addWidget(progress_);
  layout->addWidget(view_, 1);
  lblPleaseWait_->hide();
  progress_->hide();
  setWindowState(windowState() | Qt::WindowMaximized);
}

TfrmPreviewPrintoutText::~TfrmPreviewPrintoutText() = default;

// Qt sends a show event each time the window is shown again, so shownBefore_ lets just the first
// one start a load. The 300 ms give the empty window time to appear before the file is read.
void TfrmPreviewPrintoutText::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (shownBefore_) return;
  shownBefore_ = true;
  QTimer::singleShot(300, this, [this] { LoadPreview(); });
}

// Without builder_ nothing has been read yet, and an empty lines_ must not pass for a finished
// report; after LoadPreview an empty file does count as loaded, since 0 >= 0.
bool TfrmPreviewPrintoutText::Loaded() const { return builder_ && next_ >= lines_.size(); }

void TfrmPreviewPrintoutText::LoadPreview() {
  lblPleaseWait_->show();
  progress_->setValue(0);
  progress_->show();
  QApplication::setOverrideCursor(Qt::WaitCursor);
  lines_.clear();
  FileVariable input(FileKind::Text);
  AssignFile(input, previewFile_);
  try {
    ResetTextWithRetries(input);
    std::string line;
    while (ReadTextLine(input, line)) lines_.push_back(std::move(line));
    CloseTextFileWithRetries(input);
  } catch (...) {
    CloseTextFileIgnoringErrors(input);
    QApplication::restoreOverrideCursor();
    throw;
  }
  QApplication::restoreOverrideCursor();
  // One builder takes the lines in file order across all blocks. A fresh one goes with an emptied
  // paragraphs_ and next_ at 0, so the three must be reset together.
  builder_ = std::make_unique<TPreviewBuilder>(printingLabels_);
  paragraphs_.clear();
  next_ = 0;
  view_->clear();
  saveText_->setEnabled(false);
  saveRich_->setEnabled(false);
  print_->setEnabled(false);
  AddBlock(kFirstBlockLines);
  view_->moveCursor(QTextCursor::Start);
  view_->setFocus();
}

void TfrmPreviewPrintoutText::AddBlock(int lineCount) {
  std::vector<std::pair<TPreviewStyle, QTextCharFormat>> formats;
  // The returned reference is good only until the next call, as emplace_back may move the stored
  // formats.
  auto formatOf = [&](const TPreviewStyle& s) -> const QTextCharFormat& {
    for (const auto& [style, format] : formats)
      if (style == s) return format;
    formats.emplace_back(s, FormatOf(s, view_->palette()));
    return formats.back().second;
  };

  QTextCursor cursor(view_->document());
  cursor.movePosition(QTextCursor::End);
  cursor.beginEditBlock();
  const std::size_t first = paragraphs_.size();
  // A report of 3000 lines goes in as 0 to 400, 400 to 2900 and 2900 to 3000, with the progress at
  // 13, 96 and 100.
  const std::size_t end = std::min(lines_.size(), next_ + static_cast<std::size_t>(lineCount));
  for (; next_ < end; ++next_) builder_->AddLine(lines_[next_], paragraphs_);
  for (std::size_t p = first; p < paragraphs_.size(); ++p) {
    // An empty document already holds one block, which paragraph 0 fills; a break before it would
    // leave a blank line on top.
    if (p > 0) cursor.insertBlock();
    for (const TPreviewRun& run : paragraphs_[p].Runs)
      cursor.insertText(AnsiToQString(run.Text), formatOf(run.Style));
  }
  cursor.endEditBlock();
  progress_->setValue(lines_.empty() ? 100 : static_cast<int>(next_ * 100 / lines_.size()));

  if (next_ < lines_.size()) {
    // The timer is tied to this, so it dies with the dialog. If FinishLoading added the rest in
    // the meantime, the queued turn finds Loaded true and does nothing.
    QTimer::singleShot(0, this, [this] {
      if (!Loaded()) AddBlock(kBlockLines);
    });
    return;
  }
  lblPleaseWait_->hide();
  progress_->hide();
  saveText_->setEnabled(true);
  saveRich_->setEnabled(true);
  print_->setEnabled(printAvailable_);
}

void TfrmPreviewPrintoutText::SetPrintAvailable(bool available) {
  printAvailable_ = available;
  if (!available) print_->setEnabled(false);
}

void TfrmPreviewPrintoutText::FinishLoading() {
  // Taking lines_.size() as the block size reaches the end from any next_, so one AddBlock is
  // enough and it queues no further turn.
  if (!builder_) LoadPreview();
  while (!Loaded()) AddBlock(static_cast<int>(lines_.size()));
}

void TfrmPreviewPrintoutText::SaveAsPlainText(const std::string& fileName) {
  FinishLoading();
  SaveFileAtomically(fileName, PreviewToPlainText(paragraphs_));
  view_->document()->setModified(false);
}

void TfrmPreviewPrintoutText::SaveAsRichText(const std::string& fileName) {
  FinishLoading();
  // paragraphs_ keeps the print file's own colours; those swapped in for the screen by
  // ScreenColorOf exist only in the view and stay out of the file.
  SaveFileAtomically(fileName, PreviewToRtf(paragraphs_));
  view_->document()->setModified(false);
}

void TfrmPreviewPrintoutText::ChooseAndSave(bool richText) {
  QString& remembered = richText ? richTextName_ : plainTextName_;
  const QString filter = richText ? QStringLiteral("Rich Text files (*.Rtf *.RTF);;All files (*)")
                                  : QStringLiteral("Text files (*.Txt *.TXT);;All files (*)");
  const QString start = remembered.isEmpty() ? UserDocumentsFolder() : remembered;
  QString name =
      QFileDialog::getSaveFileName(this, QString(), start, filter, nullptr, QFileDialog::DontUseNativeDialog);
  if (name.isEmpty()) return;
  // "week" becomes "week.Txt" or "week.Rtf"; a name that has a suffix, such as "week.old", is left
  // alone.
  if (QFileInfo(name).suffix().isEmpty()) name += richText ? QStringLiteral(".Rtf") : QStringLiteral(".Txt");
  remembered = name;
  const std::string bytes = QFile::encodeName(name).toStdString();
  if (richText)
    SaveAsRichText(bytes);
  else
    SaveAsPlainText(bytes);
}

}  // namespace kv
