#include "reports/printout_info_upgrade.h"

#include <algorithm>
#include <cstdint>

#include "files/atomic_file_save.h"
#include "files/file_folder_ops.h"
#include "files/file_variable.h"
#include "files/retrying_file_ops.h"
#include "reports/printout_info.h"
#include "shared/kv_error.h"
#include "shared/string_routines.h"
#include "store/job_paths.h"

namespace kv {
namespace {

// Fields of the old record, by byte offset.
class BinaryPrintoutRecord {
 public:
  explicit BinaryPrintoutRecord(const std::string& bytes) : bytes_(bytes) {}

  bool Boolean(std::size_t offset) const { return Byte(offset) != 0; }
  char Character(std::size_t offset) const { return static_cast<char>(Byte(offset)); }
  std::uint16_t Word(std::size_t offset) const {
    return static_cast<std::uint16_t>(Byte(offset) | (Byte(offset + 1) << 8));
  }
  // A length byte and up to capacity characters; a length beyond the
  // capacity comes from damage and reads no further than the field.
  std::string ShortString(std::size_t offset, std::size_t capacity) const {
    const std::size_t length = std::min<std::size_t>(Byte(offset), capacity);
    return bytes_.substr(offset + 1, length);
  }

 private:
  unsigned Byte(std::size_t offset) const { return static_cast<unsigned char>(bytes_[offset]); }
  const std::string& bytes_;
};

void CopyOldFields(const BinaryPrintoutRecord& r, TPrintoutInfo& info) {
  info.ReportScreenOutput = r.Boolean(256);
  info.ReportRedirectToTextFile = r.Boolean(257);
  info.ReportAppendExistingTextFile = r.Boolean(258);
  info.ReportTextFileName = r.ShortString(259, 255);
  info.TitleOnlyOnPage1 = r.Boolean(515);
  info.FontFace = r.ShortString(516, 64);
  info.UseColor = r.Boolean(581);
  std::uint16_t* words[] = {&info.PrinterPageWidthMinusMargins,
                            &info.PrinterPageHeightMinusMargins,
                            &info.PrinterXRes,
                            &info.PrinterYRes,
                            &info.LinesPerInch,
                            &info.LinesPerPage,
                            &info.NormalWidthCharsPerLine,
                            &info.DoubleWidthCharsPerLine,
                            &info.MaxUsablePageWidthInches};
  std::size_t offset = 582;
  for (std::uint16_t* word : words) {
    *word = r.Word(offset);
    offset += 2;
  }
  info.Contract = r.ShortString(767, 14);
  info.Project = r.ShortString(782, 855 - 782);
  info.Date = r.ShortString(856, 10);
  info.RegularReportRemarks = r.ShortString(867, 57);
  info.ShippingTicketRemarks = r.ShortString(925, 57);
  std::string* tickets[] = {&info.CustomerPo,    &info.ShipVia,     &info.ShipmentTrackingNum,
                            &info.ShipToLine1,   &info.ShipToLine2, &info.ShipToLine3,
                            &info.AttentionName, &info.JobPhone,    &info.BillToLine1,
                            &info.BillToLine2,   &info.BillToLine3};
  offset = 983;
  for (std::string* text : tickets) {
    *text = r.ShortString(offset, 25);
    offset += 26;
  }
  info.CompleteShipment = r.Boolean(1269);
  info.AlphaSortPieceMarks = r.Boolean(1271);
  info.WantExtraSummaryInfo = r.Boolean(1272);
  info.DecimalPlaces = r.Word(1273);
  info.ForceRoundUp = r.Boolean(1275);
  info.SortedReportStartEachTypeOnNewPage = r.Boolean(1276);
  info.SortedReportSummaryOnly = r.Boolean(1277);
  info.SortedReportSeparateSequenceSummaries = r.Boolean(1299);
  info.NestedReportStartEachTypeOnNewPage = r.Boolean(1300);
  info.NestedReportSummaryOnly = r.Boolean(1301);
  info.NestedReportPrintSummariesForExcludedTypes = r.Boolean(1323);
  info.NestedReportDupeMode = r.Character(1324);
}

}  // namespace

void UpgradeBinaryPrintoutInfoFile(const std::string& rootDir, int folderIndex, int jobIndex) {
  const std::string name = PrintoutInfoFileNameForJob(rootDir, folderIndex, jobIndex);
  if (FileExists(name).Absent()) return;
  FileVariable file;
  try {
    AssignFile(file, name);
    {
      ScopedOpenMode mode(kOpenModeReadDenyWrite);
      ResetWithRetries(file, kBinaryPrintoutInfoBytes);
    }
    // A file too short for the record cannot become longer by waiting.
    if (FileSize(file) < 1) throw KvError("The following file is too short: " + name);
    std::string bytes(kBinaryPrintoutInfoBytes, '\0');
    BlockReadWithRetries(file, bytes.data(), 1);
    CloseFileWithRetries(file);
    TPrintoutInfo info;
    SetPrintoutInfoDefaults(rootDir, info, true, false);
    CopyOldFields(BinaryPrintoutRecord(bytes), info);
    // By path, as the rest of the conversion: it runs in a work copy that
    // only this run's user can write (see its caller).
    SaveFileAtomically(name, PrintoutInfoFileBytes(info));
  } catch (KvError& e) {
    if (file.IsOpen()) CloseFileIgnoringErrors(file);
    // Only a record that cannot be converted is given up. A failure of the
    // file layer says nothing about the record: the file stays as it was,
    // and the upgrade fails on it.
    if (IsFileLayerFailure(e)) {
      e.SetMessage(AppendExceptionDetails(
          "The following printout options file could not be converted: " + LineBreak + name));
      throw;
    }
    DeleteFileIfPresent(name, true);
  }
}

}  // namespace kv
