// An archive extracted into a folder other users may write (the system
// folder, a folder of the data tree): a link another member puts on an
// entry's way, at an entry's name or in place of the folder itself, before
// or while the extraction runs, never leads a write outside the folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zip.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "files/opened_folder.h"
#include "maintenance/folder_archive.h"
#include "platform/posix_io.h"
#include "shared/kv_error.h"
#include "support/fake_sleeper.h"
#include "support/temp_folder.h"

namespace kv {
namespace {

// An archive of the named files, each holding its own name.
void WriteArchive(const std::string& path, const std::vector<std::string>& names) {
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  ASSERT_NE(archive, nullptr);
  for (const std::string& name : names) {
    zip_source_t* source = zip_source_buffer(archive, name.data(), name.size(), 0);
    ASSERT_GE(zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_RAW), 0) << name;
  }
  ASSERT_EQ(zip_close(archive), 0);
}

// Every entry below a folder, links not followed.
std::vector<std::string> EntriesBelow(const std::string& folder) {
  std::vector<std::string> entries;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
    entries.push_back(entry.path().string().substr(folder.size()));
  return entries;
}

class ArchiveExtractionLinks : public ::testing::Test {
 protected:
  std::string Target() const { return place / "Morvane"; }
  std::string Archive() const { return media / "One.Morvane"; }

  test::TempFolder place;
  test::TempFolder media;
  // The member's folder the links lead to, holding a file of theirs.
  test::TempFolder theirs;
  test::FakeSleeper sleeper;
};

// A link already standing in the folder: on an entry's way (at its first
// folder or deeper), it is refused and nothing goes through it; at a file's
// name, the file replaces the link. Through the kernel's own resolution and
// through the walk the code takes without it alike.
TEST_F(ArchiveExtractionLinks, ALinkInTheFolderLeadsNoEntryOutside) {
  const struct Case {
    const char* label;
    const char* link;   // below the target
    const char* entry;  // the archive's entry that meets it
    bool refused;
  } cases[] = {
      {"a link at the entry's folder", "Document", "Document/UserGuide.Htm", true},
      {"a link deeper on the entry's way", "Document/Pictures", "Document/Pictures/Window.Png", true},
      {"a link at the entry's own name", "Oru.Exe", "Oru.Exe", false},
      {"a link at a folder entry's name", "Fonts", "Fonts/", true},
  };
  for (const bool walkOnly : {false, true}) {
    posix::OpenBeneathByWalkOnly(walkOnly);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.label) + (walkOnly ? ", by the walk" : ""));
      std::filesystem::remove_all(Target());
      std::filesystem::create_directories(std::filesystem::path(Target() + "/" + c.link).parent_path());
      std::filesystem::remove_all(theirs.Path());
      std::filesystem::create_directories(theirs.Path());
      test::WriteFileBytes(theirs / "Oru.Exe", "theirs");
      std::filesystem::create_directory_symlink(theirs.Path(), Target() + "/" + c.link);
      WriteArchive(Archive(), {"Readme.Txt", c.entry});
      FolderArchiveReader reader(Archive());
      if (c.refused) {
        try {
          reader.ExtractInto(Target());
          ADD_FAILURE() << "the extraction went through the link";
        } catch (const ArchiveError& e) {
          EXPECT_NE(std::string(e.what()).find(
                        "a link where the archive writes, which is not followed: " + Target() + "/"),
                    std::string::npos)
              << e.what();
        }
      } else {
        EXPECT_TRUE(reader.ExtractInto(Target()));
        struct stat st {};
        ASSERT_EQ(::lstat((Target() + "/" + c.entry).c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(test::ReadFileBytes(Target() + "/" + c.entry), c.entry);
      }
      EXPECT_EQ(EntriesBelow(theirs.Path()), std::vector<std::string>{"/Oru.Exe"});
      EXPECT_EQ(test::ReadFileBytes(theirs / "Oru.Exe"), "theirs");
    }
  }
  posix::OpenBeneathByWalkOnly(false);
}

// A member swaps a folder for a link to theirs while the archive is
// extracted, right before the first entry's file, one in the middle or the
// last is made: a subfolder the entries go into, or the target folder
// itself. Nothing is ever written where the link leads; a swap of the target
// stops the extraction at the next entry, saying so.
TEST_F(ArchiveExtractionLinks, AMembersSwapAtAnyStepOfTheExtractionTurnsNoEntryOutward) {
  constexpr int kPages = 12;
  const auto page = [](int n) {
    std::string number = std::to_string(n);
    return "Page" + std::string(3 - number.size(), '0') + number + ".Htm";
  };
  std::vector<std::string> names;
  for (int i = 0; i < kPages; ++i) names.push_back("Document/" + page(i));
  WriteArchive(Archive(), names);
  const struct Case {
    const char* label;
    std::string swapped;
  } cases[] = {{"the subfolder swapped", Target() + "/Document"}, {"the target swapped", Target()}};
  for (const Case& c : cases) {
    for (const int at : {0, kPages / 2, kPages - 1}) {
      SCOPED_TRACE(std::string(c.label) + " before " + page(at));
      std::filesystem::remove_all(Target());
      std::filesystem::remove_all(place / "moved");
      std::filesystem::create_directories(Target() + "/Document");
      std::filesystem::remove_all(theirs.Path());
      std::filesystem::create_directories(theirs.Path() + "/Document");
      const std::string aside = place / "moved";
      const std::string to = c.swapped == Target() ? theirs.Path() : theirs / "Document";
      bool swapped = false;
      std::string told;
      {
        posix::FaultInjector faults;
        faults.Before(
            posix::Call::Open,
            [&] {
              if (swapped) return;
              ASSERT_EQ(::rename(c.swapped.c_str(), aside.c_str()), 0);
              ASSERT_EQ(::symlink(to.c_str(), c.swapped.c_str()), 0);
              swapped = true;
            },
            0, page(at));
        try {
          FolderArchiveReader reader(Archive());
          reader.ExtractInto(Target());
        } catch (const KvError& e) {
          // Refused at the link on the way, or the target no longer the one
          // opened.
          told = e.what();
        }
      }
      ASSERT_TRUE(swapped) << "the extraction never made " << page(at);
      EXPECT_EQ(EntriesBelow(theirs.Path()), std::vector<std::string>{"/Document"});
      // Before the last entry the extraction meets the swap at the next one.
      if (c.swapped == Target() && at < kPages - 1)
        EXPECT_NE(told.find("is no longer the one this run opened"), std::string::npos) << told;
      ::unlink(c.swapped.c_str());
      ::rename(aside.c_str(), c.swapped.c_str());
    }
  }
}

