#include "shared/forms/kv_application.h"

#include <QFontDatabase>
#include <QWidget>
#include <exception>

#include "shared/exception_message.h"
#include "shared/forms/qt_program_wait.h"
#include "shared/forms/window_centring.h"
#include "shared/user_messages.h"

namespace kv {

namespace {

constexpr const char* kCacheVariable = "XDG_CACHE_HOME";

}  // namespace

LibraryCacheForStart::LibraryCacheForStart(const std::string& instead) {
  if (instead.empty()) return;
  userHadSetting_ = qEnvironmentVariableIsSet(kCacheVariable);
  userSetting_ = qgetenv(kCacheVariable);
  qputenv(kCacheVariable, QByteArray::fromStdString(instead));
  given_ = true;
}

void LibraryCacheForStart::GiveBackUsersCacheSetting() {
  if (!given_) return;
  // The font configuration reads it as it loads, on the first look at the
  // fonts: that look is made here, while the judged folder is set.
  QFontDatabase::families();
  if (userHadSetting_)
    qputenv(kCacheVariable, userSetting_);
  else
    qunsetenv(kCacheVariable);
  given_ = false;
}

KvApplication::KvApplication(int& argc, char** argv, const std::string& libraryCacheFolder)
    : LibraryCacheForStart(libraryCacheFolder), QApplication(argc, argv) {
  GiveBackUsersCacheSetting();
  // A program started and waited for must not freeze the windows.
  InstallQtProgramWaitPump();
}

KvApplication::~KvApplication() { SetProgramWaitPump(nullptr); }

bool KvApplication::notify(QObject* receiver, QEvent* event) {
  try {
    const bool done = QApplication::notify(receiver, event);
    // Every window is placed once its own show handling has set its size,
    // before the window system maps it.
    if (event->type() == QEvent::Show && !event->spontaneous() && receiver->isWidgetType())
      PlaceWindowAsItShows(static_cast<QWidget*>(receiver));
    return done;
  } catch (...) {
    ShowErrorMessage(ExceptionMessage(std::current_exception()));
  }
  return false;
}

}  // namespace kv
