#pragma once
// The fixed-pitch font of the material list: the columns of a rendered line
// line up only in a font whose characters are all equally wide.
#include <QString>
#include <QStringList>

namespace kv {

// The installed font families, and those of them that are fixed-pitch.
QStringList InstalledFontFamilies();
QStringList InstalledFixedPitchFontFamilies();

struct ListFontChoice {
  QString family;
  // No fixed-pitch font was found: the columns will not line up.
  bool needsWarning = false;
};

// "Courier New" when installed; else, among the fixed-pitch families,
// "Lucida Console", then "Quick Type Mono", then the first one; with no
// fixed-pitch family at all, the desktop's general font and a warning.
ListFontChoice ChooseListFontFamily(const QStringList& installed, const QStringList& fixedPitch,
                                    const QString& generalFamily);

// The warning shown at start when no fixed-pitch font exists.
QString NoFixedPitchFontWarning(const QString& substitutedFamily);

}  // namespace kv
