#pragma once
// The reads of the shop's default files in the system folder, each with the
// default's bytes as the shop keeps them and as another user keeps theirs,
// and what the read took from it told as text: one table for the tests that
// put a member's link at a default's name, in the test's own process and in
// a helper program run as another user of the shop (kv_nesting_files_at).
#include <functional>
#include <string>
#include <vector>

#include "nesting/buy_list_options.h"
#include "nesting/length_nesting_values.h"
#include "nesting/length_values_editing.h"
#include "nesting/plate_nesting_values.h"
#include "nesting/shearing_thresholds.h"
#include "processing/extended_estimating_values.h"
#include "processing/price_unit_routines.h"
#include "shared/kv_error.h"
#include "shared/user_messages.h"
#include "store/default_grades.h"
#include "store/job_paths.h"
#include "store/piece_mark_scheme.h"

namespace kv::test {

struct DefaultFileRead {
  // The helper program's name for the read.
  const char* operation;
  const char* what;
  std::function<std::string(const std::string& root)> defaultFile;
  // The default's bytes, the shop's or another user's.
  std::function<std::string(bool ours)> bytes;
  // What the read took, told as text; a read that tells a failure rather
  // than raising it raises it here.
  std::function<std::string(const std::string& root)> read;
};

// Records the messages shown while it stands, each answered with its
// default button; the one installed before comes back after.
class ShownMessagesRecord final : public UserMessages {
 public:
  ShownMessagesRecord() : previous_(&Messages()) { SetUserMessages(this); }
  ~ShownMessagesRecord() override { SetUserMessages(previous_); }
  ShownMessagesRecord(const ShownMessagesRecord&) = delete;
  ShownMessagesRecord& operator=(const ShownMessagesRecord&) = delete;

  MessageButton Show(const MessageRequest& request) override {
    texts_.push_back(request.text);
    return request.defaultButton;
  }
  void Beep() override {}
  // Raises the first message shown, as the read's failure.
  void RaiseAnyShown() const {
    if (!texts_.empty()) throw KvError(texts_.front());
  }

 private:
  UserMessages* previous_;
  std::vector<std::string> texts_;
};

// The reads for the job of the folder, which has no file of its own for any
// of them, so that each reads the default.
inline std::vector<DefaultFileRead> DefaultFileReads(int folder, int job) {
  const auto lengthValues = [](bool ours) {
    TLengthNestingValues values;
    values.StockLengths[1][0] = ours ? 1920 : 5760;
    return EncodeLengthNestingValues(values);
  };
  const auto lengthRead = [](LengthNestingValuesSource source, const TLengthNestingValues& values,
                             const std::string& reason) {
    if (source == LengthNestingValuesSource::DefaultUnreadable) throw KvError(reason);
    return std::to_string(values.StockLengths[1][0]);
  };
  return {
      {"length-nesting-defaults", "the length nesting defaults", GetDefaultLengthNestingValuesPath,
       lengthValues,
       [=](const std::string& root) {
         TLengthNestingValues values;
         std::string reason;
         const LengthNestingValuesSource source = ReadLengthNestingValues(root, folder, job, values, &reason);
         return lengthRead(source, values, reason);
       }},
      {"length-nesting-defaults-loaded", "the length nesting defaults loaded for the job",
       GetDefaultLengthNestingValuesPath, lengthValues,
       [=](const std::string& root) {
         TLengthNestingValues values;
         std::string reason;
         const LengthNestingValuesSource source =
             LoadLengthNestingDefaults(root, folder, job, values, &reason);
         return lengthRead(source, values, reason);
       }},
      {"plate-stock-defaults", "the plate stock defaults", DefaultPlateStockFileName,
       [](bool ours) {
         TPlateNestingValues values;
         values.AbsoluteLongestStock = ours ? 100 : 900;
         return PlateNestingValuesBytes(values);
       },
       [=](const std::string& root) {
         return std::to_string(ReadPlateNestingValues(root, folder, job, {}).AbsoluteLongestStock);
       }},
      {"shearing-thresholds", "the shearing thresholds", DefaultShearingThresholdsFileName,
       [](bool ours) {
         TShearingThresholds thresholds;
         thresholds.Families[0].MinimumThickness = ours ? 0.25 : 0.5;
         return ShearingThresholdsText(thresholds);
       },
       [=](const std::string& root) {
         return ShearingThresholdsText(ReadShearingThresholds(root, folder, job));
       }},
      {"extended-estimating-values", "the extended estimating values", DefaultExtendedEstimatingFileName,
       [](bool ours) {
         extended_estimating_record values;
         SetDefaultExtendedEstimatingValues(values);
         values.coat_info[0].name = ours ? "OURS" : "THEIRS";
         return ExtendedEstimatingValuesText(values);
       },
       [=](const std::string& root) {
         // An unreadable file is shown, and the read goes on with none.
         const ShownMessagesRecord shown;
         const std::string name = ReadExtendedEstimatingValues(root, folder, job).coat_info[0].name;
         shown.RaiseAnyShown();
         return name;
       }},
      {"piece-mark-scheme", "the piece mark scheme", GetDefaultPieceMarkSchemePath,
       [](bool ours) { return std::string(ours ? "N\r\n" : "A\r\n"); },
       [=](const std::string& root) {
         return std::string(ReadPieceMarkScheme(root, folder, job) ? "N" : "A");
       }},
      {"default-grades", "the default grades", GetDefaultGradesPath,
       [](bool ours) {
         TDefaultGradePrefixList prefixes;
         TDefaultGradeList grades;
         TDefaultGradeSuffixList suffixes;
         SetBuiltInDefaultGrades(prefixes, grades, suffixes);
         grades[1] = ours ? 36 : 99;
         return EncodeDefaultGrades(prefixes, grades, suffixes);
       },
       [=](const std::string& root) {
         TDefaultGradePrefixList prefixes;
         TDefaultGradeList grades;
         TDefaultGradeSuffixList suffixes;
         LoadDefaultGrades(root, folder, job, prefixes, grades, suffixes);
         return std::to_string(grades[1]);
       }},
      {"price-units", "the price units", PriceUnitsFilePath,
       [](bool ours) {
         TPriceUnitArray units{};
         units[1] = ours ? puEach : pu100;
         return PriceUnitsFileBytes(units);
       },
       [](const std::string& root) {
         // Its failures are shown, not raised: what is shown is what it says.
         const ShownMessagesRecord shown;
         TPriceUnitArray units{};
         ReadPriceUnitsFile(root, units);
         shown.RaiseAnyShown();
         return std::to_string(units[1]);
       }},
      {"buy-list-options", "the buy list options", DefaultBuyListOptionsFileName,
       [](bool ours) {
         TBuyListIndicators indicators = AllBuyListOptionsSet();
         indicators[1] = ours;
         return BuyListIndicatorsBytes(indicators);
       },
       [=](const std::string& root) {
         TBuyListIndicators indicators{};
         std::string reason;
         if (ReadBuyListIndicators(root, folder, job, indicators, &reason) ==
             BuyListOptionsSource::DefaultUnreadable)
           throw KvError(reason);
         return BuyListIndicatorsBytes(indicators);
       }},
  };
}

}  // namespace kv::test
