// A job's nesting files read, set aside and put back, and a nest's results,
// work files and Stocks file written, read and deleted, while another member
// of the group renames the job's folder (or Data) away and puts a link to a
// tree of theirs at its name, just before any one call of the run: nothing
// behind the link is written, renamed or deleted, nothing of theirs is read
// as the job's, and a run that changes files says the folder is no longer
// the one opened unless the member acted once its last look began.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QString>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "nesting/buy_list_generator.h"
#include "nesting/buy_list_options.h"
#include "nesting/inventory_update.h"
#include "nesting/length_nest_files.h"
#include "nesting/length_nesting_values.h"
#include "nesting/length_values_editing.h"
#include "nesting/nest_run_fixture.h"
#include "nesting/nest_work_folder.h"
#include "nesting/nested_list_report.h"
#include "nesting/nesting_run.h"
#include "nesting/plate_nesting_engine.h"
#include "nesting/plate_nesting_files.h"
#include "nesting/plate_nesting_report.h"
#include "nesting/shearing_thresholds.h"
#include "platform/posix_io.h"
#include "reports/printout_info.h"
#include "shared/file_name_of_path.h"
#include "shared/kv_error.h"
#include "shared/scope_exit.h"
#include "store/job_files.h"
#include "store/job_paths.h"
#include "store/opened_job_folder.h"
#include "support/fake_sleeper.h"
#include "support/job_folder_last_look_watch.h"
#include "support/members_link_at_every_call.h"
#include "support/required_tools.h"
#include "support/run_held_at_hand_over.h"
#include "support/shop_users.h"
#include "support/temp_folder.h"

