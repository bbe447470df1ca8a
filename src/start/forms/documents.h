#pragma once
// Hands the system's documents (the user's guide, a PDF just written, an
// import summary, a web page) to the desktop's registered program, and the
// folder chooser. Each opener explains in a dialog when the desktop has no
// program for the kind of document or it cannot be started; none waits.
#include <QString>

class QWidget;

namespace kv {

// A document is a file name or, for the browser, an http or https address.
// The form and hide flag are taken for the callers' sake: without waiting
// for the started program there is nothing to hide the form for.
void OpenHTMLInDefaultBrowser(const QString& documentName, QWidget* form, bool hideForm);
void OpenPDFInDefaultViewer(const QString& documentName, QWidget* form, bool hideForm);
void OpenTextFileInDefaultEditor(const QString& documentName, QWidget* form, bool hideForm);

// Shows a PDF the program has just written. The file is good whatever the
// desktop can do with it: when it has no viewer, or the viewer does not
// start, an information message says where the file was saved.
void ShowWrittenPDF(const QString& pdfFile);

// The user's documents folder (XDG), or the home folder when there is none.
QString UserDocumentsFolder();

// The folder chooser, opened at the folder when one is given. True when the
// user chose a folder, which is then in folder without a trailing "/"; on
// cancel folder is unchanged.
bool BrowseForFolder(const QString& title, QString& folder, QWidget* owner);

}  // namespace kv

#include <QStringList>
#include <functional>

namespace kv {

// Test seam: how a document is handed to the desktop's opener (by default a
// detached process started with an argument list, never through a shell).
// Returns false when the program could not be started.
using DocumentStarter = std::function<bool(const QString& program, const QStringList& arguments)>;
class ScopedDocumentStarter {
 public:
  explicit ScopedDocumentStarter(DocumentStarter starter);
  ~ScopedDocumentStarter();
  ScopedDocumentStarter(const ScopedDocumentStarter&) = delete;
  ScopedDocumentStarter& operator=(const ScopedDocumentStarter&) = delete;

 private:
  DocumentStarter previous_;
};

}  // namespace kv
