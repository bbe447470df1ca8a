/*
 * Translates the system locale's date pattern, date separator and number separators into the
 * store's format settings.
 */
#include "main/machine_format_settings.h"

#include <QDate>
#include <QLocale>

#include "shared/forms/qt_text.h"
#include "store/format_settings.h"

namespace kv {

void InitializeFormatSettingsFromMachine() {
  const QLocale machine = QLocale::system();
  TFormatSettings settings;
  // Qt writes the month as "M"; the system's own patterns write it "m".
  settings.ShortDateFormat =
      QStringToAnsi(machine.dateFormat(QLocale::ShortFormat).replace(QLatin1Char('M'), QLatin1Char('m')));
  // The separator is the first non-digit of a formatted date: "2/3/01" gives '/'. A sample of
  // digits alone would leave the default in place.
  const QString sample = machine.toString(QDate(2001, 2, 3), QLocale::ShortFormat);
  for (QChar c : sample) {
    if (!c.isDigit()) {
      settings.DateSeparator = static_cast<char>(c.toLatin1());
      break;
    }
  }
  settings.DecimalSeparator = static_cast<char>(machine.decimalPoint().at(0).toLatin1());
  const QString group = machine.groupSeparator();
  // A locale may have no group separator; a comma then stands in, since at(0) needs a character.
  settings.ThousandSeparator = group.isEmpty() ? ',' : static_cast<char>(group.at(0).toLatin1());
  InitializeFormatSettings(settings);
}

}  // namespace kv