namespace kv {
namespace {

constexpr int kFolder = 12;
constexpr int kJob = 2;

// The first stock length of type 1, in feet, in ours and in theirs, and in
// the defaults of the system folder.
int FirstStockFeet(bool ours) { return ours ? 20 : 30; }
constexpr int kDefaultFirstStockFeet = 10;

std::string LengthValuesBytes(int firstStockFeet) {
  TLengthNestingValues values;
  values.StockLengths[1][0] = firstStockFeet * 192;
  return EncodeLengthNestingValues(values);
}

// Where a load of the defaults sets the job's length values aside.
std::string AsideOf(const std::string& path) { return path.substr(0, path.size() - 1) + "~"; }

std::string BuyListBytes(bool ours) { return ours ? "1010101010101010" : "0000000000000000"; }

// The thinnest plate of the first family that is sheared, in inches, in
// ours and in theirs, and in the defaults of the system folder.
double FirstShearedThickness(bool ours) { return ours ? 0.25 : 0.5; }
constexpr double kDefaultFirstShearedThickness = 0.125;

std::string ThresholdsBytes(double firstMinimum) {
  TShearingThresholds thresholds;
  thresholds.Families[0].MinimumThickness = firstMinimum;
  return ShearingThresholdsText(thresholds);
}

// A plate nesting result that nested no type; theirs is damaged, so that a
// buy list or report that reads it as the job's cannot pass for one that
// read ours.
std::string PlateResultBytes(bool ours) {
  if (!ours) return std::string(6, '\0');
  PlateWordWriter words("Plates_0002.Nst");
  for (const int word : {0, 0, 0, kEndOfPlateType, kEndOfPlateType, kEndOfPlateType}) words.Put(word, "word");
  return words.Bytes();
}

// A length nesting result that nested nothing; theirs is damaged alike.
std::string LengthResultBytes(bool ours) { return ours ? EncodeLengthNestResult({}) : std::string(1, '\7'); }

// The job's nesting files, each telling whose tree it lies in, a set-aside
// copy of its length values an earlier load left beside them, and the
// defaults.
void LayJob(const std::string& at, bool ours) {
  std::filesystem::create_directories(GetFolderDirectory(at, kFolder));
  const std::string values = GetLengthNestingValuesPath(at, kFolder, kJob);
  test::WriteFileBytes(values, LengthValuesBytes(FirstStockFeet(ours)));
  test::WriteFileBytes(AsideOf(values), LengthValuesBytes(40));
  test::WriteFileBytes(BuyListOptionsFileName(at, kFolder, kJob), BuyListBytes(ours));
  test::WriteFileBytes(GetDefaultLengthNestingValuesPath(at), LengthValuesBytes(kDefaultFirstStockFeet));
  test::WriteFileBytes(ShearingThresholdsFileName(at, kFolder, kJob),
                       ThresholdsBytes(FirstShearedThickness(ours)));
  test::WriteFileBytes(DefaultShearingThresholdsFileName(at), ThresholdsBytes(kDefaultFirstShearedThickness));
  test::WriteFileBytes(GetJobTypesPath(at, kFolder, kJob), JobTypesFileBytes('E', TTypesPresent{}));
  test::WriteFileBytes(LengthNestingResultFileName(at, kFolder, kJob), LengthResultBytes(ours));
  test::WriteFileBytes(PlateNestingResultFileName(at, kFolder, kJob), PlateResultBytes(ours));
}

// What run reads from a job laid as ours, undisturbed.
std::string ReadFromOurs(const std::function<std::string(const std::string& root)>& run) {
  test::TempFolder place;
  const std::string root = place.Path() + "/Shop";
  LayJob(root, true);
  return run(root);
}

TEST(NestingFilesOfMembers, NothingAMembersLinkLeadsToIsChangedOrReadAndTheRunSaysSo) {
  struct Case {
    const char* what;
    const char* linkAt;
    bool changes;  // a run that changes files, which must tell a folder that left its name
    // What the run read, told as text, and what it reads from the tree as laid.
    std::function<std::string(const std::string& root)> run;
    std::string ours;
  };
  const auto lengthValues = [](const std::string& root) {
    TLengthNestingValues values;
    std::string reason;
    const LengthNestingValuesSource source = ReadLengthNestingValues(root, kFolder, kJob, values, &reason);
    return std::to_string(static_cast<int>(source)) + " " + std::to_string(values.StockLengths[1][0]) + " " +
           reason;
  };
  const auto buyList = [](const std::string& root) {
    TBuyListIndicators indicators{};
    std::string reason;
    const BuyListOptionsSource source = ReadBuyListIndicators(root, kFolder, kJob, indicators, &reason);
    return std::to_string(static_cast<int>(source)) + " " + BuyListIndicatorsBytes(indicators) + " " + reason;
  };
  const auto loadDefaults = [](const std::string& root) {
    TLengthNestingValues values;
    std::string reason;
    const LengthNestingValuesSource source = LoadLengthNestingDefaults(root, kFolder, kJob, values, &reason);
    return std::to_string(static_cast<int>(source)) + " " + std::to_string(values.StockLengths[1][0]) + " " +
           reason;
  };
  const auto thresholds = [](const std::string& root) {
    return ShearingThresholdsText(ReadShearingThresholds(root, kFolder, kJob));
  };
  const auto buyListMade = [](const std::string& root) {
    const TMaterialList none;
    const TBuyList list =
        GenerateBuyList({root, kFolder, kJob, 'E', &none, 0}, AllBuyListOptionsSet(), [](int, long long) {});
    return std::to_string(list.LengthsWereNested) + " " + std::to_string(list.PlatesWereNested) + " " +
           std::to_string(list.Lines.size());
  };
  // The nested report as its dialog runs it: the lengths' list, then the
  // plates'; the print file lies outside the data tree.
  const auto nestedReport = [](const std::string& root) {
    test::TempFolder out;
    TPrintoutInfo info;
    SetPrintoutInfoDefaults(out.Path(), info, true, false);
    TPrintFile file;
    TNestedReportRun run{file, out.Path() + "/print", false, {}};
    TNestedUnits units;
    const TNestedReportJob job{root, kFolder, kJob, {}};
    const ScopeExit close([&] {
      if (file.IsOpen()) file.Close();
    });
    int status = PrintNestedListReport(false, info, job, run, units);
    const std::string list = std::to_string(status);
    if (status == kNestedReportPlatesFollow) status = PrintPlateNestingReport(false, info, job, run, units);
    return list + " " + std::to_string(status);
  };
  const std::string defaultsRead = std::to_string(static_cast<int>(LengthNestingValuesSource::DefaultFile)) +
                                   " " + std::to_string(kDefaultFirstStockFeet * 192) + " ";
  const std::string lengthOurs = std::to_string(static_cast<int>(LengthNestingValuesSource::JobFile)) + " " +
                                 std::to_string(FirstStockFeet(true) * 192) + " ";
  const std::string buyListOurs =
      std::to_string(static_cast<int>(BuyListOptionsSource::JobFile)) + " " + BuyListBytes(true) + " ";
  const Case cases[] = {
      {"the length nesting values read", "Data/Data_0012", false, lengthValues, lengthOurs},
      {"the length nesting values read", "Data", false, lengthValues, lengthOurs},
      {"the buy list options read", "Data/Data_0012", false, buyList, buyListOurs},
      {"the buy list options read", "Data", false, buyList, buyListOurs},
      {"the length nesting defaults loaded", "Data/Data_0012", true, loadDefaults, defaultsRead},
      {"the length nesting defaults loaded", "Data", true, loadDefaults, defaultsRead},
      {"the shearing thresholds read", "Data/Data_0012", false, thresholds,
       ThresholdsBytes(FirstShearedThickness(true))},
      {"the shearing thresholds read", "Data", false, thresholds,
       ThresholdsBytes(FirstShearedThickness(true))},
      {"the buy list made from the nesting results", "Data/Data_0012", false, buyListMade,
       ReadFromOurs(buyListMade)},
      {"the buy list made from the nesting results", "Data", false, buyListMade, ReadFromOurs(buyListMade)},
      {"the nested report printed", "Data/Data_0012", false, nestedReport, ReadFromOurs(nestedReport)},
      {"the nested report printed", "Data", false, nestedReport, ReadFromOurs(nestedReport)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.what) + ", a link at " + c.linkAt);
    std::string read;
    test::JobFolderLastLookWatch lastLook;
    test::MembersLinkSweep sweep;
    sweep.lay = [](const std::string& root, const std::string& theirs) {
      LayJob(root, true);
      LayJob(theirs, false);
    };
    sweep.linkAt = c.linkAt;
    lastLook.Watch(sweep, [&](const std::string& root) {
      read.clear();
      read = c.run(root);
    });
    sweep.undisturbed = [&](const std::string& root, const std::string& message) {
      EXPECT_EQ(message, "");
      EXPECT_EQ(read, c.ours);
      // A load of the defaults leaves the job's own values at their name,
      // and the stale copy beside them gone.
      const std::string values = GetLengthNestingValuesPath(root, kFolder, kJob);
      EXPECT_EQ(test::ReadFileBytes(values), LengthValuesBytes(FirstStockFeet(true)));
      EXPECT_EQ(std::filesystem::exists(AsideOf(values)), !c.changes);
    };
    sweep.check = [&](const std::string& place, const std::string& message) {
      if (message.empty() && (!c.changes || lastLook.LinkedDuringLastLook())) {
        EXPECT_EQ(read, c.ours);
        return;
      }
      // Refused, naming the job's folder.
      EXPECT_NE(message.find("The job's folder " + place + "/Shop/Data/Data_0012"), std::string::npos)
          << message;
    };
    test::AtEveryCallPutAMembersLink(sweep);
  }
}

// A job nested, with an earlier plate nest's result and the Stocks file of
// a nest from the in-house inventory beside it in its folder (the work
// folder of a job on a local disk), laid once and copied to each place.
class NestedJobTemplate {
 public:
  // morePlates: plates of the job besides one that the stock sheet holds.
  explicit NestedJobTemplate(const std::vector<TMaterialItem>& morePlates = {}) {
    std::vector<TMaterialItem> lines{test::Beam("B1", 3, 10 * test::kNestFoot),
                                     test::Plate("P1", 2, 24 * test::kNestInch, 30 * test::kNestInch)};
    lines.insert(lines.end(), morePlates.begin(), morePlates.end());
    job_.Write(lines);
    job_.Sort();
    job_.WriteStockJob(test::kInHouseJob, {test::Beam("", 4, 32 * test::kNestFoot)});
    const TLengthNestingRunResult run = LengthNestingOfJob(LengthInput(Root()), LengthControl());
    EXPECT_FALSE(run.Outcome.Aborted);
    EXPECT_TRUE(std::filesystem::exists(StocksOf(Root())));
    test::WriteFileBytes(job_.PlateResult(), std::string(6, '\0'));
  }
  const std::string& Root() const { return job_.root.Path(); }
  void LayAt(const std::string& at) const {
    std::filesystem::copy(Root(), at, std::filesystem::copy_options::recursive);
  }

