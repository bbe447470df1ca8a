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

#include "nesting/job_and_default_files.h"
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

}  // namespace
}  // namespace kv