// A call that fails at any step of the extraction into a folder that holds
// a file of the archive already: a failure that cannot pass ends it with the
// old file or the new one whole, never a mix, and no file of its own left
// beside; one that can pass is tried again and the extraction completes.
TEST_F(ArchiveExtractionLinks, AFailedCallAtAnyStepLeavesTheOldFileOrTheNewWhole) {
  WriteArchive(Archive(), {"Oru.Exe", "Document/UserGuide.Htm"});
  const posix::Call calls[] = {posix::Call::Open,          posix::Call::Status,   posix::Call::Write,
                               posix::Call::ChangeMode,    posix::Call::SetTimes, posix::Call::Rename,
                               posix::Call::MakeDirectory, posix::Call::Close};
  int failures = 0;
  for (const posix::Call call : calls) {
    for (const int error : {EACCES, EIO}) {
      for (int skip = 0;; ++skip) {
        SCOPED_TRACE("call " + std::to_string(static_cast<int>(call)) + ", error " + std::to_string(error) +
                     ", after " + std::to_string(skip));
        std::filesystem::remove_all(Target());
        std::filesystem::create_directories(Target());
        test::WriteFileBytes(Target() + "/Oru.Exe", "old");
        bool whole = false;
        int failed = 0;
        {
          posix::FaultInjector faults;
          faults.Fail(call, error, 1, skip);
          try {
            FolderArchiveReader reader(Archive());
            ExtractOptions options;
            options.keepExecuteBits = true;
            whole = reader.ExtractInto(Target(), {}, options);
          } catch (const KvError&) {
          }
          failed = faults.Failed();
        }
        const std::string program = test::ReadFileBytes(Target() + "/Oru.Exe");
        EXPECT_TRUE(program == "old" || program == "Oru.Exe") << program;
        for (const std::string& entry : EntriesBelow(Target()))
          EXPECT_EQ(entry.find(".~"), std::string::npos) << entry;
        if (error == EIO) {
          EXPECT_TRUE(whole);
        }
        if (whole) {
          EXPECT_EQ(program, "Oru.Exe");
          EXPECT_EQ(test::ReadFileBytes(Target() + "/Document/UserGuide.Htm"), "Document/UserGuide.Htm");
        }
        failures += failed;
        if (failed == 0) break;
      }
    }
  }
  EXPECT_GT(failures, 10);
}

// The folder the extraction opens beneath another is reached through no
// link at any part, and stops standing at its name once a member swaps any
// part on its way, not only its last.
TEST_F(ArchiveExtractionLinks, AFolderOpenedBeneathAnotherFollowsNoLinkAtAnyPart) {
  for (const bool walkOnly : {false, true}) {
    SCOPED_TRACE(walkOnly ? "by the walk" : "by the kernel");
    posix::OpenBeneathByWalkOnly(walkOnly);
    std::filesystem::remove_all(Target());
    std::filesystem::remove_all(place / "moved");
    std::filesystem::create_directories(Target() + "/Shadow/Oru32");
    std::filesystem::create_directories(theirs.Path() + "/Oru32");
    const OpenedFolder system(Target());
    ASSERT_TRUE(system.Opened());
    {
      const OpenedFolder programs(system, "Shadow/Oru32");
      ASSERT_TRUE(programs.Opened());
      EXPECT_TRUE(programs.IsAtItsName());
      // The middle part swapped for a link to a folder of the same layout.
      std::filesystem::rename(Target() + "/Shadow", place / "moved");
      std::filesystem::create_directory_symlink(theirs.Path(), Target() + "/Shadow");
      EXPECT_FALSE(programs.IsAtItsName());
      EXPECT_THROW(programs.StopUnlessAtItsName(), KvFolderMovedError);
      // Opened now, through the link: refused.
      const OpenedFolder throughTheLink(system, "Shadow/Oru32");
      EXPECT_FALSE(throughTheLink.Opened());
      EXPECT_TRUE(throughTheLink.OpenFailedForMove());
    }
    for (const char* climbing : {"../moved", "Shadow/../../moved", "/tmp"}) {
      const OpenedFolder outside(system, climbing);
      EXPECT_FALSE(outside.Opened()) << climbing;
    }
  }
  posix::OpenBeneathByWalkOnly(false);
}

}  // namespace
}  // namespace kv
