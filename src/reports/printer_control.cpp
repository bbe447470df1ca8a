/*
 * Carries a report's printer setup between a printer device and a settings file, and looks for
 * printers that take labels. Reading and setting values both start from Settings, which may select
 * the printer again before it gives up. Saving gathers the readings into one record. Applying
 * looks the recorded name up in the printer list, makes that printer current and only then sets
 * the values, because a selection loads fresh settings. The device holds the state they share, so
 * a call that only asks about a printer can still change which one is current.
 */
#include "reports/printer_control.h"

#include "reports/dot_matrix_printers.h"
#include "shared/kv_error.h"
#include "shared/string_routines.h"
#include "shared/user_messages.h"

namespace kv {

// The index and the list come from two separate calls, so the index is checked against the list
// just fetched. An index of -1, or one past the end, gives an empty name.
std::string TPrinterDevice::CurrentPrinterName() const {
  const int index = PrinterIndex();
  const std::vector<std::string> names = PrinterNames();
  return index >= 0 && index < static_cast<int>(names.size()) ? names[index] : std::string();
}

namespace {

using Field = std::optional<std::int32_t> TDeviceModeFields::*;

// The settings of the current printer: when they cannot be had, the printer
// is selected once more and asked again before the routine gives up.
TDeviceModeFields Settings(TPrinterDevice& device, const char* failureText) {
  // Selecting loads fresh settings, so it is tried only while there are none to lose. With index
  // -1 there is nothing to select and the throw below follows.
  if (!device.HasDeviceMode() && device.PrinterIndex() >= 0) device.SelectPrinter(device.PrinterIndex());
  if (!device.HasDeviceMode()) throw KvError(failureText);
  return device.DeviceMode();
}

std::int32_t Get(TPrinterDevice& device, Field field, const char* getterName) {
  const std::string text = std::string(getterName) + " could not get a handle to the printer.";
  return (Settings(device, text.c_str()).*field).value_or(-1);
}

// The pairs go into one copy of the settings and the device gets that copy in a single call, so
// values that belong together, such as size, width and length, arrive together. Fields not named
// in the list go back as the device gave them, absent ones still absent.
void Set(TPrinterDevice& device, std::initializer_list<std::pair<Field, std::int32_t>> values,
         const char* setterName) {
  const std::string text = std::string(setterName) + " could not get a handle to printer.";
  TDeviceModeFields fields = Settings(device, text.c_str());
  for (const auto& [field, value] : values) fields.*field = value;
  device.SetDeviceMode(fields);
}

}  // namespace

// The name handed to Get serves only the failure text, here "CurrentOrientation could not get a
// handle to the printer."
std::int32_t CurrentOrientation(TPrinterDevice& d) {
  return Get(d, &TDeviceModeFields::Orientation, "CurrentOrientation");
}
std::int32_t CurrentBinNum(TPrinterDevice& d) { return Get(d, &TDeviceModeFields::BinNum, "CurrentBinNum"); }
std::int32_t CurrentDuplexMode(TPrinterDevice& d) {
  return Get(d, &TDeviceModeFields::DuplexMode, "CurrentDuplexMode");
}
std::int32_t CurrentCollation(TPrinterDevice& d) {
  return Get(d, &TDeviceModeFields::Collation, "CurrentCollation");
}
std::int32_t CurrentScale(TPrinterDevice& d) { return Get(d, &TDeviceModeFields::Scale, "CurrentScale"); }
std::int32_t CurrentColorSetting(TPrinterDevice& d) {
  return Get(d, &TDeviceModeFields::ColorSetting, "CurrentColorSetting");
}
std::int32_t CurrentPrintQuality(TPrinterDevice& d) {
  return Get(d, &TDeviceModeFields::PrintQuality, "CurrentPrintQuality");
}
std::int32_t CurrentYResolution(TPrinterDevice& d) {
  return Get(d, &TDeviceModeFields::YResolution, "CurrentYResolution");
}

// Asks Settings directly instead of using Get, because an absent paper value is 0 here and not -1.
void GetPaperSize(TPrinterDevice& device, std::int32_t& size, std::int32_t& width, std::int32_t& length) {
  const TDeviceModeFields f = Settings(device, "GetPaperSize could not get a handle to the printer.");
  size = f.PaperSize.value_or(0);
  // A width without a length describes no sheet: a width of 2100 with the length absent gives 0
  // and 0.
  const bool both = f.PaperWidth && f.PaperLength;
  width = both ? *f.PaperWidth : 0;
  length = both ? *f.PaperLength : 0;
}

void SetOrientation(TPrinterDevice& d, std::int32_t v) {
  Set(d, {{&TDeviceModeFields::Orientation, v}}, "SetOrientation");
}
void SetBinNum(TPrinterDevice& d, std::int32_t v) { Set(d, {{&TDeviceModeFields::BinNum, v}}, "SetBinNum"); }
void SetPaperSize(TPrinterDevice& d, std::int32_t size, std::int32_t width, std::int32_t length) {
  Set(d,
      {{&TDeviceModeFields::PaperSize, size},
       {&TDeviceModeFields::PaperWidth, width},
       {&TDeviceModeFields::PaperLength, length}},
      "SetPaperSize");
}
void SetBinNumAndPaperSize(TPrinterDevice& d, std::int32_t bin, std::int32_t size, std::int32_t width,
                           std::int32_t length) {
  Set(d,
      {{&TDeviceModeFields::BinNum, bin},
       {&TDeviceModeFields::PaperSize, size},
       {&TDeviceModeFields::PaperWidth, width},
       {&TDeviceModeFields::PaperLength, length}},
      "SetBinNumAndPaperSize");
}
void SetDuplexMode(TPrinterDevice& d, std::int32_t v) {
  Set(d, {{&TDeviceModeFields::DuplexMode, v}}, "SetDuplexMode");
}
void SetCollation(TPrinterDevice& d, std::int32_t v) {
  Set(d, {{&TDeviceModeFields::Collation, v}}, "SetCollation");
}
void SetScale(TPrinterDevice& d, std::int32_t v) { Set(d, {{&TDeviceModeFields::Scale, v}}, "SetScale"); }
void SetColorMode(TPrinterDevice& d, std::int32_t v) {
  Set(d, {{&TDeviceModeFields::ColorSetting, v}}, "SetColorMode");
}
void SetPrintQuality(TPrinterDevice& d, std::int32_t v) {
  Set(d, {{&TDeviceModeFields::PrintQuality, v}}, "SetPrintQuality");
}
void SetYResolution(TPrinterDevice& d, std::int32_t v) {
  Set(d, {{&TDeviceModeFields::YResolution, v}}, "SetYResolution");
}

// Each getter asks the device anew and raises KvError when the settings cannot be had, so no
// half-filled record is returned or written.
TPrinterSettingsRecord CapturePrinterSettings(TPrinterDevice& device) {
  TPrinterSettingsRecord r;
  r.PrinterName = device.CurrentPrinterName();
  r.Orientation = CurrentOrientation(device);
  r.BinNum = CurrentBinNum(device);
  GetPaperSize(device, r.PaperSize, r.PaperWidth, r.PaperLength);
  r.DuplexMode = CurrentDuplexMode(device);
  r.Collation = CurrentCollation(device);
  r.Scale = CurrentScale(device);
  r.ColorSetting = CurrentColorSetting(device);
  r.PrintQuality = CurrentPrintQuality(device);
  r.YResolution = CurrentYResolution(device);
  return r;
}

void WritePrinterSettingsFile(TPrinterDevice& device, const std::string& fileName) {
  WritePrinterSettingsRecordFile(fileName, CapturePrinterSettings(device));
}

void SavePrinterSettings(TPrinterDevice& device, const std::string& ownFile, const std::string& defaultFile) {
  // Without any printer there is nothing to remember, and a PDF or text run
  // must not fail for it.
  if (device.PrinterIndex() < 0) return;
  // The settings are captured again for each file. When writing ownFile raises, defaultFile is not
  // touched.
  WritePrinterSettingsFile(device, ownFile);
  if (!defaultFile.empty()) WritePrinterSettingsFile(device, defaultFile);
}

// The returns of false all come before the first setter. A setter can still raise KvError
// afterwards, when the settings cannot be had even after another selection.
bool ApplyPrinterSettingsFile(TPrinterDevice& device, const std::string& fileName) {
  TPrinterSettingsRecord r;
  if (!ReadPrinterSettingsFile(fileName, r)) return false;
  const std::vector<std::string> names = device.PrinterNames();
  int index = -1;
  // The names must match exactly, case included. If two printers bear the same name, the first in
  // the list is taken.
  for (int i = 0; i < static_cast<int>(names.size()); ++i)
    if (names[i] == r.PrinterName) {
      index = i;
      break;
    }
  if (index < 0) return false;
  // This has to precede the setters, since a selection afterwards would load fresh settings over
  // their values. A printer that is already current is not selected again. After a failed change
  // the default printer may be current, although the result is false.
  if (index != device.PrinterIndex() && !ChangePrinterIndex(device, index, false)) return false;

  // A negative value stands for one the settings did not carry, so its setter is skipped and the
  // device keeps what it has. Zero is a real value for the tests with >= 0: Collation 0 is
  // applied, Collation -1 is not.
  if (r.Orientation >= 0) SetOrientation(device, r.Orientation);
  // One value other than 0 is enough to set all three, so size 0 with width 2100 and length 2970
  // is still applied. The bin goes along in the same call when the record has one.
  if (r.PaperSize != 0 || r.PaperWidth != 0 || r.PaperLength != 0) {
    if (r.BinNum < 0)
      SetPaperSize(device, r.PaperSize, r.PaperWidth, r.PaperLength);
    else
      SetBinNumAndPaperSize(device, r.BinNum, r.PaperSize, r.PaperWidth, r.PaperLength);
  } else if (r.BinNum >= 0) {
    SetBinNum(device, r.BinNum);
  }
  if (r.DuplexMode >= 0) SetDuplexMode(device, r.DuplexMode);
  if (r.Scale >= 0) SetScale(device, r.Scale);
  if (r.Collation >= 0) SetCollation(device, r.Collation);
  if (r.ColorSetting >= 0) SetColorMode(device, r.ColorSetting);
  if (r.PrintQuality != 0) SetPrintQuality(device, r.PrintQuality);
  if (r.YResolution >= 0) SetYResolution(device, r.YResolution);
  return true;
}

// The default file is tried only when the first call returns false. A KvError from a setter in the
// first call passes straight out.
bool LoadPrinterSettings(TPrinterDevice& device, const std::string& ownFile, const std::string& defaultFile) {
  return ApplyPrinterSettingsFile(device, ownFile) || ApplyPrinterSettingsFile(device, defaultFile);
}

bool ChangePrinterIndex(TPrinterDevice& device, int index, bool showMessage) {
  const std::vector<std::string> names = device.PrinterNames();
  if (index < 0 || index >= static_cast<int>(names.size()))
    throw KvError("ChangePrinterIndex called with invalid printer index.");
  // The second call runs only when the first one failed, so a printer gets two chances before the
  // fallback.
  if (device.SelectPrinter(index) || device.SelectPrinter(index)) return true;
  if (showMessage)
    ShowErrorMessage("A handle to the requested printer, " + names[index] + ", " + "could not be obtained." +
                     DoubleLineBreak + "If the printer is located on the network, perhaps a connection " +
                     "to the server cannot be obtained." + DoubleLineBreak +
                     "The default printer will be used instead." + DoubleLineBreak);
  const int fallback = device.DefaultPrinterIndex();
  // The result is not looked at, because false below only says that the requested printer was not
  // obtained. Without a default printer (a negative index) no other selection is made.
  if (fallback >= 0) device.SelectPrinter(fallback);
  return false;
}

// The name is judged first, so a printer recognised by it needs no settings. Only the question
// about paper sources requires them, and it raises KvError when they stay out of reach.
bool IsDotMatrixPrinter(TPrinterDevice& device) {
  const std::string name = device.CurrentPrinterName();
  if (IsDotMatrixPrinterName(name)) return true;
  if (!device.HasDeviceMode() && device.PrinterIndex() >= 0) device.SelectPrinter(device.PrinterIndex());
  if (!device.HasDeviceMode()) throw KvError("GetPrinterBins could not get a handle to the printer.");
  return IsDotMatrixPrinterQueue(name, device.PrinterBins());
}

bool SelectDotMatrixPrinter(TPrinterDevice& device) {
  const int count = static_cast<int>(device.PrinterNames().size());
  const int fallback = device.DefaultPrinterIndex();
  if (count == 0 || fallback < 0) return false;
  if (device.PrinterIndex() != fallback) device.SelectPrinter(fallback);
  // Testing HasDeviceMode first passes over a default printer without settings, where
  // IsDotMatrixPrinter could raise and end the search.
  if (device.HasDeviceMode() && IsDotMatrixPrinter(device)) return true;
  for (int i = 0; i < count; ++i) {
    if (i == fallback) continue;
    if (!ChangePrinterIndex(device, i, false)) continue;
    if (IsDotMatrixPrinter(device)) return true;
  }
  return false;
}

std::vector<int> DotMatrixPrinterIndexes(TPrinterDevice& device) {
  std::vector<int> found;
  const int current = device.PrinterIndex();
  const int count = static_cast<int>(device.PrinterNames().size());
  for (int i = 0; i < count; ++i) {
    // The comparison is with the live index and not with `current`, because the loop moves it. If
    // printer 1 fails and the default is printer 2, then 2 is already current when its turn comes
    // and is asked without another selection.
    if (i != device.PrinterIndex() && !ChangePrinterIndex(device, i, false)) continue;
    if (device.PrinterIndex() == i && IsDotMatrixPrinter(device)) found.push_back(i);
  }
  // Going back is a selection too and loads fresh settings. It is left out when no printer was
  // current before, or when the loop ended on the same one.
  if (current >= 0 && device.PrinterIndex() != current) ChangePrinterIndex(device, current, false);
  return found;
}

}  // namespace kv
