/*
 * Shows an import's error report in a read-only box and writes it to disk in two ways that share
 * one remembered file name. Opening it in an editor generates a name if there is none yet and
 * flags it as generated; saving takes a name from the user, clears the flag and offers to delete
 * the generated copy. Closing the form makes the same offer if the flag is still set. The flag
 * must therefore be true only while the remembered name is a generated one.
 */
#include "exchange/forms/import_error_summary_form.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "exchange/import_summary.h"
#include "files/file_folder_ops.h"
#include "shared/clock.h"
#include "shared/forms/qt_text.h"
#include "shared/user_messages.h"
#include "start/forms/documents.h"

namespace kv {

// The title bar has no close button; Exit and Escape both end in done(), where a generated file is
// dealt with. dataRoot_ is kept because a file name is generated only when the user first asks for
// the editor.
TfrmImportErrorSummary::TfrmImportErrorSummary(const std::string& report, std::string dataRoot,
                                               QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      dataRoot_(std::move(dataRoot)) {
  setObjectName(QStringLiteral("frmImportErrorSummary"));
  setWindowTitle(QStringLiteral("Import Error Summary"));
  setModal(true);
  memo_ = new QPlainTextEdit(this);
  memo_->setObjectName(QStringLiteral("Memo1"));
  memo_->setReadOnly(true);
  memo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  memo_->setPlainText(AnsiToQString(report));
  auto button = [this](const char* caption, const char* name) {
    auto* b = new QPushButton(QString::fromLatin1(caption), this);
    b->setObjectName(QString::fromLatin1(name));
    return b;
  };
  QPushButton* save = button("Save As Text File", "btnSaveAsTextFile");
  QPushButton* open = button("Open With Text Editor", "btnOpenWithTextEditor");
  QPushButton* exit = button("Exit", "btnExit");
  connect(save, &QPushButton::clicked, this, [this] { btnSaveAsTextFileClick(); });
  connect(open, &QPushButton::clicked, this, [this] { btnOpenWithTextEditorClick(); });
  connect(exit, &QPushButton::clicked, this, &QDialog::accept);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(save);
  buttons->addWidget(open);
  buttons->addStretch(1);
  buttons->addWidget(exit);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(memo_, 1);
  layout->addLayout(buttons);
  resize(720, 480);
}

// Returns false after showing failureText, so the caller only has to stop. Standard exceptions are
// caught here and do not escape into Qt's event handling, which called the click handler.
bool TfrmImportErrorSummary::Save(const std::string& fileName, const std::string& failureText) {
  try {
    // The memo keeps line ends as LF; the file has CR LF.
    QString text = memo_->toPlainText();
    // Existing CR LF pairs are reduced first; otherwise the next step would turn "\r\n" into
    // "\r\r\n".
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    SaveImportSummary(fileName, QStringToAnsi(text));
    return true;
  } catch (const std::exception&) {
    ShowErrorMessage(failureText);
    return false;
  }
}

void TfrmImportErrorSummary::btnOpenWithTextEditorClick() {
  // A name is generated only once, so opening the report repeatedly rewrites the same file.
  // ImportFileName goes into the name and must be set by the caller before this point.
  if (ErrorSummaryFileName_.empty()) {
    ErrorSummaryFileName_ =
        GeneratedImportSummaryFileName(dataRoot_, ImportFileName, CurrentClock().LocalNow());
    FilenameWasAutomaticallyGenerated_ = true;
  }
  // A name from the save dialog may carry another extension, such as "errors.log", and is refused
  // before anything is written.
  if (!IsTxtFileName(ErrorSummaryFileName_)) {
    ShowErrorMessage(
        "Sorry...this function only works with files having an extension of .Txt.  Save the file under a new "
        "name "
        "with the proper .Txt extension, and try again.");
    return;
  }
  // Written afresh on each opening, so the editor gets the report even if the file was changed or
  // deleted in the meantime.
  if (!Save(ErrorSummaryFileName_, "A file error prevented the import summary from being saved to " +
                                       ErrorSummaryFileName_ +
                                       ".  It thus cannot be opened with a text editor."))
    return;
  QCoreApplication::processEvents();
  if (OpenInTextViewer)
    OpenInTextViewer(ErrorSummaryFileName_);
  else
    OpenTextFileInDefaultEditor(AnsiToQString(ErrorSummaryFileName_), this, false);
}

void TfrmImportErrorSummary::btnSaveAsTextFileClick() {
  // The generated copy lies in the data tree, which belongs to the system:
  // the user's copy is offered in the documents folder, under its name.
  std::string start = ErrorSummaryFileName_;
  // With no name yet, the dialog starts in the documents folder; a generated name keeps its file
  // part but moves to that folder; a name the user chose earlier is offered unchanged.
  if (start.empty() || FilenameWasAutomaticallyGenerated_) {
    const QString generated = start.empty() ? QString() : QFileInfo(AnsiToQString(start)).fileName();
    start = QStringToAnsi(QDir(UserDocumentsFolder()).filePath(generated));
  }
  std::string chosen;
  if (ChooseSaveFileName) {
    chosen = ChooseSaveFileName(start);
  } else {
    QFileDialog dialog(this, QString(), AnsiToQString(start), QStringLiteral("Text Files (*.Txt *.txt)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // A name typed without an extension gets one: "Errors" becomes "Errors.Txt", which
    // btnOpenWithTextEditorClick also accepts.
    dialog.setDefaultSuffix(QStringLiteral("Txt"));
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
      chosen = QStringToAnsi(dialog.selectedFiles().front());
  }
  if (chosen.empty()) return;
  std::string generated;
  // The generated name is kept aside before it is replaced, and the flag is cleared so that done()
  // does not ask about a file again.
  if (FilenameWasAutomaticallyGenerated_) {
    generated = ErrorSummaryFileName_;
    FilenameWasAutomaticallyGenerated_ = false;
  }
  ErrorSummaryFileName_ = chosen;
  Save(chosen, "A file error prevented the import summary from being saved to " + chosen + ".");
  // The user may have picked the generated file itself as the target; deleting it then would
  // remove the copy just saved.
  if (!generated.empty() && generated != chosen &&
      AskYesNo(
          "The file " + generated +
          " was automatically generated so that the summary could be opened in a text editor.  Now that you "
          "have saved the summary as " +
          chosen + ", the auto-generated file is probably not needed.  Would you like to delete " +
          generated + " at this time?"))
    DeleteFileIfPresent(generated, true);
  QCoreApplication::processEvents();
}

// accept() and reject() both pass through here. The flag is cleared before the question, so a
// repeated call cannot ask twice, and the form closes only after the answer.
void TfrmImportErrorSummary::done(int result) {
  if (FilenameWasAutomaticallyGenerated_) {
    FilenameWasAutomaticallyGenerated_ = false;
    if (AskYesNo("The file " + ErrorSummaryFileName_ +
                 " was automatically generated so that the summary could be opened in a text editor.  Would "
                 "you like "
                 "to delete the file at this time?"))
      DeleteFileIfPresent(ErrorSummaryFileName_, true);
  }
  QDialog::done(result);
}

}  // namespace kv
