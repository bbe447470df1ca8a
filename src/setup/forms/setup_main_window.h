#pragma once
// "Setup for Kelvatro and Related Components": the setup program's window.
// It installs the system (the install dialog) and shows the user's guide
// from the media, as HTML in the browser or as PDF in the desktop's viewer,
// without installing anything.
#include <QMainWindow>

#include "setup/forms/install_dialog.h"

class QPushButton;

namespace kv {

class TfrmShell final : public QMainWindow {
  Q_OBJECT

 public:
  // The install dialog's environment, its source folders included.
  explicit TfrmShell(TfrmInstallOru::Environment installEnvironment, QWidget* parent = nullptr);

  void btnInstallOruClick();
  void btnViewHTMLClick() { ViewInstructions(true); }
  void btnViewPDFClick() { ViewInstructions(false); }

  QPushButton* InstallButton() const { return btnInstallOru_; }

 private:
  void ViewInstructions(bool useHtml);
  void DisableUserInterface();
  void EnableUserInterface();

  TfrmInstallOru::Environment installEnvironment_;
  QPushButton* btnInstallOru_;
  QPushButton* btnViewPDF_;
  QPushButton* btnViewHTML_;
  QMenu* fileMenu_;
  QMenu* helpMenu_;
};

}  // namespace kv
