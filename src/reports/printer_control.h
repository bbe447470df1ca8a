#pragma once
// Printer control for the report dialogs: a report's remembered printer
// (printer_settings_file.h) made current and applied, the current settings
// captured and saved, the choice of printer, and the recognition of the
// dot-matrix printers that labels need.
//
// The device-mode getters and setters raise KvError with their own text
// when the current printer's settings cannot be had; the dialog that called
// them shows it. A remembered printer that is gone is not an error: the
// file is simply not applied.
#include <cstdint>
#include <string>

#include "reports/printer_device.h"
#include "reports/printer_settings_file.h"

namespace kv {

// Each getter gives the value when the settings carry it, else -1.
std::int32_t CurrentOrientation(TPrinterDevice& device);
std::int32_t CurrentBinNum(TPrinterDevice& device);
// Size 0 when not carried; width and length only when both are carried.
void GetPaperSize(TPrinterDevice& device, std::int32_t& size, std::int32_t& width, std::int32_t& length);
std::int32_t CurrentDuplexMode(TPrinterDevice& device);
std::int32_t CurrentCollation(TPrinterDevice& device);
std::int32_t CurrentScale(TPrinterDevice& device);
std::int32_t CurrentColorSetting(TPrinterDevice& device);
std::int32_t CurrentPrintQuality(TPrinterDevice& device);
std::int32_t CurrentYResolution(TPrinterDevice& device);

void SetOrientation(TPrinterDevice& device, std::int32_t value);
void SetBinNum(TPrinterDevice& device, std::int32_t value);
// Size, width and length always together, also when width and length are 0.
void SetPaperSize(TPrinterDevice& device, std::int32_t size, std::int32_t width, std::int32_t length);
void SetBinNumAndPaperSize(TPrinterDevice& device, std::int32_t bin, std::int32_t size, std::int32_t width,
                           std::int32_t length);
void SetDuplexMode(TPrinterDevice& device, std::int32_t value);
void SetCollation(TPrinterDevice& device, std::int32_t value);
void SetScale(TPrinterDevice& device, std::int32_t value);
void SetColorMode(TPrinterDevice& device, std::int32_t value);
void SetPrintQuality(TPrinterDevice& device, std::int32_t value);
void SetYResolution(TPrinterDevice& device, std::int32_t value);

// The current printer's name and settings.
TPrinterSettingsRecord CapturePrinterSettings(TPrinterDevice& device);
// Captures and writes the record (the old file is replaced whole).
void WritePrinterSettingsFile(TPrinterDevice& device, const std::string& fileName);
// Writes ownFile and, unless defaultFile is empty, defaultFile with the same
// record; nothing when no printer is installed.
void SavePrinterSettings(TPrinterDevice& device, const std::string& ownFile, const std::string& defaultFile);
// Makes the file's printer current and applies its values; false (nothing
// applied) when the file is missing or damaged, or its printer is not
// installed or cannot be selected.
bool ApplyPrinterSettingsFile(TPrinterDevice& device, const std::string& fileName);
// The own file, else the default file.
bool LoadPrinterSettings(TPrinterDevice& device, const std::string& ownFile, const std::string& defaultFile);

// Makes printer `index` current. An index outside the list raises KvError.
// When its settings cannot be had the default printer becomes current, and
// with showMessage the user is told so; the result is then false.
bool ChangePrinterIndex(TPrinterDevice& device, int index, bool showMessage);

// The current printer takes labels (name rules of dot_matrix_printers.h, or
// a tractor paper source).
bool IsDotMatrixPrinter(TPrinterDevice& device);
// The default printer, else the first other printer in list order that is a
// dot-matrix printer. False when none is (the last printer tried stays
// current) or no printer is installed.
bool SelectDotMatrixPrinter(TPrinterDevice& device);
// The installed printers that take labels, in list order; each is made
// current to be asked, and the printer current before is current again.
std::vector<int> DotMatrixPrinterIndexes(TPrinterDevice& device);

}  // namespace kv
