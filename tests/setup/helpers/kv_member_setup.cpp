// Runs setup's install command or permissions step headless, as a member of
// a shop's group runs it, for the tests that act as two real users:
//   kv_member_setup install MEDIA PLACE      a full installation to PLACE/Morvane
//   kv_member_setup install MEDIA PLACE wait STATUS DIR
//                                            the same, held once it shows the
//                                            step's status line STATUS: it
//                                            makes DIR/ready and waits up to a
//                                            minute for DIR/go, so that a test
//                                            acts as another user mid-run
//   kv_member_setup install MEDIA PLACE made DIR
//                                            the same into a place with no system,
//                                            held as above right after setup's
//                                            mkdir of the system folder's name,
//                                            before its next open or look there
//   kv_member_setup client PLACE             shortcuts only, file permissions ticked
//   kv_member_setup permissions FOLDER       the permissions step alone
// Every message goes to standard output, a line "--" after each; the backup
// question is answered No, the FUSE question Yes, any other with its
// default. Last comes "complete: " and the status line, or "not complete".
// Exit 0 when the command ran (whatever it decided), 1 when it raised.
#include <QGuiApplication>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <utility>

#include "files/environment.h"
#include "hold/system_in_use.h"
#include "platform/posix_io.h"
#include "setup/install_command.h"
#include "setup/system_files_installation.h"
#include "setup/system_folder_permissions.h"
#include "setup/undrawn_gauges.h"
#include "shared/ansi_codec.h"
#include "shared/user_messages.h"
#include "start/shared_startup.h"
#include "support/hand_over_point.h"

namespace {

class PrintedMessages final : public kv::UserMessages {
 public:
  kv::MessageButton Show(const kv::MessageRequest& request) override {
    std::cout << kv::AnsiToUtf8(request.text) << "\n--\n";
    if (request.text.find("backed up before") != std::string::npos) return kv::MessageButton::No;
    if (request.text.find("Go on with the installation anyway?") != std::string::npos)
      return kv::MessageButton::Yes;
    return request.defaultButton;
  }
  void Beep() override {}
};

// Holds the run at one step, the step's status shown, until the test lets
// it go on.
class GaugesHeldAtStep final : public kv::UndrawnGauges {
 public:
  GaugesHeldAtStep(std::string status, std::string handOver)
      : status_(std::move(status)), handOver_(std::move(handOver)) {}
  void Status(const std::string& text) override {
    if (status_.empty() || text != status_) return;
    std::ofstream(handOver_ + "/ready").put('\n');
    // Real time: the other user acts in a process of its own.
    for (int wait = 0; wait < 6000 && !std::filesystem::exists(handOver_ + "/go"); ++wait)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }

 private:
  std::string status_;
  std::string handOver_;
};

int RunCommand(kv::TInstallationTypes type, const std::string& media, const std::string& place,
               const std::string& heldAtStatus = "", const std::string& handOver = "") {
  kv::TInstallRequest request;
  request.InstallationType = type;
  request.Place = place;
  request.SourceFolder = media;
  request.SetFilePermissions = type == kv::TInstallationTypes::NetworkClient;
  request.StartMenuShortcut = request.DesktopShortcut = false;
  kv::TInstallSteps steps;
  steps.SystemInUse = [](const std::string& target) { return !kv::SystemIsNotInUse(target); };
  steps.HoldSystem = kv::HoldSystemForInstallation;
  steps.SetPermissions = [](const std::string& target) {
    const std::vector<kv::TItemNotSet> notSet = kv::SetSystemFolderPermissions(target);
    if (!notSet.empty()) kv::ShowErrorMessage(kv::PermissionsNotSetText(target, notSet));
    return notSet;
  };
  GaugesHeldAtStep gauges(heldAtStatus, handOver);
  // The command's own steps ("Now installing; please wait...") hold there too.
  steps.Status = [&gauges](const std::string& text) { gauges.Status(text); };
  steps.InstallFiles = [&gauges](int version, const std::string& source, const std::string& target,
                                 const kv::OpenedFolder* made) {
    kv::TInstallationContext context;
    context.Gauges = &gauges;
    context.AskOverwrite = [](const std::string&) { return kv::TOverwriteAnswer::ReplaceAll; };
    context.System = made;
    kv::InstallSystemFiles(context, version, source, target);
  };
  const kv::TInstallOutcome outcome = kv::RunInstallCommand(request, steps);
  if (outcome.Complete)
    std::cout << "complete: " << kv::InstallationEndText(type, kv::InstallationTarget(place), outcome)
              << "\n";
  else
    std::cout << "not complete\n";
  return 0;
}

}  // namespace

// Holds the run at its first open or look at the system folder's name after
// setup made the folder there, until the test lets it go on.
void HoldRightAfterTheSystemFolderIsMade(kv::posix::FaultInjector& injector, const std::string& handOver) {
  const std::string name = kv::kSystemFolderName;
  injector.Before(
      kv::posix::Call::MakeDirectory,
      [&injector, handOver, name] {
        auto held = std::make_shared<bool>(false);
        const auto hold = [held, handOver] {
          if (*held) return;
          *held = true;
          kv::test::StandAtHandOver(handOver);
        };
        injector.Before(kv::posix::Call::Open, hold, 0, name);
        injector.Before(kv::posix::Call::Status, hold, 0, name);
      },
      0, name);
}

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  kv::InitializeSharedUtilities();
  kv::InitializeOperatingSystemValues();
  PrintedMessages messages;
  kv::SetUserMessages(&messages);
  int code = 2;
  try {
    if (argc == 4 && std::strcmp(argv[1], "install") == 0)
      code = RunCommand(kv::TInstallationTypes::Full, argv[2], argv[3]);
    else if (argc == 7 && std::strcmp(argv[1], "install") == 0 && std::strcmp(argv[4], "wait") == 0)
      code = RunCommand(kv::TInstallationTypes::Full, argv[2], argv[3], argv[5], argv[6]);
    else if (argc == 6 && std::strcmp(argv[1], "install") == 0 && std::strcmp(argv[4], "made") == 0) {
      kv::posix::FaultInjector injector;
      HoldRightAfterTheSystemFolderIsMade(injector, argv[5]);
      code = RunCommand(kv::TInstallationTypes::Full, argv[2], argv[3]);
    } else if (argc == 4 && std::strcmp(argv[1], "client") == 0)
      code = RunCommand(kv::TInstallationTypes::NetworkClient, argv[2], argv[3]);
    else if (argc == 3 && std::strcmp(argv[1], "permissions") == 0) {
      const std::vector<kv::TItemNotSet> notSet = kv::SetSystemFolderPermissions(argv[2]);
      if (!notSet.empty())
        std::cout << kv::AnsiToUtf8(kv::PermissionsNotSetText(argv[2], notSet)) << "\n--\n";
      code = 0;
    }
  } catch (const std::exception& e) {
    std::cout << "raised: " << e.what() << "\n";
    code = 1;
  }
  kv::SetUserMessages(nullptr);
  return code;
}
