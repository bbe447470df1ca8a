// A job's nesting files read while another member of the group renames the
// job's folder (or Data) away and puts a link to a tree of theirs at its
// name, just before any one call of the run: nothing behind the link is
// written, and nothing of theirs is read as the job's; a run refused says
// which job's folder it could not keep.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "nesting/buy_list_options.h"
#include "nesting/length_nesting_values.h"
#include "shared/kv_error.h"
#include "store/job_paths.h"
#include "support/members_link_at_every_call.h"
#include "support/temp_folder.h"

namespace kv {
namespace {

constexpr int kFolder = 12;
constexpr int kJob = 2;

// The first stock length of type 1, in feet, in ours and in theirs.
int FirstStockFeet(bool ours) { return ours ? 20 : 30; }

std::string BuyListBytes(bool ours) { return ours ? "1010101010101010" : "0000000000000000"; }

// The job's nesting files, each telling whose tree it lies in.
void LayJob(const std::string& at, bool ours) {
  std::filesystem::create_directories(GetFolderDirectory(at, kFolder));
  TLengthNestingValues values;
  values.StockLengths[1][0] = FirstStockFeet(ours) * 192;
  test::WriteFileBytes(GetLengthNestingValuesPath(at, kFolder, kJob), EncodeLengthNestingValues(values));
  test::WriteFileBytes(BuyListOptionsFileName(at, kFolder, kJob), BuyListBytes(ours));
}

TEST(NestingFilesOfMembers, NothingAMembersLinkLeadsToIsReadAsTheJobs) {
  struct Case {
    const char* what;
    const char* linkAt;
    // What the run read, told as text, and what the job's file as laid gives.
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
  const std::string lengthOurs = std::to_string(static_cast<int>(LengthNestingValuesSource::JobFile)) + " " +
                                 std::to_string(FirstStockFeet(true) * 192) + " ";
  const std::string buyListOurs =
      std::to_string(static_cast<int>(BuyListOptionsSource::JobFile)) + " " + BuyListBytes(true) + " ";
  const Case cases[] = {
      {"the length nesting values read", "Data/Data_0012", lengthValues, lengthOurs},
      {"the length nesting values read", "Data", lengthValues, lengthOurs},
      {"the buy list options read", "Data/Data_0012", buyList, buyListOurs},
      {"the buy list options read", "Data", buyList, buyListOurs},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.what) + ", a link at " + c.linkAt);
    std::string read;
    test::MembersLinkSweep sweep;
    sweep.lay = [](const std::string& root, const std::string& theirs) {
      LayJob(root, true);
      LayJob(theirs, false);
    };
    sweep.linkAt = c.linkAt;
    sweep.run = [&](const std::string& root) {
      read.clear();
      read = c.run(root);
    };
    sweep.undisturbed = [&](const std::string&, const std::string& message) {
      EXPECT_EQ(message, "");
      EXPECT_EQ(read, c.ours);
    };
    sweep.check = [&](const std::string& place, const std::string& message) {
      if (message.empty()) {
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

}  // namespace
}  // namespace kv
