#pragma once
// "Kelvatro Installation": the user picks a full installation or a network
// client (shortcuts to a current system that exists already, on a network
// file system or in one of this computer's own places), the
// place, whether permissions may be set and which shortcuts to make, and
// presses "Install System"; install_command.h decides the rest. The places
// are probed once the window shows, one by one in a child process that is
// given up after its time limit, so a dead network mount cannot hang the
// dialog; the status line names the place being probed, and Cancel closes
// the window at once. An smbnetfs mount is never probed at its root, which
// would look the name up as a computer on the network: the share folders
// below it are listed (in a child too) and offered in its place.
//
// The installation of the files runs on the GUI thread, which keeps the
// window alive through the gauges; the window cannot be closed meanwhile.
#include <QDialog>
#include <functional>
#include <optional>
#include <string>

#include "setup/install_command.h"
#include "setup/install_places.h"
#include "setup/system_files_installation.h"
#include "setup/system_version_probe.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QGroupBox;

namespace kv {

class TSiteInformationFields;

class TfrmInstallOru final : public QDialog, private TInstallationGauges {
  Q_OBJECT

 public:
  struct Environment {
    std::string SourceFolder;
    std::string SecondFolder;
    // The program that probes a place (the setup program itself).
    std::string ProbeProgram;
    std::function<std::vector<TInstallPlace>(bool local, bool remote)> ListPlaces;
    // Someone runs the system at the target.
    std::function<bool(const std::string& target)> SystemInUse;
    // Setup's hold of a system it installs over (TInstallSteps::HoldSystem).
    std::function<std::unique_ptr<SystemInstallationHold>(const std::string& target)> HoldSystem;
    std::function<std::vector<TEntryNotMade>(const std::string& target, const std::string& shortcutName,
                                             bool startMenu, bool desktop)>
        CreateShortcuts;
    // Where a whole-system backup goes.
    std::function<std::string()> BackupFolder;
    // How long one probe of a place may take.
    int ProbeTimeoutMs = kDriveProbeTimeoutMs;
  };

  explicit TfrmInstallOru(Environment environment, QWidget* parent = nullptr);

  void rbFullInstallClick();
  void rbNetworkClientInstallClick();
  void bInstallClick();
  void reject() override;

  QComboBox* Drives() const { return cbDrive_; }
  QRadioButton* FullInstall() const { return rbFullInstall_; }
  QRadioButton* NetworkClientInstall() const { return rbNetworkClientInstall_; }
  QLineEdit* ShortcutName() const { return eShortcutName_; }
  QCheckBox* SetFilePermissions() const { return cbSetFilePermissions_; }
  QPushButton* InstallButton() const { return bInstall_; }
  QPushButton* CancelOrOkButton() const { return bCancelOrOk_; }
  QLabel* StatusLine() const { return lblStatus_; }
  // Why places were not offered (smbnetfs mounts that list no share);
  // hidden when every place is.
  QPlainTextEdit* PlacesNotOffered() const { return PlacesNotOffered_; }
  TSiteInformationFields* SiteInformation() const { return SiteInformation_; }
  QGroupBox* SiteInformationBox() const { return SiteInformationBox_; }
  TInstallationTypes InstallationType() const { return InstallationType_; }
  int HighestVersionFound() const { return HighestVersionFound_; }
  // The places were probed at least once, and no probe runs now.
  bool PlacesProbed() const { return PlacesProbedOnce_ && !ProbingPlaces_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  // The gauges the installation drives.
  void Status(const std::string& text) override;
  void ActivateTaskGauge(const std::string& caption) override;
  void ActivateOverallGauge(const std::string& caption) override;
  void UpdateTaskGauge(int percent) override;
  void UpdateOverallGauge(int percent) override;
  int OverallGauge() const override;
  void DeactivateTaskGauge() override;
  void DeactivateOverallGauge() override;

  void AddPlace(const TInstallPlace& place);
  std::optional<TInstallPlace> ChosenPlace() const;
  TOverwriteAnswer AskOverwrite(const std::string& path);
  std::optional<TSystemProbe> Probe(const std::string& place);
  // Lists the places into places_, an smbnetfs mount's share folders in its
  // place, and probes each, with the controls that would start another
  // probe or the installation disabled meanwhile. One probe per place; the
  // notes below the places then say why a mount was left out.
  std::vector<std::optional<TSystemProbe>> ProbePlaces();
  // A Cancel during the probes closes the dialog once they stop.
  bool CloseIfProbesWereCancelled();
  TInstallSteps Steps();

  Environment environment_;
  bool ProbeScheduled_ = false;
  bool PlacesProbedOnce_ = false;
  bool ProbingPlaces_ = false;
  bool ProbesCancelled_ = false;
  bool InstallationInProgress_ = false;
  int HighestVersionFound_ = 0;
  TInstallationTypes InstallationType_ = TInstallationTypes::Full;
  std::vector<TInstallPlace> places_;

  QRadioButton* rbFullInstall_;
  QRadioButton* rbNetworkClientInstall_;
  QComboBox* cbDrive_;
  QPlainTextEdit* PlacesNotOffered_;
  QCheckBox* cbSetFilePermissions_;
  QCheckBox* cbStartMenuShortcut_;
  QCheckBox* cbDesktopShortcut_;
  QLineEdit* eShortcutName_;
  QGroupBox* SiteInformationBox_;
  TSiteInformationFields* SiteInformation_;
  QLabel* lblStatus_;
  QLabel* TaskGaugeLabel_;
  QProgressBar* TaskGauge_;
  QLabel* OverallGaugeLabel_;
  QProgressBar* OverallGauge_;
  QPushButton* bInstall_;
  QPushButton* bCancelOrOk_;
};

}  // namespace kv
