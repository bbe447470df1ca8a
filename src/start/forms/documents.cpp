/*
 * Opens HTML, PDF and text documents by starting xdg-open as a detached process, and tells the
 * user when that fails. A DocumentKind supplies the extension to look up, the rule on web
 * addresses and the wording of the messages. OpenDocument and ShowWrittenPDF share LaunchDocument
 * and differ in how they report its result. Each launch goes through one process-wide starter,
 * which ScopedDocumentStarter exchanges for its lifetime. The two folder routines at the end stand
 * apart from this.
 */
#include "start/forms/documents.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include "files/environment.h"
#include "shared/forms/qt_text.h"
#include "shared/string_routines.h"
#include "shared/user_messages.h"

namespace kv {
namespace {

// Returned by reference so that ScopedDocumentStarter can exchange it. True from the default
// starter means that the opener process was started, not that the document appeared.
DocumentStarter& Starter() {
  static DocumentStarter starter = [](const QString& program, const QStringList& arguments) {
    return QProcess::startDetached(program, arguments);
  };
  return starter;
}

// The texts are pieces of the sentences in OpenDocument: programKind follows "registered as " and
// cannotWhat follows "cannot be ", so new wording must fit there.
struct DocumentKind {
  const char* extension;
  const char* programKind;  // "default browser for HTML files", ...
  const char* cannotWhat;   // "displayed" or "opened"
  const char* advice;
  const char* launchSentence;
  bool webAddressesAllowed;
};

const DocumentKind kHtml{
    "HTML",
    "the default browser for HTML files",
    "displayed",
    "Please download and install a web browser, make it the default browser of your desktop, and try again.",
    "This was due to an error in launching the default browser.",
    true};

// The advice also ends the message of ShowWrittenPDF, so it has to read well in both places.
const DocumentKind kPdf{
    "PDF",
    "the default viewer for PDF files",
    "displayed",
    "A PDF viewer displays these files, and one is available from the software packages of your Linux "
    "distribution.",
    "This was due to an error in launching the default viewer for PDF files.",
    false};

const DocumentKind kText{"TXT",
                         "the default editor for text files",
                         "opened",
                         "A text editor such as gedit, Kate or Mousepad is often the application used to "
                         "display these files, and one "
                         "is supplied as part of most Linux desktops.  LibreOffice Writer is another editor "
                         "that is suitable for this "
                         "text file.  You should set one of these editors or a word processor of your choice "
                         "as the default application "
                         "for files with extension .Txt.",
                         "This was due to an error in launching the default viewer for text files.",
                         false};

// The opener gets an absolute file name or a web address, never a text that
// it could take for one of its options.
QString LaunchTarget(const QString& documentName, bool webAddressesAllowed) {
  if (webAddressesAllowed) {
    const QUrl url(documentName.trimmed(), QUrl::TolerantMode);
    const QString scheme = url.scheme().toLower();
    // The host is required as well as the scheme: "http:page" has none and is treated as a file
    // name, as is an address typed without its scheme.
    if (url.isValid() && !url.host().isEmpty() &&
        (scheme == QLatin1String("http") || scheme == QLatin1String("https")))
      return url.toString(QUrl::FullyEncoded);
  }
  // With /tmp as the current folder, "-x.pdf" becomes "/tmp/-x.pdf", whose leading slash keeps it
  // from looking like an option. Whether the file exists is not checked here.
  return QFileInfo(documentName).absoluteFilePath();
}

// The two failures are kept apart because the user can cure NoProgram by installing or choosing a
// program, which is what the advice is about.
enum class LaunchResult { Started, NoProgram, NotStarted };

LaunchResult LaunchDocument(const DocumentKind& kind, const QString& documentName) {
  // Goes by the extension of the kind, not by that of the document's own name.
  if (AssociatedProgramForExtension(kind.extension).empty()) return LaunchResult::NoProgram;
  const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
  // The && keeps the starter from being called with an empty program name when xdg-open is not
  // found; that case counts as NotStarted.
  const bool started = !opener.isEmpty() &&
                       Starter()(opener, QStringList{LaunchTarget(documentName, kind.webAddressesAllowed)});
  return started ? LaunchResult::Started : LaunchResult::NotStarted;
}

void OpenDocument(const DocumentKind& kind, const QString& documentName) {
  const std::string name = QStringToAnsi(documentName);
  switch (LaunchDocument(kind, documentName)) {
    case LaunchResult::Started:
      break;
    case LaunchResult::NoProgram:
      ShowErrorMessage(std::string("Sorry...this PC has no program registered as ") + kind.programKind +
                       ".  Thus, " + name + " cannot be " + kind.cannotWhat + "." + DoubleLineBreak +
                       kind.advice);
      break;
    case LaunchResult::NotStarted:
      ShowErrorMessage("The document " + name + " could not be displayed." + DoubleLineBreak +
                       kind.launchSentence);
      break;
  }
}

}  // namespace

void OpenHTMLInDefaultBrowser(const QString& documentName, QWidget*, bool) {
  OpenDocument(kHtml, documentName);
}
void OpenPDFInDefaultViewer(const QString& documentName, QWidget*, bool) { OpenDocument(kPdf, documentName); }
void OpenTextFileInDefaultEditor(const QString& documentName, QWidget*, bool) {
  OpenDocument(kText, documentName);
}

// The file is already written when this is called, so a failed launch is reported as information
// that gives its full path, not as an error.
void ShowWrittenPDF(const QString& pdfFile) {
  const LaunchResult launched = LaunchDocument(kPdf, pdfFile);
  if (launched == LaunchResult::Started) return;
  const std::string why =
      launched == LaunchResult::NoProgram
          ? std::string(
                "This desktop has no program registered as the default viewer for PDF files, so it is not "
                "displayed now.  ") +
                kPdf.advice
          : std::string("It is not displayed now: the default viewer for PDF files could not be started.");
  ShowInformationMessage("The PDF file has been saved as " +
                         QStringToAnsi(QFileInfo(pdfFile).absoluteFilePath()) + "." + DoubleLineBreak + why);
}

QString UserDocumentsFolder() {
  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  // Qt can name a documents folder that does not exist, hence the test before it is used; the home
  // folder is the fallback.
  if (!documents.isEmpty() && QFileInfo(documents).isDir()) return documents;
  return QDir::homePath();
}

bool BrowseForFolder(const QString& title, QString& folder, QWidget* owner) {
  // The incoming folder is where the dialog starts; it is overwritten only after a choice, so
  // cancelling leaves the caller's value intact.
  QString chosen = QFileDialog::getExistingDirectory(
      owner, title, folder, QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
  if (chosen.isEmpty()) return false;
  // "/data/jobs/" becomes "/data/jobs", while the length test keeps the root "/" from turning into
  // an empty text.
  if (chosen.size() > 1 && chosen.endsWith(QLatin1Char('/'))) chosen.chop(1);
  folder = chosen;
  return true;
}

// The current starter is moved out before the new one is put in. Nested scopes must end in reverse
// order, as local objects do, so that each gives back the starter it found.
ScopedDocumentStarter::ScopedDocumentStarter(DocumentStarter starter) : previous_(std::move(Starter())) {
  Starter() = std::move(starter);
}

ScopedDocumentStarter::~ScopedDocumentStarter() { Starter() = std::move(previous_); }

}  // namespace kv
