#pragma once
// The printer of a print run: the print system's printers and settings
// (printer_device.h) and the document drawn on the current printer. The real
// one is over Qt and CUPS (qt_printer_backend.h); tests give one that records
// what happens and paints onto a PDF.
//
// The document is begun when the first page is drawn, ended to print it, or
// aborted to print nothing.
#include <string>

#include "reports/page_metrics.h"
#include "reports/printer_device.h"

class QPainter;
class QPaintDevice;

namespace kv {

class TPrinterBackend : public TPrinterDevice {
 public:
  // The current printer's page in its own pixels.
  virtual TDeviceGeometry Geometry() const = 0;
  virtual bool CanChangeOrientation() const = 0;
  // For font metrics before the document is begun.
  virtual QPaintDevice* MeasureDevice() = 0;

  virtual void SetDocumentTitle(const std::string& title) = 0;
  // Starts the document; a painter is then active on its first page. False
  // when the printer cannot start it.
  virtual bool BeginDocument() = 0;
  virtual bool DocumentBegun() const = 0;
  virtual QPainter* Painter() = 0;
  virtual void NewPage() = 0;
  virtual void EndDocument() = 0;
  virtual void AbortDocument() = 0;
};

}  // namespace kv
