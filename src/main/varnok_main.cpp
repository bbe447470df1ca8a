// The main program. For now it starts, sets the process-wide number and date
// formats, and ends; the main window takes over here once it exists.
#include <QLocale>
#include <clocale>
#include <cstdio>

#include "shared/forms/kv_application.h"
#include "shared/forms/qt_user_messages.h"

int main(int argc, char** argv) {
  kv::KvApplication app(argc, argv);
  // Qt set the C library locale from the environment; the system's own
  // number and date texts never depend on it.
  std::setlocale(LC_NUMERIC, "C");
  QLocale::setDefault(QLocale::c());
  kv::QtUserMessages messages(QStringLiteral("Kelvatro"));
  kv::SetUserMessages(&messages);
  std::printf("Varnok: started with the process-wide formats set; the main window is not built yet.\n");
  kv::SetUserMessages(nullptr);
  return 0;
}