  static std::string WorkFolderOf(const std::string& root) {
    return GetFolderDirectory(root, test::kNestFolder);
  }
  static std::string StocksOf(const std::string& root) {
    return BuildStocksFileName(WorkFolderOf(root), "4711", GetJobFileSuffix(test::kNestJob));
  }
  static TLengthNestingRunInput LengthInput(const std::string& root) {
    TLengthNestingRunInput input;
    input.Jobs = {root, test::kNestFolder, test::kNestJob, test::kStockFolder, test::kInHouseJob, 0, 0};
    input.Options.InventorySource = TInventorySource::InHouseInventory;
    input.Options.RemoveInHouseStocks = true;
    input.Options.InventoryAddBackMode = TInventoryAddBackMode::InHouseDropsOnly;
    input.Options.MinDropLengthToAddBackInFeet = 0;
    input.StocksFileName = StocksOf(root);
    return input;
  }
  static TLengthNestingRunControl LengthControl() {
    TLengthNestingRunControl control;
    control.Limits.StepsPerSecond = 1000;
    return control;
  }

 private:
  test::NestJobOnDisk job_;
};

// The names of the plate nesting run's work files in the job's folder.
bool AnyPlateWorkFileIn(const std::string& folder) {
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.path().filename().string().rfind("4711_Plate-", 0) == 0) return true;
  return false;
}

