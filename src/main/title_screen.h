#pragma once
// The title screen: shown at start, before any other window, and by
// Help > About. Creating it puts the user's display style into effect.
#include <QDialog>

#include "store/store_types.h"

class QLabel;
class QPushButton;

namespace kv {

class TTitleScreen final : public QDialog {
  Q_OBJECT

 public:
  // site: the shop named on the screen.
  explicit TTitleScreen(const TOruSystemInfo& site, QWidget* parent = nullptr);

 private:
  QLabel* Image1_;
  QLabel* lblAppTitle_;
  QLabel* lblBy_;
  QLabel* lblCompany_;
  QLabel* lblVersion_;
  QLabel* lblReleaseDate_;
  QLabel* lblSiteHeading_;
  QLabel* lblSiteCompanyName_;
  QLabel* lblSiteAddress_;
  QLabel* lblSiteCityStateZip_;
  QPushButton* BitBtn1_;
};

}  // namespace kv
