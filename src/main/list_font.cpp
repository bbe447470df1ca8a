/*
 * Picks the list's font family from the families the desktop reports and words the warning for
 * when none is fixed-pitch. The choice takes its family lists as arguments instead of querying the
 * font database, so it can be run on any set of fonts.
 */
#include "main/list_font.h"

#include <QFontDatabase>

namespace kv {
namespace {

// Ignores case, so "courier new" counts as "Courier New".
bool ContainsFamily(const QStringList& families, const QString& family) {
  return families.contains(family, Qt::CaseInsensitive);
}

}  // namespace

QStringList InstalledFontFamilies() { return QFontDatabase::families(); }

QStringList InstalledFixedPitchFontFamilies() {
  QStringList fixed;
  for (const QString& family : QFontDatabase::families()) {
    // Fontconfig's generic aliases are not fonts of their own.
    if (QFontDatabase::isPrivateFamily(family)) continue;
    if (QFontDatabase::isFixedPitch(family)) fixed << family;
  }
  return fixed;
}

ListFontChoice ChooseListFontFamily(const QStringList& installed, const QStringList& fixedPitch,
                                    const QString& generalFamily) {
  // Looked up among all installed families, so it wins even when fixedPitch is empty.
  if (ContainsFamily(installed, QStringLiteral("Courier New"))) return {QStringLiteral("Courier New"), false};
  // Must come before the last line, which takes the front of fixedPitch and needs it non-empty.
  if (fixedPitch.isEmpty()) return {generalFamily, true};
  for (const QString& preferred : {QStringLiteral("Lucida Console"), QStringLiteral("Quick Type Mono")}) {
    if (ContainsFamily(installed, preferred)) return {preferred, false};
  }
  // With DejaVu Sans Mono as the one fixed-pitch family and none of the preferred names installed,
  // that family is returned without a warning.
  return {fixedPitch.front(), false};
}

QString NoFixedPitchFontWarning(const QString& substitutedFamily) {
  return QStringLiteral(
             "Kelvatro requires a fixed-pitch font to be able to properly align columns on its display "
             "screens and printed reports.  No such font was found on this system, so ") +
         substitutedFamily +
         QStringLiteral(" has been substituted.  This will result in misaligned columns.") +
         QStringLiteral("\r\n\r\n") +
         QStringLiteral("Please install a fixed-pitch font with the operating system's package manager.  ") +
         QStringLiteral("Of particular interest is the Courier New font.") + QStringLiteral("\r\n\r\n") +
         QStringLiteral(
             "On Debian, the fonts-liberation package provides Liberation Mono, which has the "
             "measurements of Courier New, and the fonts-dejavu-core package provides DejaVu Sans "
             "Mono.");
}

}  // namespace kv
