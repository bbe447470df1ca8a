/*
 * Carries the printer interface onto one QPrinter and one QPainter. The QPrinter is replaced, not
 * reset, when another printer is selected and when a document fails to start or is aborted, so a
 * pointer from MeasureDevice or Printer must not be kept across those calls. Settings travel both
 * ways as number codes in TDeviceModeFields. An active painter is the one mark that a document is
 * begun, and the painter must be ended before its QPrinter is destroyed.
 */
#include "reports/forms/qt_printer_backend.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPrinterInfo>
#include <array>
#include <cmath>
#include <utility>

namespace kv {
namespace {

// Paper sources: Qt's enumeration beside the bin numbers of the .Rec files.
constexpr std::array<std::pair<QPrinter::PaperSource, std::int32_t>, 13> kBins{{
    {QPrinter::OnlyOne, 1},
    {QPrinter::Lower, 2},
    {QPrinter::Middle, 3},
    {QPrinter::Manual, 4},
    {QPrinter::Envelope, 5},
    {QPrinter::EnvelopeManual, 6},
    {QPrinter::Auto, 7},
    {QPrinter::Tractor, 8},
    {QPrinter::SmallFormat, 9},
    {QPrinter::LargeFormat, 10},
    {QPrinter::LargeCapacity, 11},
    {QPrinter::Cassette, 14},
    {QPrinter::FormSource, 15},
}};

// PrinterBins asks only for sources listed in kBins, so a source added there needs its name here
// too, or it reads as Custom.
const char* BinName(QPrinter::PaperSource source) {
  switch (source) {
    case QPrinter::OnlyOne:
      return "Only One";
    case QPrinter::Lower:
      return "Lower";
    case QPrinter::Middle:
      return "Middle";
    case QPrinter::Manual:
      return "Manual";
    case QPrinter::Envelope:
      return "Envelope";
    case QPrinter::EnvelopeManual:
      return "Envelope Manual";
    case QPrinter::Auto:
      return "Auto";
    case QPrinter::Tractor:
      return "Tractor";
    case QPrinter::SmallFormat:
      return "Small Format";
    case QPrinter::LargeFormat:
      return "Large Format";
    case QPrinter::LargeCapacity:
      return "Large Capacity";
    case QPrinter::Cassette:
      return "Cassette";
    case QPrinter::FormSource:
      return "Form Source";
    default:
      return "Custom";
  }
}

// An empty name leaves the printer that Qt picks by itself.
std::unique_ptr<QPrinter> FreshPrinter(const QString& name) {
  auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
  if (!name.isEmpty()) printer->setPrinterName(name);
  if (printer->outputFormat() != QPrinter::NativeFormat) {
    // Qt's fallback without a print system: a PDF of Letter pages.
    printer->setPageSize(QPageSize(QPageSize::Letter));
  }
  return printer;
}

}  // namespace

// printer_ is set on both paths, so the other methods use it without a null check. Without
// printers index_ stays -1, which marks that none is selected.
TQtPrinterBackend::TQtPrinterBackend() {
  const int fallback = DefaultPrinterIndex();
  if (fallback >= 0) {
    SelectPrinter(fallback);
  } else {
    printer_ = FreshPrinter(QString());
  }
}

// A document still open is dropped, not printed.
TQtPrinterBackend::~TQtPrinterBackend() {
  if (painter_.isActive()) AbortDocument();
}

std::vector<std::string> TQtPrinterBackend::PrinterNames() const {
  std::vector<std::string> names;
  for (const QString& name : QPrinterInfo::availablePrinterNames()) names.push_back(name.toStdString());
  return names;
}

// Gives -1 only for an empty list. A default name that is not in the list falls back to the first
// printer.
int TQtPrinterBackend::DefaultPrinterIndex() const {
  const QStringList names = QPrinterInfo::availablePrinterNames();
  if (names.isEmpty()) return -1;
  const int index = static_cast<int>(names.indexOf(QPrinterInfo::defaultPrinterName()));
  return index >= 0 ? index : 0;
}

// An index out of range changes nothing. Otherwise the painter is ended first, because it draws on
// the QPrinter that is about to be destroyed. False can also mean that the switch was made but Qt
// calls the new printer not valid.
bool TQtPrinterBackend::SelectPrinter(int index) {
  const QStringList names = QPrinterInfo::availablePrinterNames();
  if (index < 0 || index >= names.size()) return false;
  if (painter_.isActive()) painter_.end();
  printer_ = FreshPrinter(names[index]);
  index_ = index;
  return HasDeviceMode();
}

bool TQtPrinterBackend::HasDeviceMode() const {
  // Also while the print dialog has sent the current printer's output to a
  // file: its settings are still the page of that file.
  return index_ >= 0 && printer_->isValid();
}

// A setting without a code here, such as automatic duplex or a paper source that kBins lacks,
// leaves its field as TDeviceModeFields starts it.
TDeviceModeFields TQtPrinterBackend::DeviceMode() const {
  TDeviceModeFields f;
  const QPageLayout layout = printer_->pageLayout();
  f.Orientation = layout.orientation() == QPageLayout::Landscape ? 2 : 1;
  const QPageSize size = layout.pageSize();
  if (size.id() == QPageSize::Custom) {
    const QSizeF mm = size.size(QPageSize::Millimeter);
    f.PaperSize = 256;  // a user-defined size
    // Tenths of a millimetre, rounded: a width of 99.06 mm gives 990.6 and is kept as 991.
    f.PaperWidth = static_cast<std::int32_t>(std::lround(mm.width() * 10));
    f.PaperLength = static_cast<std::int32_t>(std::lround(mm.height() * 10));
  } else {
    f.PaperSize = size.windowsId();
  }
  for (const auto& [source, bin] : kBins)
    if (source == printer_->paperSource()) f.BinNum = bin;
  switch (printer_->duplex()) {
    case QPrinter::DuplexNone:
      f.DuplexMode = 1;
      break;
    case QPrinter::DuplexLongSide:
      f.DuplexMode = 2;
      break;
    case QPrinter::DuplexShortSide:
      f.DuplexMode = 3;
      break;
    default:
      break;
  }
  f.Collation = printer_->collateCopies() ? 1 : 0;
  f.ColorSetting = printer_->colorMode() == QPrinter::Color ? 2 : 1;
  f.PrintQuality = printer_->resolution();
  f.YResolution = printer_->resolution();
  return f;
}

// Applies just the fields that are set. Measures win over a paper code: width 2100 and length 2970
// make a page of 210 by 297 mm, and PaperSize is then not looked at.
void TQtPrinterBackend::SetDeviceMode(const TDeviceModeFields& f) {
  if (f.Orientation)
    printer_->setPageOrientation(*f.Orientation == 2 ? QPageLayout::Landscape : QPageLayout::Portrait);
  if (f.PaperWidth && f.PaperLength && *f.PaperWidth > 0 && *f.PaperLength > 0) {
    printer_->setPageSize(
        QPageSize(QSizeF(*f.PaperWidth / 10.0, *f.PaperLength / 10.0), QPageSize::Millimeter));
  } else if (f.PaperSize && *f.PaperSize > 0) {
    // A code that Qt does not know comes back as Custom, and the page size then stays as it was.
    const QPageSize::PageSizeId id = QPageSize::id(*f.PaperSize);
    if (id != QPageSize::Custom) printer_->setPageSize(QPageSize(id));
  }
  if (f.BinNum)
    for (const auto& [source, bin] : kBins)
      if (bin == *f.BinNum) printer_->setPaperSource(source);
  if (f.DuplexMode) {
    if (*f.DuplexMode == 1) printer_->setDuplex(QPrinter::DuplexNone);
    if (*f.DuplexMode == 2) printer_->setDuplex(QPrinter::DuplexLongSide);
    if (*f.DuplexMode == 3) printer_->setDuplex(QPrinter::DuplexShortSide);
  }
  if (f.Collation) printer_->setCollateCopies(*f.Collation == 1);
  if (f.ColorSetting) printer_->setColorMode(*f.ColorSetting == 2 ? QPrinter::Color : QPrinter::GrayScale);
  if (f.PrintQuality && *f.PrintQuality > 0) printer_->setResolution(*f.PrintQuality);
}

std::vector<TPrinterBin> TQtPrinterBackend::PrinterBins() const {
  // Qt names no other sources of a printer than the one it feeds from.
  std::vector<TPrinterBin> bins;
  // The list has one entry, or none when the current source is not in kBins.
  const QPrinter::PaperSource source = printer_->paperSource();
  for (const auto& [s, bin] : kBins)
    if (s == source) bins.push_back({BinName(source), bin});
  return bins;
}

int TQtPrinterBackend::Copies() const { return printer_->copyCount(); }
void TQtPrinterBackend::SetCopies(int copies) { printer_->setCopyCount(std::max(1, copies)); }
bool TQtPrinterBackend::CanCopy() const { return printer_->supportsMultipleCopies(); }
// The print system collates whatever it copies.
bool TQtPrinterBackend::CanCollate() const { return printer_->supportsMultipleCopies(); }

// All values are pixels at the printer's resolution, the printable area measured from the corner
// of the full page. A Letter page at 600 dpi is 5100 by 6600, and a left margin of a quarter inch
// gives PrintableLeft 150.
TDeviceGeometry TQtPrinterBackend::Geometry() const {
  TDeviceGeometry g;
  const int dpi = printer_->resolution();
  g.XRes = g.YRes = dpi;
  const QPageLayout layout = printer_->pageLayout();
  const QRect full = layout.fullRectPixels(dpi);
  const QRect paint = layout.paintRectPixels(dpi);
  g.PageWidth = full.width();
  g.PageHeight = full.height();
  g.PrintableLeft = paint.left() - full.left();
  g.PrintableTop = paint.top() - full.top();
  g.PrintableWidth = paint.width();
  g.PrintableHeight = paint.height();
  return g;
}

bool TQtPrinterBackend::CanChangeOrientation() const { return HasDeviceMode(); }

void TQtPrinterBackend::SetDocumentTitle(const std::string& title) {
  printer_->setDocName(QString::fromStdString(title));
}

bool TQtPrinterBackend::BeginDocument() {
  // A second call during a document returns true and starts nothing, so callers need not ask
  // DocumentBegun first.
  if (painter_.isActive() || painter_.begin(printer_.get())) return true;
  // A Qt printer that could not start stays active and refuses a new output
  // file from then on: the next run gets a fresh one.
  Renew();
  return false;
}
void TQtPrinterBackend::NewPage() { printer_->newPage(); }
void TQtPrinterBackend::EndDocument() {
  if (painter_.isActive()) painter_.end();
}
// The abort must come before the painter's end, since ending the painter finishes the document and
// would print it.
void TQtPrinterBackend::AbortDocument() {
  if (!painter_.isActive()) return;
  printer_->abort();
  painter_.end();
  Renew();
}

// Everything to be kept is read from the old QPrinter before it is replaced. The page layout is
// set after the fields, because SetDeviceMode may change page size and orientation. With index_ at
// -1 only copies and title are carried over, and the page is the one FreshPrinter gives.
void TQtPrinterBackend::Renew() {
  if (painter_.isActive()) painter_.end();
  const TDeviceModeFields fields = DeviceMode();
  // The page as set up, margins included.
  const QPageLayout page = printer_->pageLayout();
  const int copies = printer_->copyCount();
  const QString title = printer_->docName();
  const QStringList names = QPrinterInfo::availablePrinterNames();
  printer_ = FreshPrinter(index_ >= 0 && index_ < names.size() ? names[index_] : QString());
  if (index_ >= 0) {
    SetDeviceMode(fields);
    printer_->setPageLayout(page);
  }
  printer_->setCopyCount(copies);
  printer_->setDocName(title);
}

}  // namespace kv
