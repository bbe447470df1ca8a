// The shop's default files, saved beside a job's values "as the default too"
// (or on their own: the grades, the price units), while another member of
// the group renames the system folder away and puts at its name a link to a
// tree of theirs laid out the same, just before any one call of the save:
// nothing behind the link is written, and a save that did not write its
// default says why, naming the system folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "nesting/buy_list_options.h"
#include "nesting/job_and_default_files.h"
#include "nesting/length_nesting_values.h"
#include "nesting/plate_nesting_values.h"
#include "nesting/shearing_thresholds.h"
#include "processing/extended_estimating_values.h"
#include "processing/price_unit_routines.h"
#include "shared/kv_error.h"
#include "store/default_grades.h"
#include "store/job_paths.h"
#include "store/piece_mark_scheme.h"
#include "support/members_link_at_every_call.h"
#include "support/scripted_user_messages.h"
#include "support/temp_folder.h"

namespace kv {
namespace {

constexpr int kFolder = 7;
constexpr int kJob = 1;

TEST(DefaultFilesOfMembers, NothingIsWrittenWhereAMembersLinkAtTheSystemFolderLeads) {
  struct Case {
    const char* what;
    std::function<std::string(const std::string& root)> defaultFile;
    std::function<void(const std::string& root)> save;
  };
  const Case cases[] = {
      {"the length nesting values", GetDefaultLengthNestingValuesPath,
       [](const std::string& root) {
         WriteJobAndDefaultFiles(GetLengthNestingValuesPath(root, kFolder, kJob),
                                 GetDefaultLengthNestingValuesPath(root), "new", true);
       }},
      {"the shearing thresholds", DefaultShearingThresholdsFileName,
       [](const std::string& root) {
         SaveShearingThresholds(root, kFolder, kJob, TShearingThresholds{}, true);
       }},
      {"the extended estimating values", DefaultExtendedEstimatingFileName,
       [](const std::string& root) {
         WriteExtendedEstimatingValues(root, kFolder, kJob, extended_estimating_record{}, true);
       }},
      {"the piece mark scheme", GetDefaultPieceMarkSchemePath,
       [](const std::string& root) { WritePieceMarkScheme(root, kFolder, kJob, true, true); }},
      {"the default grades", GetDefaultGradesPath,
       [](const std::string& root) {
         WriteDefaultGrades(root, kFolder, kJob, true, TDefaultGradePrefixList{}, TDefaultGradeList{},
                            TDefaultGradeSuffixList{});
       }},
      {"the price units", PriceUnitsFilePath,
       [](const std::string& root) {
         // Its failures are shown, not raised: what is shown is what it says.
         test::ScriptedUserMessages messages;
         messages.AnswerAllWithDefault();
         WritePriceUnitsFile(root, TPriceUnitArray{});
         if (!messages.Texts().empty()) throw KvError(messages.Texts().front());
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::MembersLinkSweep sweep;
    sweep.lay = [&](const std::string& root, const std::string& theirs) {
      for (const std::string& at : {root, theirs}) {
        std::filesystem::create_directories(GetFolderDirectory(at, kFolder));
        test::WriteFileBytes(c.defaultFile(at), "old");
      }
    };
    sweep.linkAt = "";
    sweep.run = c.save;
    sweep.undisturbed = [&](const std::string& root, const std::string& message) {
      EXPECT_EQ(message, "");
      EXPECT_NE(test::ReadFileBytes(c.defaultFile(root)), "old");
    };
    // Theirs keeps every byte (the sweep checks); a save refused says the
    // system folder is no longer the one it opened.
    sweep.check = [&](const std::string& place, const std::string& message) {
      if (!message.empty()) {
        EXPECT_NE(message.find(place + "/Shop"), std::string::npos) << message;
      }
    };
    test::AtEveryCallPutAMembersLink(sweep);
  }
}

// The shop's defaults read while another member has put a link at a
// default file's own name in the system folder, leading to a file of theirs
// (the runner's private file, in a shop) or to /dev/zero: nothing is read
// through it, and the read says so, naming the link.
TEST(DefaultFilesOfMembers, NoDefaultIsReadThroughAMembersLinkAtItsName) {
  struct Case {
    const char* what;
    std::function<std::string(const std::string& root)> defaultFile;
    // The default's bytes, in ours and in theirs.
    std::function<std::string(bool ours)> bytes;
    // The read, what it read told as text; a read that tells a failure
    // rather than raising it raises it here.
    std::function<std::string(const std::string& root)> read;
  };
  const auto lengthValues = [](bool ours) {
    TLengthNestingValues values;
    values.StockLengths[1][0] = ours ? 1920 : 5760;
    return EncodeLengthNestingValues(values);
  };
  const Case cases[] = {
      {"the length nesting defaults", GetDefaultLengthNestingValuesPath, lengthValues,
       [](const std::string& root) {
         TLengthNestingValues values;
         std::string reason;
         if (ReadLengthNestingValues(root, kFolder, kJob, values, &reason) ==
             LengthNestingValuesSource::DefaultUnreadable)
           throw KvError(reason);
         return std::to_string(values.StockLengths[1][0]);
       }},
      {"the plate stock defaults", DefaultPlateStockFileName,
       [](bool ours) {
         TPlateNestingValues values;
         values.AbsoluteLongestStock = ours ? 100 : 900;
         return PlateNestingValuesBytes(values);
       },
       [](const std::string& root) {
         return std::to_string(ReadPlateNestingValues(root, kFolder, kJob, {}).AbsoluteLongestStock);
       }},
      {"the shearing thresholds", DefaultShearingThresholdsFileName,
       [](bool ours) {
         TShearingThresholds thresholds;
         thresholds.Families[0].MinimumThickness = ours ? 0.25 : 0.5;
         return ShearingThresholdsText(thresholds);
       },
       [](const std::string& root) {
         return ShearingThresholdsText(ReadShearingThresholds(root, kFolder, kJob));
       }},
      {"the extended estimating values", DefaultExtendedEstimatingFileName,
       [](bool ours) {
         extended_estimating_record values;
         SetDefaultExtendedEstimatingValues(values);
         values.coat_info[0].name = ours ? "OURS" : "THEIRS";
         return ExtendedEstimatingValuesText(values);
       },
       [](const std::string& root) {
         test::ScriptedUserMessages messages;
         messages.AnswerAllWithDefault();
         return ReadExtendedEstimatingValues(root, kFolder, kJob).coat_info[0].name;
       }},
      {"the piece mark scheme", GetDefaultPieceMarkSchemePath,
       [](bool ours) { return std::string(ours ? "N\r\n" : "A\r\n"); },
       [](const std::string& root) {
         return std::string(ReadPieceMarkScheme(root, kFolder, kJob) ? "N" : "A");
       }},
      {"the default grades", GetDefaultGradesPath,
       [](bool ours) {
         TDefaultGradePrefixList prefixes;
         TDefaultGradeList grades;
         TDefaultGradeSuffixList suffixes;
         SetBuiltInDefaultGrades(prefixes, grades, suffixes);
         grades[1] = ours ? 36 : 99;
         return EncodeDefaultGrades(prefixes, grades, suffixes);
       },
       [](const std::string& root) {
         TDefaultGradePrefixList prefixes;
         TDefaultGradeList grades;
         TDefaultGradeSuffixList suffixes;
         LoadDefaultGrades(root, kFolder, kJob, prefixes, grades, suffixes);
         return std::to_string(grades[1]);
       }},
      {"the price units", PriceUnitsFilePath,
       [](bool ours) {
         TPriceUnitArray units{};
         units[1] = ours ? puEach : pu100;
         return PriceUnitsFileBytes(units);
       },
       [](const std::string& root) {
         // Its failures are shown, not raised: what is shown is what it says.
         test::ScriptedUserMessages messages;
         messages.AnswerAllWithDefault();
         TPriceUnitArray units{};
         ReadPriceUnitsFile(root, units);
         if (!messages.Texts().empty()) throw KvError(messages.Texts().front());
         return std::to_string(units[1]);
       }},
      {"the buy list options", DefaultBuyListOptionsFileName,
       [](bool ours) {
         TBuyListIndicators indicators = AllBuyListOptionsSet();
         indicators[1] = ours;
         return BuyListIndicatorsBytes(indicators);
       },
       [](const std::string& root) {
         TBuyListIndicators indicators{};
         std::string reason;
         if (ReadBuyListIndicators(root, kFolder, kJob, indicators, &reason) ==
             BuyListOptionsSource::DefaultUnreadable)
           throw KvError(reason);
         return BuyListIndicatorsBytes(indicators);
       }},
  };
  for (const Case& c : cases) {
    for (const char* leadsTo : {"", "/dev/zero"}) {
      SCOPED_TRACE(std::string(c.what) + ", a link leading to " + (*leadsTo ? leadsTo : "their file"));
      test::MembersFileLinkSweep sweep;
      sweep.lay = [&](const std::string& root, const std::string& theirs) {
        for (const std::string& at : {root, theirs}) {
          std::filesystem::create_directories(GetFolderDirectory(at, kFolder));
          test::WriteFileBytes(c.defaultFile(at), c.bytes(at == root));
        }
      };
      sweep.folder = "";
      sweep.leadsTo = [leadsTo](const std::string&) { return std::string(leadsTo); };
      sweep.run = c.read;
      sweep.check = [&](const std::string& root, const std::string& name, const std::string&,
                        const std::string&) { EXPECT_EQ(root + "/" + name, c.defaultFile(root)); };
      test::AtEachFileNamePutAMembersLink(sweep);
    }
  }
}

}  // namespace
}  // namespace kv
