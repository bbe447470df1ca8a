#pragma once
// A printer for tests: the print system in memory of fake_printer_device.h,
// a document that records what happens to it (begin, new page, end, abort,
// the copy count when it was begun), and pages painted onto a PDF of Letter
// sheets at 300 dpi with a quarter-inch unprintable border, so a test can
// read what was printed.
#include <QBuffer>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <memory>
#include <string>
#include <vector>

#include "fake_printer_device.h"
#include "reports/forms/printer_backend.h"

namespace kv::test {

class FakePrinterBackend : public TPrinterBackend {
 public:
  FakePrinterBackend(std::vector<FakePrinter> printers, std::string pdfFile, int defaultIndex = 0)
      : device_(std::move(printers), defaultIndex), pdfFile_(std::move(pdfFile)) {
    measure_ = MakeWriter(QString());
  }

  // The print system.
  std::vector<std::string> PrinterNames() const override { return device_.PrinterNames(); }
  int PrinterIndex() const override { return device_.PrinterIndex(); }
  int DefaultPrinterIndex() const override { return device_.DefaultPrinterIndex(); }
  bool SelectPrinter(int index) override { return device_.SelectPrinter(index); }
  bool HasDeviceMode() const override { return device_.HasDeviceMode(); }
  TDeviceModeFields DeviceMode() const override { return device_.DeviceMode(); }
  void SetDeviceMode(const TDeviceModeFields& f) override { device_.SetDeviceMode(f); }
  std::vector<TPrinterBin> PrinterBins() const override { return device_.PrinterBins(); }
  int Copies() const override { return device_.Copies(); }
  void SetCopies(int copies) override {
    events.push_back("copies " + std::to_string(copies));
    device_.SetCopies(copies);
  }
  bool CanCopy() const override { return device_.CanCopy(); }
  bool CanCollate() const override { return device_.CanCollate(); }
  FakePrinterDevice& Device() { return device_; }

  // The sheet.
  TDeviceGeometry Geometry() const override {
    TDeviceGeometry g;
    g.XRes = g.YRes = kDpi;
    const bool landscape = device_.DeviceMode().Orientation.value_or(1) == 2;
    g.PageWidth = landscape ? 3300 : 2550;
    g.PageHeight = landscape ? 2550 : 3300;
    g.PrintableLeft = g.PrintableTop = 75;
    g.PrintableWidth = g.PageWidth - 150;
    g.PrintableHeight = g.PageHeight - 150;
    return g;
  }
  bool CanChangeOrientation() const override { return true; }
  QPaintDevice* MeasureDevice() override { return measure_.get(); }

  // The document.
  void SetDocumentTitle(const std::string& title) override { this->title = title; }
  bool BeginDocument() override {
    if (painter_.isActive()) return true;
    events.push_back("begin with " + std::to_string(device_.Copies()) + " copies");
    writer_ = MakeWriter(QString::fromStdString(pdfFile_));
    return painter_.begin(writer_.get());
  }
  bool DocumentBegun() const override { return painter_.isActive(); }
  QPainter* Painter() override { return &painter_; }
  void NewPage() override {
    events.push_back("new page");
    writer_->newPage();
  }
  void EndDocument() override {
    events.push_back("end");
    painter_.end();
  }
  void AbortDocument() override {
    events.push_back("abort");
    painter_.end();
  }

  static constexpr int kDpi = 300;
  std::vector<std::string> events;
  std::string title;

 private:
  std::unique_ptr<QPdfWriter> MakeWriter(const QString& file) {
    auto writer =
        file.isEmpty() ? std::make_unique<QPdfWriter>(&buffer_) : std::make_unique<QPdfWriter>(file);
    writer->setResolution(kDpi);
    // The painter's origin is the printable area, as on a printer.
    writer->setPageLayout(QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait,
                                      QMarginsF(18, 18, 18, 18), QPageLayout::Point));
    return writer;
  }

  FakePrinterDevice device_;
  std::string pdfFile_;
  QBuffer buffer_;
  std::unique_ptr<QPdfWriter> measure_;
  std::unique_ptr<QPdfWriter> writer_;
  QPainter painter_;
};

}  // namespace kv::test
