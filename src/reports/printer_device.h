#pragma once
// The printers of the desktop's print system as the report printing sees
// them: the installed printers in list order, the current one, and the
// current printer's settings as eleven values that each may be absent. The
// Qt/CUPS form is in forms/qt_printer_backend.h; tests give a fake.
//
// Process-wide printer state of older designs is an object here: each print
// run and each report dialog is handed the device it works with.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kv {

// The settings of the current printer. A value that is absent is one the
// printer's settings do not carry; setting a value makes it present.
struct TDeviceModeFields {
  std::optional<std::int32_t> Orientation;  // 1 portrait, 2 landscape
  std::optional<std::int32_t> BinNum;       // paper source
  std::optional<std::int32_t> PaperSize;    // paper size code
  std::optional<std::int32_t> PaperWidth;   // tenths of a millimetre
  std::optional<std::int32_t> PaperLength;
  std::optional<std::int32_t> DuplexMode;    // 1 simplex, 2 long side, 3 short side
  std::optional<std::int32_t> Collation;     // 0 off, 1 on
  std::optional<std::int32_t> Scale;         // percent
  std::optional<std::int32_t> ColorSetting;  // 1 monochrome, 2 colour
  std::optional<std::int32_t> PrintQuality;  // dots per inch, or a negative quality level
  std::optional<std::int32_t> YResolution;

  bool operator==(const TDeviceModeFields&) const = default;
};

struct TPrinterBin {
  std::string Name;
  std::int32_t Number = 0;
};

class TPrinterDevice {
 public:
  virtual ~TPrinterDevice() = default;

  // The installed printers in the print system's order.
  virtual std::vector<std::string> PrinterNames() const = 0;
  // -1 when none is current (no printer installed).
  virtual int PrinterIndex() const = 0;
  virtual int DefaultPrinterIndex() const = 0;
  // Makes the printer current with freshly loaded settings; false when its
  // settings cannot be had (the printer then is current without them).
  virtual bool SelectPrinter(int index) = 0;
  // False while the current printer's settings cannot be had.
  virtual bool HasDeviceMode() const = 0;
  virtual TDeviceModeFields DeviceMode() const = 0;
  virtual void SetDeviceMode(const TDeviceModeFields& fields) = 0;
  // The current printer's paper sources.
  virtual std::vector<TPrinterBin> PrinterBins() const = 0;

  // Copies of the next document; whether the printer makes copies itself
  // and can collate them.
  virtual int Copies() const = 0;
  virtual void SetCopies(int copies) = 0;
  virtual bool CanCopy() const = 0;
  virtual bool CanCollate() const = 0;

  std::string CurrentPrinterName() const;
};

}  // namespace kv
