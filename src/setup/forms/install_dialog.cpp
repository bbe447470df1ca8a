/*
 * Builds the installation window, fills its list of places from the results of child-process
 * probes, and turns the user's choices into one request for RunInstallCommand. A click on either
 * radio button runs ProbePlaces, which rebuilds places_ and returns the results under the same
 * indexes; the click handler then fills the combo box and settles InstallationType_. bInstallClick
 * finds the chosen place by its path and passes the callbacks from Steps, through which the
 * installation asks its questions and moves the gauges. Events are handled during both probing and
 * installing, so ProbingPlaces_, ProbesCancelled_ and InstallationInProgress_ decide what a click,
 * Cancel or a close may do meanwhile.
 */
#include "setup/forms/install_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <ctime>

#include "setup/forms/set_file_permissions_form.h"
#include "setup/forms/whole_system_backup_form.h"
#include "setup/whole_system_backup.h"
#include "shared/forms/background_work.h"
#include "shared/forms/busy_state.h"
#include "shared/forms/qt_text.h"
#include "shared/forms/text_room.h"
#include "shared/forms/wrapped_text_room.h"
#include "shared/user_messages.h"
#include "store/forms/site_information_fields.h"

namespace kv {

// Creates the controls, then the layouts, then the connections, and lists the places last because
// AddPlace needs the finished combo box. No probe starts here, so the window can be built without
// waiting for a mount.
TfrmInstallOru::TfrmInstallOru(Environment environment, QWidget* parent)
    : QDialog(parent), environment_(std::move(environment)) {
  setObjectName(QStringLiteral("frmInstallOru"));
  setWindowTitle(QStringLiteral("Kelvatro Installation"));

  auto* typeBox = new QGroupBox(QStringLiteral("Type of Installation"), this);
  // Both radio buttons have typeBox as their parent, and Qt makes radio buttons with the same
  // parent exclusive. Giving one of them another parent would let both be checked.
  rbFullInstall_ = new QRadioButton(
      QStringLiteral("Install all components to local hard drive or network drive."), typeBox);
  rbFullInstall_->setObjectName(QStringLiteral("rbFullInstall"));
  rbNetworkClientInstall_ = new QRadioButton(
      QStringLiteral("Just install components needed to access existing network system."), typeBox);
  rbNetworkClientInstall_->setObjectName(QStringLiteral("rbNetworkClientInstall"));
  auto* typeLayout = new QVBoxLayout(typeBox);
  typeLayout->addWidget(rbFullInstall_);
  typeLayout->addWidget(rbNetworkClientInstall_);

  cbDrive_ = new QComboBox(this);
  cbDrive_->setObjectName(QStringLiteral("cbDrive"));
  // The list is empty until the places are added, so this gives the combo box a usable width from
  // the start.
  cbDrive_->setMinimumContentsLength(24);
  // However many mounts are left out and however long their paths, the
  // notes take a few lines and scroll: the boxes below stay readable and
  // the window stays on a small screen.
  PlacesNotOffered_ = new QPlainTextEdit(this);
  PlacesNotOffered_->setObjectName(QStringLiteral("PlacesNotOffered"));
  PlacesNotOffered_->setReadOnly(true);
  // Four text lines plus the frame and the document margin at top and bottom. With a line spacing
  // of 17, a frame of 1 and a margin of 4 that is 68 + 2 + 8 = 78 pixels.
  PlacesNotOffered_->setFixedHeight(PlacesNotOffered_->fontMetrics().lineSpacing() * 4 +
                                    2 * PlacesNotOffered_->frameWidth() +
                                    2 * static_cast<int>(PlacesNotOffered_->document()->documentMargin()));
  PlacesNotOffered_->hide();
  cbSetFilePermissions_ =
      new QCheckBox(QStringLiteral("Allow setup program to set file permissions under Linux"), this);
  cbSetFilePermissions_->setObjectName(QStringLiteral("cbSetFilePermissions"));
  cbSetFilePermissions_->setToolTip(QStringLiteral(
      "This option is sometimes iportant for newer Linux versions.  Select it if the setup program reports "
      "insufficient file access rights."));

  auto* shortcutBox = new QGroupBox(QStringLiteral("Shortcut Info"), this);
  cbStartMenuShortcut_ =
      new QCheckBox(QStringLiteral("Create or Update Applications Menu Shortcut"), shortcutBox);
  cbStartMenuShortcut_->setObjectName(QStringLiteral("cbStartMenuShortcut"));
  cbStartMenuShortcut_->setChecked(true);
  cbDesktopShortcut_ = new QCheckBox(QStringLiteral("Create or Update Desktop Shortcut"), shortcutBox);
  cbDesktopShortcut_->setObjectName(QStringLiteral("cbDesktopShortcut"));
  cbDesktopShortcut_->setChecked(true);
  eShortcutName_ = new QLineEdit(QStringLiteral("Kelvatro"), shortcutBox);
  eShortcutName_->setObjectName(QStringLiteral("eShortcutName"));
  auto* shortcutLayout = new QGridLayout(shortcutBox);
  shortcutLayout->addWidget(cbStartMenuShortcut_, 0, 0, 1, 2);
  shortcutLayout->addWidget(cbDesktopShortcut_, 1, 0, 1, 2);
  shortcutLayout->addWidget(new QLabel(QStringLiteral("Shortcut Name"), shortcutBox), 2, 0);
  shortcutLayout->addWidget(eShortcutName_, 2, 1);

  // Asked here so that the first report already carries the shop's name.
  SiteInformationBox_ = new QGroupBox(QStringLiteral("Site Information"), this);
  SiteInformationBox_->setObjectName(QStringLiteral("gbSiteInformation"));
  auto* siteNote =
      new QLabel(QStringLiteral("The shop's name and address for report headings and shipping tickets.  "
                                "A system that has them already keeps its own; change them in "
                                "Kelvatro under File > Site Information."),
                 SiteInformationBox_);
  siteNote->setWordWrap(true);
  SiteInformation_ = new TSiteInformationFields(SiteInformationBox_);
  auto* siteLayout = new QVBoxLayout(SiteInformationBox_);
  siteLayout->addWidget(siteNote);
  siteLayout->addWidget(SiteInformation_);
  // A network client installs no system files, so it writes no site.
  connect(rbFullInstall_, &QRadioButton::toggled, SiteInformationBox_, &QWidget::setEnabled);

  lblStatus_ = new QLabel(this);
  lblStatus_->setObjectName(QStringLiteral("lblStatus"));
  lblStatus_->setWordWrap(true);  // the completion names the folder, however long
  TaskGaugeLabel_ = new QLabel(QStringLiteral("This Task:"), this);
  TaskGauge_ = new QProgressBar(this);
  TaskGauge_->setObjectName(QStringLiteral("TaskGauge"));
  OverallGaugeLabel_ = new QLabel(QStringLiteral("Overall:"), this);
  OverallGauge_ = new QProgressBar(this);
  OverallGauge_->setObjectName(QStringLiteral("OverallGauge"));
  // The gauges are fed percentages. QProgressBar ignores a value outside its range, so a percent
  // of 101 would leave the bar where it was.
  for (QProgressBar* gauge : {TaskGauge_, OverallGauge_}) gauge->setRange(0, 100);

  bInstall_ = new QPushButton(QStringLiteral("Install System"), this);
  bInstall_->setObjectName(QStringLiteral("bInstall"));
  // Enter presses this button unless another push button has the focus.
  bInstall_->setDefault(true);
  bCancelOrOk_ = new QPushButton(QStringLiteral("Cancel"), this);
  bCancelOrOk_->setObjectName(QStringLiteral("bCancelOrOk"));

  auto* driveRow = new QHBoxLayout;
  driveRow->addWidget(new QLabel(QStringLiteral("Install to Drive:"), this));
  driveRow->addWidget(cbDrive_, 1);
  auto* gauges = new QGridLayout;
  gauges->addWidget(TaskGaugeLabel_, 0, 0);
  gauges->addWidget(TaskGauge_, 0, 1);
  gauges->addWidget(OverallGaugeLabel_, 1, 0);
  gauges->addWidget(OverallGauge_, 1, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(bInstall_);
  buttons->addWidget(bCancelOrOk_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(typeBox);
  layout->addLayout(driveRow);
  layout->addWidget(PlacesNotOffered_);
  layout->addWidget(cbSetFilePermissions_);
  layout->addWidget(shortcutBox);
  layout->addWidget(SiteInformationBox_);
  layout->addWidget(lblStatus_);
  layout->addLayout(gauges);
  layout->addLayout(buttons);

  // The handlers hang on clicked, not toggled, because setChecked emits toggled but not clicked.
  // Checking a button from code therefore starts no probe; code that wants one calls the handler
  // itself.
  connect(rbFullInstall_, &QRadioButton::clicked, this, &TfrmInstallOru::rbFullInstallClick);
  connect(rbNetworkClientInstall_, &QRadioButton::clicked, this,
          &TfrmInstallOru::rbNetworkClientInstallClick);
  connect(bInstall_, &QPushButton::clicked, this, &TfrmInstallOru::bInstallClick);
  // The same button reads "Ok" after a complete installation but stays connected to reject, so
  // exec() returns Rejected in that case too.
  connect(bCancelOrOk_, &QPushButton::clicked, this, &TfrmInstallOru::reject);

  // The window's least height then holds the site's note whole: else a
  // window at that height squeezes the boxes below it.
  ReserveRoomForWrappedText(this);

  DeactivateOverallGauge();
  DeactivateTaskGauge();
  // The places show at once, from the mount table alone; they are probed
  // once the window shows (showEvent).
  rbFullInstall_->setChecked(true);
  if (environment_.ListPlaces) {
    for (const TInstallPlace& place : environment_.ListPlaces(true, true)) {
      // A mount whose shares must be listed first, or a place where no job opens, is left out of
      // this quick list. ProbePlaces later replaces the first with its share folders and writes a
      // note about the second.
      if (place.SharesBelow || place.NoJobOpens) continue;
      places_.push_back(place);
      AddPlace(place);
    }
  }
}

// Starts the first round of probes through a zero timer, so that this event returns and the window
// can appear before the first place is read.
void TfrmInstallOru::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Qt sends a show event again when a hidden or minimized window comes back. The flag is never
  // cleared, so those later events start no further round.
  if (ProbeScheduled_) return;
  ProbeScheduled_ = true;
  QTimer::singleShot(0, this, [this] {
    if (!ProbingPlaces_ && InstallationType_ == TInstallationTypes::Full) rbFullInstallClick();
  });
}

// Reads one place in a child process, with a worker thread waiting for it. The lambda takes copies
// of the program, target and limit, so the worker does not touch the dialog's members while the
// GUI thread goes on using them.
std::optional<TSystemProbe> TfrmInstallOru::Probe(const std::string& place) {
  const std::string program = environment_.ProbeProgram;
  const std::string target = InstallationTarget(place);
  const int limit = environment_.ProbeTimeoutMs;
  // The GUI goes on with its events while the child reads the place.
  // A probe that fails finds no system there.
  return RunOffGuiThread<std::optional<TSystemProbe>>(
             [program, target, limit] { return ProbeSystemFolder(program, target, limit); })
      .Value.value_or(std::nullopt);
}

// The result has exactly one entry for each element of places_, in the same order, and an empty
// entry means that no system was found or the place was not probed. Callers rely on probes[i]
// belonging to places_[i].
std::vector<std::optional<TSystemProbe>> TfrmInstallOru::ProbePlaces() {
  ProbingPlaces_ = true;
  // Cancel is not among these controls and stays usable during the probes.
  const QList<QWidget*> starters{rbFullInstall_, rbNetworkClientInstall_, cbDrive_, bInstall_};
  for (QWidget* starter : starters) starter->setEnabled(false);
  setCursor(Qt::BusyCursor);
  const std::vector<TInstallPlace> listed =
      environment_.ListPlaces ? environment_.ListPlaces(true, true) : std::vector<TInstallPlace>{};
  places_.clear();
  std::string leftOut;
  for (const TInstallPlace& place : listed) {
    // This note does not leave the place out: the code goes on, and the place may still be offered
    // below. Notes are separated by a blank line.
    if (place.FoldersNotListed != 0) leftOut += (leftOut.empty() ? "" : "\n\n") + FoldersNotListedText(place);
    if (place.NoJobOpens) {
      leftOut += (leftOut.empty() ? "" : "\n\n") + NoJobOpensText(place.Path);
      continue;
    }
    if (!place.SharesBelow) {
      places_.push_back(place);
      continue;
    }
    // Checked before each share listing, so a Cancel costs at most the child that is already
    // running. The break leaves places_ incomplete, which does no harm because both callers close
    // the dialog before using it.
    if (ProbesCancelled_) break;
    Status("Listing the shares of " + place.Path + "...");
    const std::string program = environment_.ProbeProgram;
    const std::string mount = place.Path;
    const int limit = environment_.ProbeTimeoutMs;
    const std::optional<TShareFolderListing> listing =
        RunOffGuiThread<std::optional<TShareFolderListing>>([program, mount, limit] {
          return ListShareFolders(program, mount, limit);
        }).Value.value_or(std::nullopt);
    // A failed listing and a listing without usable folders both give an empty vector here; the
    // note below tells them apart by whether listing holds a value.
    const std::vector<TInstallPlace> shares =
        listing ? SharePlacesBelow(place, listing->Folders) : std::vector<TInstallPlace>{};
    if (shares.empty())
      leftOut += (leftOut.empty() ? "" : "\n\n") + (listing ? NoShareFoldersText(place.Path, listing->Error)
                                                            : ShareListingFailedText(place.Path));
    // The shares go in at the mount's turn, so the order of ListPlaces is kept. For a local disk,
    // a mount with shares a and b, and a second disk, places_ becomes disk, a, b, disk.
    places_.insert(places_.end(), shares.begin(), shares.end());
  }
  std::vector<std::optional<TSystemProbe>> probes;
  for (std::size_t i = 0; i < places_.size() && !ProbesCancelled_; ++i) {
    Status("Looking for a Kelvatro system in " + places_[i].Path + " (place " + std::to_string(i + 1) +
           " of " + std::to_string(places_.size()) + ")...");
    probes.push_back(Probe(places_[i].Path));
  }
  // After a Cancel the loop may have stopped early. With five places and two probed, this adds
  // three empty entries, so indexing by place stays in range.
  probes.resize(places_.size());
  // Status handles pending events, so a Cancel can still arrive here. ProbingPlaces_ must still be
  // true at this point: then reject records the Cancel, and the caller's
  // CloseIfProbesWereCancelled acts on it.
  Status("");
  PlacesNotOffered_->setPlainText(AnsiToQString(leftOut));
  PlacesNotOffered_->setVisible(!leftOut.empty());
  unsetCursor();
  for (QWidget* starter : starters) starter->setEnabled(true);
  ProbingPlaces_ = false;
  PlacesProbedOnce_ = true;
  return probes;
}

// Must be called right after ProbePlaces and before the list is filled. True means that the dialog
// has been closed and the caller has to return at once.
bool TfrmInstallOru::CloseIfProbesWereCancelled() {
  if (!ProbesCancelled_) return false;
  QDialog::reject();
  return true;
}

// The list shows the caption; the item keeps the path.
void TfrmInstallOru::AddPlace(const TInstallPlace& place) {
  // The path stored with the item is what ChosenPlace looks up, so the caption can be worded
  // freely.
  cbDrive_->addItem(AnsiToQString(InstallPlaceCaption(place)), AnsiToQString(place.Path));
  if (cbDrive_->currentIndex() < 0) cbDrive_->setCurrentIndex(0);
  // Each place shows whole, its mark included.
  ReserveRoomForItems(cbDrive_);
}

// Finds the place by path, not by index, because a network client's list holds just the places
// with a current system. If only the third of three places has one, it stands at combo index 0 but
// at places_ index 2. An empty list gives no place.
std::optional<TInstallPlace> TfrmInstallOru::ChosenPlace() const {
  if (cbDrive_->currentIndex() < 0) return std::nullopt;
  const std::string path = QStringToAnsi(cbDrive_->currentData().toString());
  for (const TInstallPlace& place : places_)
    if (place.Path == path) return place;
  return std::nullopt;
}

// Probes all places again and offers every one of them, whether or not it holds a system.
// InstallationType_ is set before the probes, so it is already Full while they run.
void TfrmInstallOru::rbFullInstallClick() {
  if (ProbingPlaces_) return;
  InstallationType_ = TInstallationTypes::Full;
  cbDrive_->clear();
  HighestVersionFound_ = 0;
  const std::vector<std::optional<TSystemProbe>> probes = ProbePlaces();
  if (CloseIfProbesWereCancelled()) return;
  std::vector<int> versions;
  // Each place is added in turn, so the combo box, places_ and versions share one index, and the
  // proposed index can be used directly. A place without a system counts as version 0: found
  // versions of 0, 512 and 498 make HighestVersionFound_ 512.
  for (std::size_t i = 0; i < places_.size(); ++i) {
    AddPlace(places_[i]);
    versions.push_back(probes[i] ? probes[i]->Version.Version : 0);
    HighestVersionFound_ = std::max(HighestVersionFound_, versions.back());
  }
  // The place with the newest system is offered, never one marked.
  if (const std::optional<std::size_t> proposed = PlaceToPropose(places_, versions))
    cbDrive_->setCurrentIndex(static_cast<int>(*proposed));
}

// Offers just the places that hold a current system. InstallationType_ keeps its old value until
// one is found, and when none is, the dialog explains this and goes back to the full installation.
void TfrmInstallOru::rbNetworkClientInstallClick() {
  if (ProbingPlaces_) return;
  // This computer's own places too: the second user of the computer that
  // holds the system needs entries of their own, not a second installation.
  cbDrive_->clear();
  const std::vector<std::optional<TSystemProbe>> probes = ProbePlaces();
  if (CloseIfProbesWereCancelled()) return;
  // Counts places with a readable version but no valid system folder; they are not offered and
  // only add a sentence to the message below.
  int outdated = 0;
  std::vector<TInstallPlace> current;
  for (std::size_t i = 0; i < places_.size(); ++i) {
    const std::optional<TSystemProbe>& probe = probes[i];
    if (!probe) continue;
    if (probe->ValidSystemFolder) {
      current.push_back(places_[i]);
      AddPlace(places_[i]);
    } else if (probe->Version.Version > 0) {
      ++outdated;
    }
  }
  // current was filled in step with the combo box, so its indexes fit the list. The versions
  // passed are all 1, which leaves the marks and not the version to decide the proposal.
  if (!current.empty()) {
    // Of the places that hold it, one that is not marked is proposed.
    if (const std::optional<std::size_t> proposed =
            PlaceToPropose(current, std::vector<int>(current.size(), 1)))
      cbDrive_->setCurrentIndex(static_cast<int>(*proposed));
    InstallationType_ = TInstallationTypes::NetworkClient;
    return;
  }
  std::string text =
      "This option requires the current version of Kelvatro to be loaded on at least one network drive.  No "
      "such "
      "system was found.";
  if (outdated > 0)
    text += std::string("\r\n\r\n") + "One or more outdated Kelvatro systems were found, " +
            "but only current versions are acceptable for this function.";
  rbFullInstall_->setFocus();
  ShowErrorMessage(text);
  // Moves the check mark and, through toggled, enables the site box again. It emits no clicked, so
  // the handler is called next; that probes the places a second time, since the list here was left
  // empty.
  rbFullInstall_->setChecked(true);
  rbFullInstallClick();
}

// Asks about one existing file. The two "to all" answers are returned as their own values, so it
// is the installation that has to remember them for later files.
TOverwriteAnswer TfrmInstallOru::AskOverwrite(const std::string& path) {
  const MessageButton answer = Messages().Show(
      {MessageKind::Confirmation,
       "The file " + path + " already exists.  Do you want to replace it with the file of the installation?",
       {MessageButton::Yes, MessageButton::No, MessageButton::YesToAll, MessageButton::NoToAll},
       {},
       MessageButton::Yes});
  switch (answer) {
    case MessageButton::Yes:
      return TOverwriteAnswer::Replace;
    case MessageButton::YesToAll:
      return TOverwriteAnswer::ReplaceAll;
    case MessageButton::NoToAll:
      return TOverwriteAnswer::KeepAll;
    // Covers No and any answer not named above, so the existing file is replaced only on an
    // explicit Yes or Yes to All.
    default:
      return TOverwriteAnswer::Keep;
  }
}

// Bundles what the install command needs from the window and the environment. Several callbacks
// hold this, so the result must not outlive the dialog; bInstallClick uses it within a single
// call.
TInstallSteps TfrmInstallOru::Steps() {
  TInstallSteps steps;
  steps.Status = [this](const std::string& text) { Status(text); };
  // Runs the permissions form modally on top of this window and returns the items it could not
  // set, for the command to judge.
  steps.SetPermissions = [this](const std::string& target) {
    TfrmSetFilePermissions form(this);
    form.DestinationDriveAndPath = target;
    form.exec();
    return form.ItemsNotSet;
  };
  steps.SystemInUse = environment_.SystemInUse;
  steps.HoldSystem = environment_.HoldSystem;
  steps.BackupFolder = environment_.BackupFolder;
  // The time is read when the name is asked for, not when the steps are built, so the name carries
  // the moment of the backup.
  steps.BackupArchiveName = [](const std::string& versionText) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return WholeSystemBackupArchiveName(versionText, local);
  };
  steps.BackUpSystem = [this](const std::string& target, const std::string& folder, const std::string& name) {
    TfrmBackUpEntireSystemToArchive form(this);
    form.DirectoryToBackUp = target;
    form.ArchiveDriveAndPath = folder;
    form.ArchiveFileNameWithoutDriveAndPathInfo = name;
    form.exec();
    return form.SystemSuccessfullyBackedUp;
  };
  // The dialog itself serves as the gauges. The context lives just for this call, and
  // InstallSystemFiles runs to its end on the calling thread.
  steps.InstallFiles = [this](int version, const std::string& source, const std::string& target,
                              const OpenedFolder* made) {
    TInstallationContext context;
    context.Gauges = this;
    context.AskOverwrite = [this](const std::string& path) { return AskOverwrite(path); };
    context.System = made;
    InstallSystemFiles(context, version, source, target);
  };
  steps.CreateShortcuts = environment_.CreateShortcuts;
  return steps;
}

// Runs the whole installation inside the click. The gauges handle events meanwhile, so the flag is
// set before anything else: it stops a second start and makes reject and closeEvent refuse.
void TfrmInstallOru::bInstallClick() {
  if (InstallationInProgress_) return;
  InstallationInProgress_ = true;
  DisableFormAndMenusForBusyState(this, nullptr, Qt::BusyCursor);
  TInstallRequest request;
  request.InstallationType = InstallationType_;
  // Without a chosen place the request keeps its default Place, and the install command has to
  // deal with that.
  if (const std::optional<TInstallPlace> place = ChosenPlace()) {
    request.Place = place->Path;
  }
  request.SetFilePermissions = cbSetFilePermissions_->isChecked();
  request.StartMenuShortcut = cbStartMenuShortcut_->isChecked();
  request.DesktopShortcut = cbDesktopShortcut_->isChecked();
  request.ShortcutName = QStringToAnsi(eShortcutName_->text());
  request.SourceFolder = environment_.SourceFolder;
  request.SecondFolder = environment_.SecondFolder;
  request.SiteInformation = SiteInformation_->Information();
  TInstallOutcome outcome;
  // An exception must not pass through Qt's event loop. Catching it here also makes sure that the
  // code below enables the form again and clears the in-progress flag; outcome then keeps its
  // default values.
  try {
    outcome = RunInstallCommand(request, Steps());
  } catch (const std::exception& e) {
    ShowErrorMessage(e.what());
  }
  EnableFormAfterBusyState(this, Qt::ArrowCursor, bCancelOrOk_);
  // The busy state's end enables every control: a network client's choice
  // still writes no site.
  SiteInformationBox_->setEnabled(rbFullInstall_->isChecked());
  InstallationInProgress_ = false;
  DeactivateTaskGauge();
  // After a complete run the button that closed the window as Cancel reads "Ok", and Install is
  // disabled so that the same run is not started twice. Otherwise the status line is cleared and
  // the user can try again.
  if (outcome.Complete) {
    bCancelOrOk_->setText(QStringLiteral("Ok"));
    const std::string target = InstallationTarget(request.Place);
    lblStatus_->setText(AnsiToQString(InstallationEndText(request.InstallationType, target, outcome)));
    bInstall_->setEnabled(false);
  } else {
    lblStatus_->clear();
  }
}

// Cancel, Escape and the closing of the window all arrive here. During an installation nothing
// happens, during probes the closing is put off, and otherwise the dialog ends at once.
void TfrmInstallOru::reject() {
  if (InstallationInProgress_) return;
  if (ProbingPlaces_) {
    // The window goes at once; the probe under way ends within its limit,
    // and then the dialog closes (CloseIfProbesWereCancelled).
    ProbesCancelled_ = true;
    // Only hides the window: ProbePlaces is still on the call stack and goes on using the controls
    // when the running child returns.
    hide();
    return;
  }
  QDialog::reject();
}

// The event has to be ignored explicitly, or Qt would close the window during an installation. In
// the other states QDialog::closeEvent calls reject, so closing during the probes works like
// Cancel.
void TfrmInstallOru::closeEvent(QCloseEvent* event) {
  if (InstallationInProgress_) {
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

// Handling events here paints the text before the next long step and lets a waiting click through.
// Callers must therefore expect reject to run inside this call.
void TfrmInstallOru::Status(const std::string& text) {
  lblStatus_->setText(AnsiToQString(text));
  QApplication::processEvents();
}

// The value goes back to 0 before the bar is shown, so the end of the previous task is not seen
// for a moment.
void TfrmInstallOru::ActivateTaskGauge(const std::string& caption) {
  TaskGauge_->setValue(0);
  TaskGauge_->show();
  TaskGaugeLabel_->setText(AnsiToQString(caption));
  TaskGaugeLabel_->show();
  QApplication::processEvents();
}

void TfrmInstallOru::ActivateOverallGauge(const std::string& caption) {
  OverallGauge_->setValue(0);
  OverallGauge_->show();
  OverallGaugeLabel_->setText(AnsiToQString(caption));
  OverallGaugeLabel_->show();
  QApplication::processEvents();
}

void TfrmInstallOru::UpdateTaskGauge(int percent) {
  TaskGauge_->setValue(percent);
  // Events are handled at even percents only, which keeps the window alive at less cost. A task
  // reporting 0 to 100 once each handles them 51 times instead of 101.
  if (percent % 2 == 0) QApplication::processEvents();
}

void TfrmInstallOru::UpdateOverallGauge(int percent) {
  OverallGauge_->setValue(percent);
  QApplication::processEvents();
}

// QProgressBar reports a value below its minimum, here -1, while it is reset; callers get 0
// instead and can add to it.
int TfrmInstallOru::OverallGauge() const { return OverallGauge_->value() < 0 ? 0 : OverallGauge_->value(); }

// Hides the bar with its label and empties both, so nothing of the finished task remains for the
// next activation.
void TfrmInstallOru::DeactivateTaskGauge() {
  TaskGauge_->setValue(0);
  TaskGauge_->hide();
  TaskGaugeLabel_->clear();
  TaskGaugeLabel_->hide();
  QApplication::processEvents();
}

void TfrmInstallOru::DeactivateOverallGauge() {
  OverallGauge_->setValue(0);
  OverallGauge_->hide();
  OverallGaugeLabel_->clear();
  OverallGaugeLabel_->hide();
  QApplication::processEvents();
}

}  // namespace kv