// A nest's runs on the job's folder and its work folder (the same), each
// while a member links the job's folder or Data away just before any one
// call: nothing behind the link is written, renamed, deleted or read as the
// nest's, and a run that changes files says the job's folder is no longer
// the one opened (or could not be opened) unless the member acted once its
// last look began.
TEST(NestingFilesOfMembers, ANestsRunsGetNothingOfAMembersLinkAndSaySo) {
  const NestedJobTemplate nested;
  const auto exists = [](const std::string& path) { return std::filesystem::exists(path); };
  const auto lengthResult = [](const std::string& root) {
    return LengthNestingResultFileName(root, test::kNestFolder, test::kNestJob);
  };
  const auto plateResult = [](const std::string& root) {
    return PlateNestingResultFileName(root, test::kNestFolder, test::kNestJob);
  };
  struct Case {
    const char* what;
    std::function<void(const std::string& root)> run;
    // What the run leaves undisturbed.
    std::function<void(const std::string& root)> leaves;
    // For a run that changes no file of the nest's job as the job's: what
    // it did, told as text, from the data folder (Data, wherever it went);
    // it may rightly say nothing once it read what it opened.
    std::function<std::string(const std::string& data)> did = {};
  };
  const Case cases[] = {
      {"the plate nesting of the job",
       [](const std::string& root) {
         NestingRunControl control;
         control.WorkStepsPerSecond = 20;
         PlateNestingOfJob(root, test::kNestFolder, test::kNestJob, NestedJobTemplate::WorkFolderOf(root),
                           "4711", 1, control);
       },
       [&](const std::string& root) {
         EXPECT_NE(test::ReadFileBytes(plateResult(root)), std::string(6, '\0'));
         EXPECT_FALSE(AnyPlateWorkFileIn(NestedJobTemplate::WorkFolderOf(root)));
       }},
      {"the length nesting of the job",
       [&](const std::string& root) {
         std::filesystem::remove(lengthResult(root));
         std::filesystem::remove(NestedJobTemplate::StocksOf(root));
         LengthNestingOfJob(NestedJobTemplate::LengthInput(root), NestedJobTemplate::LengthControl());
       },
       [&](const std::string& root) {
         EXPECT_TRUE(exists(lengthResult(root)));
         EXPECT_TRUE(exists(NestedJobTemplate::StocksOf(root)));
       }},
      {"an aborted nest's files removed",
       [](const std::string& root) {
         RemoveAbortedNestFiles(root, test::kNestFolder, test::kNestJob, NestedJobTemplate::StocksOf(root));
       },
       [&](const std::string& root) {
         EXPECT_FALSE(exists(lengthResult(root)));
         EXPECT_FALSE(exists(plateResult(root)));
         EXPECT_FALSE(exists(NestedJobTemplate::StocksOf(root)));
       }},
      {"the nest's Stocks file deleted",
       [](const std::string& root) { DeleteNestWorkFileWherePresent(NestedJobTemplate::StocksOf(root)); },
       [&](const std::string& root) { EXPECT_FALSE(exists(NestedJobTemplate::StocksOf(root))); }},
      {"the in-house inventory updated from the Stocks file",
       [](const std::string& root) {
         UpdateInHouseInventory(GetFolderDirectory(root, test::kStockFolder),
                                GetJobFileSuffix(test::kInHouseJob), NestedJobTemplate::StocksOf(root));
       },
       [&](const std::string& root) { EXPECT_FALSE(exists(NestedJobTemplate::StocksOf(root))); },
       [](const std::string& data) {
         std::string text;
         for (const auto& [name, bytes] :
              test::EveryNameBelow(data + "/" + FileNameOfPath(GetFolderDirectory({}, test::kStockFolder))))
           text += name + "=" + bytes + "\n";
         return text;
       }},
  };
  for (const Case& c : cases) {
    for (const char* linkAt : {"Data/Data_0001", "Data"}) {
      SCOPED_TRACE(std::string(c.what) + ", a link at " + linkAt);
      test::JobFolderLastLookWatch lastLook;
      test::MembersLinkSweep sweep;
      sweep.lay = [&](const std::string& root, const std::string& theirs) {
        nested.LayAt(root);
        nested.LayAt(theirs);
        // Theirs records no stock taken: read as the nest's, it would leave
        // the inventory as it was.
        test::WriteFileBytes(NestedJobTemplate::StocksOf(theirs), "");
      };
      sweep.linkAt = linkAt;
      lastLook.Watch(sweep, c.run);
      std::string didUndisturbed;
      sweep.undisturbed = [&](const std::string& root, const std::string& message) {
        EXPECT_EQ(message, "");
        c.leaves(root);
        if (c.did) didUndisturbed = c.did(root + "/Data");
      };
      sweep.check = [&](const std::string& place, const std::string& message) {
        if (message.empty() && c.did) {
          const std::string data = place + "/Shop/" + (std::string(linkAt) == "Data" ? "Data moved" : "Data");
          EXPECT_EQ(c.did(data), didUndisturbed);
          return;
        }
        if (message.empty()) {
          EXPECT_TRUE(lastLook.LinkedDuringLastLook());
          return;
        }
        EXPECT_NE(message.find("The job's folder " + place + "/Shop/Data/Data_000"), std::string::npos)
            << message;
      };
      test::AtEveryCallPutAMembersLink(sweep);
    }
  }
}

