#include "main/list_name_text.h"

#include "shared/forms/qt_text.h"
#include "store/job_lists.h"

namespace kv {

bool ListNameTextCanBeStored(const QString& text) {
  const std::string ansi = QStringToAnsi(text);
  return AnsiToQString(ansi) == text && ListNameIsStorable(ansi);
}

}  // namespace kv
