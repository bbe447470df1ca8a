#include "start/shared_startup.h"

#include <clocale>

#include "files/environment.h"
#include "shared/date_time.h"
#include "shared/page_margins.h"

namespace kv {

void InitializeSharedUtilities() {
  // The system's own conversions ignore the locale; this keeps any C library
  // formatting in the process on the same "." as well.
  std::setlocale(LC_NUMERIC, "C");
  InitializeDateSettings();
  InitializeOperatingSystemValues();
  InitializeDefaultPageMargins();
}

}  // namespace kv