// A member's link, put before a nest, at the name of each file the nest
// opens or looks at in the job's folder (its work folder too), and at the
// names of the plate nest's work files, which the nest makes anew: nothing
// is written or read through it, and the nest refuses, naming the link,
// unless it replaced the name by a file of its own.
TEST(NestingFilesOfMembers, ALinkAtTheNameOfAFileANestReachesIsNeverFollowed) {
  const NestedJobTemplate nested;
  const auto workFile = [](const char* extension) {
    return FileNameOfPath(PlateNestingWorkFileName("", "4711", test::kNestJob, extension));
  };
  const auto lengthResult =
      FileNameOfPath(LengthNestingResultFileName("", test::kNestFolder, test::kNestJob));
  const auto plateResult = FileNameOfPath(PlateNestingResultFileName("", test::kNestFolder, test::kNestJob));
  const auto stocks = FileNameOfPath(NestedJobTemplate::StocksOf(""));
  struct Case {
    const char* what;
    std::function<void(const std::string& root)> run;
    std::vector<std::string> alsoAt;
    // The names the nest replaces by a file of its own.
    std::vector<std::string> replaced;
  };
  const Case cases[] = {
      {"the plate nesting of the job",
       [](const std::string& root) {
         NestingRunControl control;
         control.WorkStepsPerSecond = 20;
         PlateNestingOfJob(root, test::kNestFolder, test::kNestJob, NestedJobTemplate::WorkFolderOf(root),
                           "4711", 1, control);
       },
       {workFile(".Wip"), workFile(".Bst")},
       {plateResult}},
      {"the length nesting of the job",
       [&](const std::string& root) {
         LengthNestingOfJob(NestedJobTemplate::LengthInput(root), NestedJobTemplate::LengthControl());
       },
       {},
       {lengthResult, stocks}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::MembersFileLinkSweep sweep;
    sweep.lay = [&](const std::string& root, const std::string& theirs) {
      nested.LayAt(root);
      nested.LayAt(theirs);
    };
    sweep.folder = "Data/" + FileNameOfPath(GetFolderDirectory("", test::kNestFolder));
    sweep.alsoAt = c.alsoAt;
    sweep.run = [&c](const std::string& root) {
      c.run(root);
      return std::string();
    };
    sweep.mayPass = [&c](const std::string& name) {
      return std::find(c.replaced.begin(), c.replaced.end(), name) != c.replaced.end();
    };
    test::AtEachFileNamePutAMembersLink(sweep);
  }
}

// The plate nest's work files made while another member puts a link at the
// name just before the nest opens it: each is made anew, never opened where
// the link leads, and the nest says so. The file of the plates that cannot
// be nested is made only for a job with such a plate.
TEST(NestingFilesOfMembers, APlateNestsWorkFileIsMadeAnewNeverOpenedThroughALinkPutAtItsName) {
  const NestedJobTemplate nested;
  // A plate larger than the stock sheet either way round.
  const NestedJobTemplate withPlateNoSheetHolds(
      {test::Plate("P2", 1, 60 * test::kNestInch, 120 * test::kNestInch)});
  struct Case {
    const char* extension;
    const NestedJobTemplate& laid;
  };
  const Case cases[] = {{".Wip", nested}, {".Non", withPlateNoSheetHolds}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.extension);
    test::TempFolder place;
    test::TempFolder outside;
    test::FakeSleeper sleeper;
    const std::string root = place.Path() + "/Shop";
    c.laid.LayAt(root);
    const std::string secret = outside.Path() + "/private";
    test::WriteFileBytes(secret, "the runner's own");
    const std::string name =
        FileNameOfPath(PlateNestingWorkFileName("", "4711", test::kNestJob, c.extension));
    const std::string at = NestedJobTemplate::WorkFolderOf(root) + "/" + name;
    std::string message;
    bool linked = false;
    {
      posix::FaultInjector faults;
      faults.Before(
          posix::Call::Open,
          [&] {
            if (linked) return;
            linked = true;
            std::filesystem::create_symlink(secret, at);
          },
          0, name);
      try {
        NestingRunControl control;
        control.WorkStepsPerSecond = 20;
        PlateNestingOfJob(root, test::kNestFolder, test::kNestJob, NestedJobTemplate::WorkFolderOf(root),
                          "4711", 1, control);
      } catch (const KvError& e) {
        message = e.what();
      }
    }
    ASSERT_TRUE(linked);
    EXPECT_EQ(test::ReadFileBytes(secret), "the runner's own");
    EXPECT_NE(message.find(at + " is a link, which is not followed."), std::string::npos) << message;
  }
}

