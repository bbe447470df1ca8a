/*
 * Builds the setup program's main window and carries out its two tasks. Buttons and menu entries
 * lead to the same handlers: one runs the install dialog with the controls disabled around it, the
 * others meet in ViewInstructions, which extracts the guide into the user's temporary folder and
 * opens it from there. Both tasks draw on installEnvironment_, which is handed over at
 * construction. DisableUserInterface and EnableUserInterface have to be called in pairs, because
 * the first pushes an override cursor that the second pops.
 */
#include "setup/forms/setup_main_window.h"

#include <QApplication>
#include <QFile>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "files/environment.h"
#include "setup/installation_source.h"
#include "setup/setup_file_routines.h"
#include "setup/user_guide_pictures.h"
#include "shared/forms/qt_text.h"
#include "shared/user_messages.h"
#include "start/app_state.h"
#include "start/forms/display_styles.h"
#include "start/forms/documents.h"

namespace kv {
namespace {

QLabel* WrappedLabel(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setWordWrap(true);
  return label;
}

}  // namespace

// The environment is moved into the member, so the body must not read the parameter any more.
TfrmShell::TfrmShell(TfrmInstallOru::Environment installEnvironment, QWidget* parent)
    : QMainWindow(parent), installEnvironment_(std::move(installEnvironment)) {
  setObjectName(QStringLiteral("frmShell"));
  setWindowTitle(QStringLiteral("Setup for Kelvatro and Related Components"));
  // Each widget is given a parent, so Qt deletes the whole tree with the window and the member
  // pointers need no delete.
  auto* central = new QWidget(this);
  central->setMinimumWidth(630);

  auto* setupBox = new QGroupBox(QStringLiteral("Kelvatro"), central);
  setupBox->setObjectName(QStringLiteral("grpbxKelvatroSetup"));
  btnInstallOru_ = new QPushButton(QStringLiteral("Install Kelvatro"), setupBox);
  btnInstallOru_->setObjectName(QStringLiteral("btnInstallOru"));
  auto* setupLayout = new QVBoxLayout(setupBox);
  setupLayout->addWidget(WrappedLabel(
      QStringLiteral("The main application is Kelvatro.  Click the button below to install it."), setupBox));
  // The alignment keeps the button at its natural width; without it the layout would stretch the
  // button across the box.
  setupLayout->addWidget(btnInstallOru_, 0, Qt::AlignLeft);

  auto* documentationBox = new QGroupBox(QStringLiteral("Program Documentation"), central);
  documentationBox->setObjectName(QStringLiteral("grpbxProgramDocumentation"));
  btnViewPDF_ = new QPushButton(QStringLiteral("View User's Guide (PDF)"), documentationBox);
  btnViewPDF_->setObjectName(QStringLiteral("btnViewPDF"));
  btnViewHTML_ = new QPushButton(QStringLiteral("View User's Guide (HTML)"), documentationBox);
  btnViewHTML_->setObjectName(QStringLiteral("btnViewHTML"));
  auto* documentationLayout = new QVBoxLayout(documentationBox);
  documentationLayout->addWidget(WrappedLabel(
      QStringLiteral("Kelvatro has documentation available in its Help menu.  Two formats are provided: HTML "
                     "(HyperText Markup Language) and PDF (Portable Document Format)."),
      documentationBox));
  documentationLayout->addWidget(WrappedLabel(
      QStringLiteral(
          "Your default Web browser (Chrome, Edge, Firefox, etc.) is used to view the HTML version."),
      documentationBox));
  // Made without a parent, as addLayout below hands it to the box's layout, which then owns it.
  auto* documentationButtons = new QHBoxLayout;
  documentationButtons->addWidget(btnViewPDF_);
  documentationButtons->addWidget(btnViewHTML_);
  documentationButtons->addStretch(1);
  documentationLayout->addLayout(documentationButtons);

  auto* layout = new QVBoxLayout(central);
  layout->addWidget(setupBox);
  layout->addWidget(documentationBox);
  layout->addStretch(1);
  setCentralWidget(central);

  fileMenu_ = menuBar()->addMenu(QStringLiteral("&File"));
  fileMenu_->addAction(QStringLiteral("Install Kelvatro"), this, &TfrmShell::btnInstallOruClick);
  fileMenu_->addSeparator();
  fileMenu_->addAction(QStringLiteral("E&xit"), this, &TfrmShell::close);
  helpMenu_ = menuBar()->addMenu(QStringLiteral("&Help"));
  helpMenu_->addAction(QStringLiteral("View User's Guide in HTML Format"), this,
                       &TfrmShell::btnViewHTMLClick);
  helpMenu_->addAction(QStringLiteral("View User's Guide in PDF Format"), this, &TfrmShell::btnViewPDFClick);

  connect(btnInstallOru_, &QPushButton::clicked, this, &TfrmShell::btnInstallOruClick);
  connect(btnViewPDF_, &QPushButton::clicked, this, &TfrmShell::btnViewPDFClick);
  connect(btnViewHTML_, &QPushButton::clicked, this, &TfrmShell::btnViewHTMLClick);

  // The style the user chose in the installed main program, if any.
  ApplyUsersStyleOfSystem(ReadProgramLocationFromRegistry(kProgramLocationMaker, kProgramLocationTitle));
}

void TfrmShell::DisableUserInterface() {
  QApplication::setOverrideCursor(Qt::BusyCursor);
  // The menus belong in this list because their entries reach the same handlers as the buttons. A
  // control added to the window has to be added both here and in EnableUserInterface.
  for (QWidget* widget :
       std::initializer_list<QWidget*>{fileMenu_, helpMenu_, btnInstallOru_, btnViewPDF_, btnViewHTML_})
    widget->setEnabled(false);
  // Lets the disabled look appear before the caller goes on. It comes after the loop, so a click
  // still waiting in the queue meets a disabled button.
  QApplication::processEvents();
}

// Enables the controls without looking at their earlier state, which holds as long as
// DisableUserInterface is the one place that disables them.
void TfrmShell::EnableUserInterface() {
  for (QWidget* widget :
       std::initializer_list<QWidget*>{fileMenu_, helpMenu_, btnInstallOru_, btnViewPDF_, btnViewHTML_})
    widget->setEnabled(true);
  QApplication::restoreOverrideCursor();
  QApplication::processEvents();
}

void TfrmShell::btnInstallOruClick() {
  DisableUserInterface();
  {
    // The braces destroy the dialog before the controls come back. The result of exec is not used,
    // since a finished and a cancelled installation both return to this window.
    TfrmInstallOru dialog(installEnvironment_, this);
    dialog.exec();
  }
  EnableUserInterface();
}

// Picks UserGuide.Htm for true and UserGuide.Pdf for false. A failed extraction ends the call
// after its message, so the viewer is not started.
void TfrmShell::ViewInstructions(bool useHtml) {
  const std::string fileName = useHtml ? "UserGuide.Htm" : "UserGuide.Pdf";
  const std::string destination = GetUserTempFolder();
  // ExtractOneFile returns a text when it fails, so an empty optional is the success case and
  // becomes true here.
  auto extracted = [&](const std::string& name) {
    const std::optional<std::string> failure =
        ExtractOneFile(installEnvironment_.SourceFolder, "Document.Morvane", name, destination);
    if (failure) ShowErrorMessage(*failure);
    return !failure;
  };
  if (!extracted(fileName)) return;
  const QString document = AnsiToQString(destination + "/" + fileName);
  // The HTML shows its pictures from beside it.
  if (useHtml) {
    // When the page cannot be opened for reading, its pictures are skipped and the page is still
    // handed to the browser.
    QFile html(document);
    if (html.open(QIODevice::ReadOnly)) {
      // The names come from the page itself, so no list of pictures has to be kept here. With
      // three names, a failure on the second leaves the first picture in the folder, shows one
      // error and opens nothing.
      for (const std::string& picture : UserGuidePictureNames(html.readAll().toStdString()))
        if (!extracted(picture)) return;
    }
  }
  if (useHtml)
    OpenHTMLInDefaultBrowser(document, this, false);
  else
    OpenPDFInDefaultViewer(document, this, false);
}

}  // namespace kv
