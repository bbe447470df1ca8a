/*
 * Keeps a list of printers and the index of the selected one, which decides whose settings, bins
 * and abilities are reported. Changed settings are written back to that printer and survive a
 * switch to another, while the copy count is shared. With no printers the index is -1, so settings
 * and bins may be asked for only once a printer is selected.
 */
#pragma once
// A print system in memory for tests: named printers, each with its own
// settings (absent values stay absent), bins, copy and collation abilities,
// and printers whose settings cannot be had.
#include <map>
#include <string>
#include <vector>

#include "reports/printer_device.h"

namespace kv::test {

struct FakePrinter {
  std::string Name;
  TDeviceModeFields Settings;
  std::vector<TPrinterBin> Bins;
  bool CanCopy = true;
  bool CanCollate = true;
  bool Unreachable = false;  // its settings cannot be had
};

class FakePrinterDevice : public TPrinterDevice {
 public:
  explicit FakePrinterDevice(std::vector<FakePrinter> printers, int defaultIndex = 0)
      : printers_(std::move(printers)), default_(printers_.empty() ? -1 : defaultIndex), current_(default_) {}

  std::vector<std::string> PrinterNames() const override {
    std::vector<std::string> names;
    for (const FakePrinter& p : printers_) names.push_back(p.Name);
    return names;
  }
  int PrinterIndex() const override { return current_; }
  int DefaultPrinterIndex() const override { return default_; }
  // The switch takes effect even when false is returned for an unreachable printer. The copy count
  // goes back to 1.
  bool SelectPrinter(int index) override {
    ++selections;
    current_ = index;
    copies_ = 1;
    return !printers_[index].Unreachable;
  }
  bool HasDeviceMode() const override { return current_ >= 0 && !printers_[current_].Unreachable; }
  TDeviceModeFields DeviceMode() const override { return printers_[current_].Settings; }
  void SetDeviceMode(const TDeviceModeFields& fields) override { printers_[current_].Settings = fields; }
  std::vector<TPrinterBin> PrinterBins() const override { return printers_[current_].Bins; }
  int Copies() const override { return copies_; }
  void SetCopies(int copies) override { copies_ = copies; }
  bool CanCopy() const override { return current_ >= 0 && printers_[current_].CanCopy; }
  bool CanCollate() const override { return current_ >= 0 && printers_[current_].CanCollate; }

  FakePrinter& Printer(int index) { return printers_[index]; }
  int selections = 0;

 private:
  // Must stay ahead of the two indexes: members are initialized in declaration order, and each of
  // these is worked out from the one before.
  std::vector<FakePrinter> printers_;
  int default_;
  int current_;
  int copies_ = 1;
};

}  // namespace kv::test
