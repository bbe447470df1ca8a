#pragma once
// "Default Printer Font": the user's default report face and line pitch
// (kept by default_printout_font.h; the caller reads and writes them). The
// list holds the installed fixed-pitch fonts and "Courier New", the stored
// default of every report, which resolves to the installed metric-compatible
// font; it is filled 250 ms after the form first shows.
#include <QDialog>
#include <cstdint>
#include <string>

class QComboBox;
class QSpinBox;

namespace kv {

class TfrmFontSelection final : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmFontSelection(QWidget* parent = nullptr);

  std::string FontFace = "Courier New";
  std::uint16_t LinesPerInch = 5;

  // Fills the list and selects the face and pitch handed in; fonts is the
  // list of usable fonts (ListFixedPitchFonts by default).
  void FillFontList(std::vector<std::string> fonts);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QComboBox* cbFontFace_;
  QSpinBox* spnedtLinesPerInch_;
  bool shownBefore_ = false;
};

}  // namespace kv