// Two real users of one shop's group on a local place, as README's shop
// steps make them: one works on a job's nesting files, held just before its
// first delete of one of them, while the other renames the job's folder
// away and puts at its name a link to the first user's own 0700 folder that
// holds the same names. That folder keeps every byte, and the run says the
// job's folder is no longer the one opened, never "done". Skipped, with the
// reason, without root, useradd or setpriv; with KV_REQUIRE_TEST_TOOLS=1
// that fails instead.
TEST(NestingFilesOfShopMembers, AMembersLinkToTheRunnersOwnFolderGetsNothingOfTheRun) {
  if (const std::string why = test::ShopUsers::Unavailable(); !why.empty())
    KV_SKIP_OR_FAIL_FOR_MISSING_TOOL(why);
  test::ShopUsers users;
  ASSERT_TRUE(users.Made());
  const gid_t shop = users.GroupId();
  ASSERT_NE(shop, static_cast<gid_t>(-1));
  const uid_t runner = test::ShopUsers::IdOf(users.First());
  const NestedJobTemplate nested;
  struct Case {
    const char* operation;
    int folder;
    int job;
    // Lays the job's tree at a root, as the run's or as the runner's own.
    std::function<void(const std::string& at, bool ours)> lay;
    // The file whose first delete the run is held before.
    std::function<std::string(const std::string& root)> heldAt;
  };
  const auto layNested = [&](const std::string& at, bool) {
    std::filesystem::create_directories(at);
    nested.LayAt(at);
  };
  const Case cases[] = {
      {"load-length-defaults", kFolder, kJob, LayJob,
       [](const std::string& root) { return AsideOf(GetLengthNestingValuesPath(root, kFolder, kJob)); }},
      {"plate-nest", test::kNestFolder, test::kNestJob, layNested,
       [](const std::string& root) {
         return PlateNestingResultFileName(root, test::kNestFolder, test::kNestJob);
       }},
      {"remove-aborted-nest", test::kNestFolder, test::kNestJob, layNested,
       [](const std::string& root) { return NestedJobTemplate::StocksOf(root); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.operation);
    test::TempFolder place;
    ASSERT_EQ(::chmod(place.Path().c_str(), 0755), 0);
    const std::string shared = place.Path() + "/Shared";
    const std::string root = shared + "/Shop";
    c.lay(root, true);
    test::GiveTreeToShop(shared, 0, shop);

    const std::string home = place.Path() + "/home-runner";
    const std::string membersHome = place.Path() + "/home-member";
    ASSERT_EQ(::mkdir(home.c_str(), 0700), 0);
    ASSERT_EQ(::chown(home.c_str(), runner, static_cast<gid_t>(-1)), 0);
    const std::string mine = home + "/Mine";
    c.lay(mine, false);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(mine))
      EXPECT_EQ(::lchown(entry.path().c_str(), runner, static_cast<gid_t>(-1)), 0);
    ASSERT_EQ(::chown(mine.c_str(), runner, static_cast<gid_t>(-1)), 0);
    ASSERT_EQ(::chmod(mine.c_str(), 0700), 0);
    const auto minesBefore = test::EveryNameBelow(mine);
    const std::string handOver = place.Path() + "/handover";
    ASSERT_EQ(::mkdir(handOver.c_str(), 0777), 0);
    ASSERT_EQ(::chmod(handOver.c_str(), 0777), 0);

    const std::string name = GetFolderDirectory(root, c.folder);
    const std::string target = GetFolderDirectory(mine, c.folder);
    const test::ShopUsers::Run ran = test::RunWithMembersActAtHandOver(
        users.First(), home, QStringLiteral(KV_TEST_HELPERS_DIR "/kv_nesting_files_at"),
        {QString::fromStdString(root), QString::number(c.folder), QString::number(c.job), c.operation,
         QString::fromStdString(FileNameOfPath(c.heldAt(root))), QString::fromStdString(handOver)},
        handOver, std::string("came to ") + FileNameOfPath(c.heldAt(root)), [&] {
          const test::ShopUsers::Run member =
              test::ShopUsers::RunAs(users.Second(), membersHome, "/bin/sh",
                                     {"-c", "mv \"$1\" \"$1 moved\" && ln -s \"$2\" \"$1\"", "sh",
                                      QString::fromStdString(name), QString::fromStdString(target)},
                                     60000);
          EXPECT_EQ(member.exitCode, 0) << member.errors;
        });
    EXPECT_TRUE(ran.ended) << ran.errors;
    EXPECT_EQ(test::EveryNameBelow(mine), minesBefore) << ran.output << ran.errors;
    EXPECT_NE(ran.output.find("The job's folder " + name + " is no longer the one opened"), std::string::npos)
        << ran.output << ran.errors;
  }
}

}  // namespace
}  // namespace kv
