/*
 * Runs one modal colour picker for either of a list's two colours and hands the choice back
 * through the caller's variable.
 */
#include "shared/forms/list_color_dialog.h"

#include <QColorDialog>

namespace kv {

bool ChooseListColor(QWidget* parent, bool foreground, QColor& color) {
  QColorDialog dialog(color, parent);
  dialog.setObjectName(foreground ? QStringLiteral("ForegroundColorDialog")
                                  : QStringLiteral("BackgroundColorDialog"));
  dialog.setOption(QColorDialog::DontUseNativeDialog);
  dialog.setWindowTitle(foreground ? QStringLiteral("Set Foreground Color")
                                   : QStringLiteral("Set Background Color"));
  // The colour is written only past this test, so no half-made choice reaches the caller.
  if (dialog.exec() != QDialog::Accepted || !dialog.selectedColor().isValid()) return false;
  color = dialog.selectedColor();
  return true;
}

}  // namespace kv
