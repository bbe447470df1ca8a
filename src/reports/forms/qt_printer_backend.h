#pragma once
// The printers of the desktop's print system (CUPS) through Qt Print
// Support. Settings map to Qt's as far as Qt carries them: orientation, paper
// size (Windows paper codes through QPageSize, custom sizes in tenths of a
// millimetre), paper source, duplex, collation, colour and resolution. Scale
// and negative quality levels have no Qt form: they read as not carried and
// are ignored when applied.
//
// Without any printer the printer is Qt's PDF fallback on Letter, so pages
// are the same size on every machine.
#include <QPainter>
#include <QPrinter>
#include <memory>

#include "reports/forms/printer_backend.h"

namespace kv {

class TQtPrinterBackend final : public TPrinterBackend {
 public:
  TQtPrinterBackend();
  ~TQtPrinterBackend() override;

  std::vector<std::string> PrinterNames() const override;
  int PrinterIndex() const override { return index_; }
  int DefaultPrinterIndex() const override;
  bool SelectPrinter(int index) override;
  bool HasDeviceMode() const override;
  TDeviceModeFields DeviceMode() const override;
  void SetDeviceMode(const TDeviceModeFields& fields) override;
  std::vector<TPrinterBin> PrinterBins() const override;
  int Copies() const override;
  void SetCopies(int copies) override;
  bool CanCopy() const override;
  bool CanCollate() const override;

  TDeviceGeometry Geometry() const override;
  bool CanChangeOrientation() const override;
  QPaintDevice* MeasureDevice() override { return printer_.get(); }
  void SetDocumentTitle(const std::string& title) override;
  bool BeginDocument() override;
  bool DocumentBegun() const override { return painter_.isActive(); }
  QPainter* Painter() override { return &painter_; }
  void NewPage() override;
  void EndDocument() override;
  void AbortDocument() override;

  // The Qt printer, for Qt's print and page set-up dialogs.
  QPrinter& Printer() { return *printer_; }
  // A fresh Qt printer of the current printer with the settings, copies and
  // title of the old one, and no output file: each print run starts from
  // one, and a run that could not start or was aborted leaves one behind.
  void Renew();

 private:
  std::unique_ptr<QPrinter> printer_;
  QPainter painter_;
  int index_ = -1;
};

}  // namespace kv
