// The launcher itself, started from a system whose program folder it may
// not read: it says which program it could not start and why, and ends with
// an error code; it never aborts nor keeps its splash up.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "support/required_tools.h"
#include "support/run_as_nobody.h"
#include "support/temp_folder.h"

namespace kv::test {
namespace {

TEST(OruProgram, AProgramFolderItMayNotReadIsToldAndEndsWithAnError) {
  if (const std::string why = ProgramAsNobody::Unavailable(); !why.empty())
    KV_SKIP_OR_FAIL_FOR_MISSING_TOOL(why);
  TempFolder place;
  ASSERT_EQ(chmod(place.Path().c_str(), 0755), 0);
  // The launcher's system folder is the folder of its own program file.
  const std::string system = place / "Kelvatro system";
  ASSERT_EQ(mkdir(system.c_str(), 0755), 0);
  std::filesystem::copy_file(KV_ORU_PATH, system + "/Oru.Exe");
  ASSERT_EQ(mkdir((system + "/Oru64").c_str(), 0700), 0);

  ProgramAsNobody oru(QString::fromStdString(system + "/Oru.Exe"), {});
  oru.ExpectEndedCleanly();
  EXPECT_EQ(oru.Process().exitCode(), 1);
  const std::string program = system + "/Oru64/Oru64.Exe";
  EXPECT_NE(
      oru.Errors().find("Create Process encountered the following error: " + std::to_string(EACCES) + "."),
      std::string::npos)
      << oru.Errors();
  EXPECT_NE(oru.Errors().find("This occurred when trying to invoke the following application: " + program),
            std::string::npos)
      << oru.Errors();
  EXPECT_NE(oru.Errors().find("The program at " + program + " could not be launched."), std::string::npos)
      << oru.Errors();
}

}  // namespace
}  // namespace kv::test
