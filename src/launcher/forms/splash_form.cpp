/*
 * Shows a borderless splash window and, from its first showing on, drives the start of the main
 * program by two timers. The first timer fires once: it makes the plan, takes the system's in-use
 * hold and only then starts the program. The second then polls the launch until it is signalled,
 * ended or timed out. The hold is a member of the window, so it lasts past the close until the
 * window is destroyed or the hold is let go. Each way out goes through Finish, which closes the
 * window.
 */
#include "launcher/forms/splash_form.h"

#include <QFont>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QTimer>

#include "hold/forms/program_system_hold.h"
#include "hold/system_in_use.h"
#include "shared/forms/qt_text.h"
#include "shared/run_program.h"
#include "shared/user_messages.h"

namespace kv::launcher {
namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 193;
// Label1 is moved up from here by a quarter of its height: at 24 pixels high it stands at 168 - 6
// = 162 and ends at 186, inside the window's 193.
constexpr int kLabelTop = 168;
constexpr int kLabel1Left = 300;

// The splash artwork: the product's name on a dark blue band.
QPixmap SplashPicture() {
  QPixmap picture(kWidth, kHeight);
  QPainter painter(&picture);
  QLinearGradient band(0, 0, 0, kHeight);
  band.setColorAt(0, QColor(0x1C, 0x3D, 0x6E));
  band.setColorAt(1, QColor(0xE8, 0xEE, 0xF6));
  painter.fillRect(picture.rect(), band);
  QFont title(QStringLiteral("Tahoma"));
  title.setPixelSize(56);
  title.setBold(true);
  painter.setFont(title);
  painter.setPen(Qt::white);
  painter.drawText(QRect(0, 24, kWidth, 90), Qt::AlignCenter, QStringLiteral("Kelvatro"));
  return picture;
}

// A null colour leaves the label in the palette's text colour. The size is fitted to the text here
// because the constructor places the second label by the width of the first.
QLabel* TextLabel(QWidget* parent, const char* name, const QString& text, bool italic, const QColor* colour) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QString::fromLatin1(name));
  QFont font(QStringLiteral("Tahoma"));
  font.setPixelSize(20);
  font.setItalic(italic);
  label->setFont(font);
  if (colour) label->setStyleSheet(QStringLiteral("color: %1;").arg(colour->name()));
  label->adjustSize();
  return label;
}

}  // namespace

TfrmMain::TfrmMain(Environment environment, QWidget* parent)
    : QWidget(parent, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      environment_(std::move(environment)) {
  setObjectName(QStringLiteral("frmMain"));
  setWindowTitle(QStringLiteral("Loader"));
  setFixedSize(kWidth, kHeight);
  QFont font(QStringLiteral("Tahoma"));
  font.setPixelSize(13);
  setFont(font);

  tmrCheckMutex_ = new QTimer(this);
  tmrCheckMutex_->setObjectName(QStringLiteral("tmrCheckMutex"));
  // Made before the two text labels: sibling widgets stack in the order they are made, so the
  // texts lie above the picture.
  Image1_ = new QLabel(this);
  Image1_->setObjectName(QStringLiteral("Image1"));
  Image1_->setGeometry(0, 0, kWidth, kHeight);
  Image1_->setPixmap(SplashPicture());
  tmrLaunchChild_ = new QTimer(this);
  tmrLaunchChild_->setObjectName(QStringLiteral("tmrLaunchChild"));
  Label1_ = TextLabel(this, "Label1", QStringLiteral("Loading "), false, nullptr);
  const QColor blue(Qt::blue);
  Label2_ = TextLabel(this, "Label2", QStringLiteral("Kelvatro..."), true, &blue);
  // The two texts read as one line; the second follows the first, whatever
  // width the font gives it.
  Label1_->move(kLabel1Left, kLabelTop - Label1_->height() / 4);
  Label2_->move(Label1_->x() + Label1_->width(), Label1_->y());

  connect(tmrLaunchChild_, &QTimer::timeout, this, &TfrmMain::tmrLaunchChildTimer);
  connect(tmrCheckMutex_, &QTimer::timeout, this, &TfrmMain::tmrCheckMutexTimer);

  // Form creation.
  tmrCheckMutex_->stop();
  tmrLaunchChild_->stop();
  setCursor(Qt::WaitCursor);
  OnShowEventPreviouslyEncountered_ = false;
  VarnokMutexName_.clear();
}

// Defined here, where SystemInUseLock is a complete type; the header only declares it, and
// unique_ptr needs the whole type to delete it.
TfrmMain::~TfrmMain() = default;

void TfrmMain::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // A window hidden and shown again gets this event again; without the flag the program would be
  // launched a second time.
  if (OnShowEventPreviouslyEncountered_) return;
  tmrLaunchChild_->setInterval(kLauncherPollMilliseconds);
  tmrLaunchChild_->start();
  OnShowEventPreviouslyEncountered_ = true;
}

void TfrmMain::tmrLaunchChildTimer() {
  // A QTimer repeats until stopped, so it is stopped before the work: a message below that lets
  // events run cannot then set off a second launch.
  tmrLaunchChild_->stop();
  const std::string systemFolder = LauncherSystemFolder(environment_.RunningProgram);
  const std::string mutexName = NewMainProgramMutexName();
  VarnokMutexName_ = QString::fromStdString(mutexName);
  const TLaunchPlan plan =
      PlanLaunch(systemFolder, environment_.Arguments, LaunchSurroundingsOf(systemFolder), mutexName);
  // Held until the launcher ends; the main program takes its own. Nothing
  // is started while setup or the uninstaller works on the system.
  if (!HoldSystemWhileRunning(inUse_, plan.SystemFolder, this)) {
    Finish();
    return;
  }
  if (!launch_.Start(plan)) {
    // The system's error first, as every failed start of a program shows
    // it (or why the program was judged unsafe to start), then what it
    // means here.
    ShowErrorMessage(launch_.Refusal().empty()
                         ? StartFailureMessage(kCreateProcessName, launch_.StartError(), plan.ProgramPath())
                         : launch_.Refusal());
    ShowErrorMessage(LaunchFailedMessage(plan));
    Finish();
    return;
  }
  tmrCheckMutex_->setInterval(kLauncherPollMilliseconds);
  tmrCheckMutex_->start();
}

void TfrmMain::tmrCheckMutexTimer() {
  switch (launch_.Poll()) {
    case TLaunchState::Waiting:
    case TLaunchState::NotStarted:
      return;
    case TLaunchState::ChildEnded:
      // Stopped before the message, whose event loop could otherwise deliver the next timeout and
      // show the same message again.
      tmrCheckMutex_->stop();
      ShowErrorMessage(
          EndedBeforeSignalMessage(launch_.Plan(), launch_.ChildExitCode(), launch_.ChildWaitError()));
      break;
    case TLaunchState::Signalled:
    // A wait that timed out closes the splash without a message, just as the signal does, and
    // LaunchFailed does not count it as a failure.
    case TLaunchState::TimedOut:
      break;
  }
  Finish();
}

void TfrmMain::Finish() {
  tmrCheckMutex_->stop();
  finished_ = true;
  close();
}

}  // namespace kv::launcher
