// The installation media this repository builds: the sample jobs pass the
// entry checks, and a system installed from the media is complete.
#include "setup/media_payload.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>

#include "files/file_folder_ops.h"
#include "files/system_folder.h"
#include "maintenance/new_system_folder.h"
#include "processing/price_list_matching.h"
#include "setup/installation_fixture.h"
#include "setup/shortcuts.h"
#include "setup/system_files_installation.h"
#include "store/job_lists.h"
#include "store/job_paths.h"
#include "store/job_save.h"
#include "support/fake_sleeper.h"
#include "support/scripted_user_messages.h"
#include "support/temp_folder.h"

namespace kv::test {
namespace {

// Gives the names of a folder's jobs in the order of the list, leaving out slots with no name. A
// failed read is reported by EXPECT, since ASSERT cannot return from a function with a result, and
// the names gathered so far, perhaps none, still go back to the caller.
std::vector<std::string> JobNames(const std::string& root, int folder) {
  FileVariable file(FileKind::Untyped);
  TJobList jobs;
  int used = 0, free = 0;
  EXPECT_EQ(ReadJobDirectory(file, root, folder, jobs, used, free, false), 0);
  std::vector<std::string> names;
  for (const TJob& job : jobs)
    if (!job.Name.empty()) names.push_back(job.Name);
  return names;
}

// The typed length "20" must come out as 3840, which is 192 units for each one typed. The second
// call changes nothing but the length, so its KvError can only be due to the blank.
TEST(MediaPayload, SampleLinesAreCheckedLikeTypedOnes) {
  TMaterialEntryTexts texts;
  texts.MaterialType = kTypeW;
  texts.PieceMark = "B1";
  texts.Quantity = "2";
  texts.BeamChannelDepth = "14";
  texts.BeamChannelWeight = "22";
  texts.Length = "20";
  texts.Grade = "A992";
  const TMaterialItem line = SampleLine(texts);
  EXPECT_EQ(line.Quantity, 2);
  EXPECT_EQ(line.ItemLength, 20 * 192);
  texts.Length = "";
  EXPECT_THROW(SampleLine(texts), KvError);
}

// A new shop tries automatic pricing on the sample jobs first: every line
// of them finds its entry in the sample master price list.
TEST(MediaPayload, EveryLineOfTheSampleJobsIsPricedFromTheSamplePriceList) {
  TempFolder data;
  ScriptedUserMessages messages;
  LayOutNewSystemFolder(data.Path(), ThisBuildsSystemVersion());
  WriteInventoryFolderJobs(data.Path());
  WriteSamplesFolderJobs(data.Path());
  const auto linesOf = [&](int folder, int job) {
    TMaterialList lines;
    int count = 0;
    TMaterialLineCount counts{};
    // The load reports through count how many lines it read; cutting the list to that number keeps
    // the loops below from visiting entries that hold no line.
    LoadJobMaterialFiles(data.Path(), folder, job, lines, count, counts);
    lines.resize(static_cast<std::size_t>(count));
    return lines;
  };
  // One table for each material type. try_emplace builds a table at the first entry of a type and
  // otherwise hands back the one already there, so either way Add reaches the right table.
  std::map<int, TPriceListTable> priceList;
  for (const TMaterialItem& entry : linesOf(kInventoryFolderNumber, 2))
    priceList.try_emplace(entry.MaterialType, entry.MaterialType)
        .first->second.Add(PriceListEntryOfLine(entry));
  int priced = 0;
  for (int job : {1, 2}) {
    for (const TMaterialItem& line : linesOf(kSamplesFolderNumber, job)) {
      // find, unlike operator[], adds no table for a type the price list lacks. Such a line counts
      // as not found, and the && keeps the end iterator from being followed.
      const auto table = priceList.find(line.MaterialType);
      const bool found =
          table != priceList.end() && table->second.Find(PricingLineOf(line, false), 1, true) != 0;
      EXPECT_TRUE(found) << "job " << job << ", " << line.PieceMark;
      priced += found;
    }
  }
  // The total guards against a hollow pass: if the sample jobs loaded no lines, the loop would
  // check nothing and priced would stay 0.
  EXPECT_EQ(priced, 15);
}

TEST(MediaPayload, TheReleaseDateIsWrittenOutOrRefused) {
  // The leap day tells the century rule apart: 2000 divides by 400 and has a February 29, while
  // 2100 divides by 100 only and is refused. Month and day need two digits going in ("2026-12-4"
  // is refused) but lose the leading zero in the text, as "01" becomes "1".
  const struct {
    const char* date;
    const char* text;  // empty: refused
  } cases[] = {
      {"2026-12-14", "December 14, 2026"},
      {"2027-01-01", "January 1, 2027"},
      {"2028-02-29", "February 29, 2028"},
      {"2000-02-29", "February 29, 2000"},
      {"2100-02-29", ""},
      {"2026-02-30", ""},
      {"2026-13-01", ""},
      {"2026-00-10", ""},
      {"2026-12-00", ""},
      {"Development build", ""},
      {"2026-12-4", ""},
      {"", ""},
      {"2026/12/14", ""},
  };
  for (const auto& c : cases) {
    if (*c.text)
      EXPECT_EQ(ReleaseDateText(c.date), c.text) << c.date;
    else
      EXPECT_THROW(ReleaseDateText(c.date), KvError) << c.date;
  }
  // Refused before anything is written.
  TempFolder media;
  // The path names a folder that does not exist yet, so even an empty folder left behind by the
  // refused call would show in the next check.
  EXPECT_THROW(WriteInstallationMedia({}, {}, "<svg/>", "someday", media / "new"), KvError);
  EXPECT_FALSE(FolderExists(media / "new").Present());
}

TEST(MediaPayload, ASystemInstalledFromTheMediaIsComplete) {
  TempFolder programs, media, place;
  ScriptedUserMessages messages;
  FakeSleeper sleeper;
  // Writes a small script that carries its own name and returns its path, so a check of the
  // installed bytes can tell which program landed where. Asking for "main" twice writes the same
  // file again and gives the same path.
  const auto program = [&](const std::string& name) {
    WriteFileBytes(programs / name, "#!/bin/sh\n# " + name + "\n");
    return programs / name;
  };
  TMediaPrograms payload{program("launcher"), program("remove"), program("dravik"),
                         program("main"),     program("main"),   program("setup")};
  WriteInstallationMedia(payload, {"<html>guide</html>", "%PDF-1.4 guide", {{"nest.png", "\x89PNG nest"}}},
                         "<svg>icon</svg>", "2026-12-04", media.Path());
  // Looked at before the installation, so that a file the media lack is reported by name here as
  // well.
  for (const char* name : {"One.Morvane", "Two.Morvane", "Document.Morvane", "Sample-I.Morvane",
                           "Sample-S.Morvane", "Ver.Txt", "Quillet"})
    EXPECT_TRUE(FileExists(media / name).Present()) << name;

  RecordingGauges gauges;
  TInstallationContext context;
  // The context holds only a pointer, so the gauges must outlive the installation. They also check
  // that each overall percentage lies between 0 and 100.
  context.Gauges = &gauges;
  const std::string target = place / "Morvane";
  ASSERT_EQ(::mkdir(target.c_str(), 0755), 0);
  // No try block here: an error thrown by the installation fails the test by itself, where
  // NewInstallationFaults would turn it into text.
  InstallSystemFiles(context, 0, media.Path(), target);
  // The streamed part is evaluated only when the expectation fails, so Texts()[0] is not touched
  // while the list is empty.
  EXPECT_TRUE(messages.Shown().empty()) << messages.Texts()[0];
  EXPECT_TRUE(IsValidSystemFolder(target));
  EXPECT_EQ(ReadSystemVersion(target).Version, ThisBuildsSystemVersion().Version);
  // The title screen reads "Released December 4, 2026": the build's date.
  EXPECT_EQ(ReadFileBytes(media / "Ver.Txt"), "172\r\n17.2a\r\nDecember 4, 2026\r\n");
  // Read from the installed system, not the media, so the date has made the whole way:
  // "2026-12-04" to the third line of Ver.Txt to the release text.
  EXPECT_EQ(ReadSystemVersion(target).ReleaseText, "December 4, 2026");
  // Comparing whole vectors checks the order and the number of jobs too; one job too many fails as
  // well.
  EXPECT_EQ(JobNames(target, 9), (std::vector<std::string>{"IN-HOUSE STOCK", "MASTER PRICE LIST"}));
  EXPECT_EQ(JobNames(target, 19), (std::vector<std::string>{"SAMPLE MEZZANINE", "SAMPLE STAIR"}));
  TLengthNestingValues lengths;
  ASSERT_TRUE(DecodeLengthNestingValues(ReadFileBytes(GetDefaultLengthNestingValuesPath(target)), lengths));
  EXPECT_EQ(lengths, ShopDefaultLengthNestingValues());
  // Plates are compared by number only, while the length values above are compared whole.
  EXPECT_EQ(
      ParsePlateNestingValues(ReadFileBytes(DefaultPlateStockFileName(target)), "Nestvals.Plt").Plates.size(),
      ShopDefaultPlateNestingValues().Plates.size());
  EXPECT_EQ(ReadFileBytes(target + "/Oru64/Oru64.Exe"), "#!/bin/sh\n# main\n");
  EXPECT_EQ(ReadFileBytes(target + "/Document/UserGuide.Pdf"), "%PDF-1.4 guide");
  EXPECT_EQ(ReadFileBytes(SystemIconPath(target)), "<svg>icon</svg>");
  EXPECT_EQ(ReadFileBytes(target + "/Document/nest.png"), "\x89PNG nest");
  // The test supplied no such file, so its content comes from the media writing or the
  // installation. A failure shows at most the first 400 characters.
  const std::string example = ReadFileBytes(target + "/DelimitedExampleStandard.Csv");
  EXPECT_NE(example.find("\"B1\""), std::string::npos) << example.substr(0, 400);
  struct stat st {};
  ASSERT_EQ(::stat((target + "/Oru.Exe").c_str(), &st), 0);
  // The test sets no mode on the scripts itself, so the owner's execute bit has to come out of the
  // calls above; without it the launcher could not be started.
  EXPECT_TRUE(st.st_mode & S_IXUSR);
}

}  // namespace
}  // namespace kv::test
