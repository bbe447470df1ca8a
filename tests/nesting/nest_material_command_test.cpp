// Nest Material before its dialog starts, without the main window: the kinds
// of material the job's line counts call for, the refusal of a job with
// nothing to nest, and the question before a nested job is nested again.
#include "nesting/nest_material_command.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "store/helpers/open_job_slots.h"
#include "store/job_paths.h"
#include "store/material_item.h"
#include "store/open_job.h"
#include "support/material_lines.h"
#include "support/scripted_user_messages.h"
#include "support/temp_folder.h"

namespace kv {
namespace {

constexpr int kFolder = 1;
constexpr int kJob = 6;

class NestMaterialCommandTest : public ::testing::Test {
 protected:
  void SetUp() override { test::OpenJobInFolder(job_, root_.Path(), kFolder, kJob); }
  void HoldLinesOfTypes(std::initializer_list<int> types) {
    job_.ClearLines();
    for (const int type : types) job_.InsertLines(0, test::CopiesOf(3, test::MaterialLine(type)));
  }

  test::TempFolder root_;
  test::ScriptedUserMessages messages_;
  OpenJob job_;
};

TEST_F(NestMaterialCommandTest, TheJobsLinesDecideTheKindsToNest) {
  struct Case {
    std::initializer_list<int> types;
    TTypesToNest kinds;
  } cases[] = {
      {{kTypePlate}, TTypesToNest::PlateOnly},
      {{kTypeCheckeredPlate, kTypeBarGrating, kTypeBolt, kTypeMainMember}, TTypesToNest::PlateOnly},
      {{kTypeW}, TTypesToNest::LinealOnly},
      {{kTypeRebar, kTypeMiscItem}, TTypesToNest::LinealOnly},
      {{kTypeMC, kTypeBar}, TTypesToNest::LinealOnly},
      {{kTypeAngle, kTypeBarGrating}, TTypesToNest::LinealAndPlate},
  };
  for (const Case& c : cases) {
    HoldLinesOfTypes(c.types);
    EXPECT_EQ(KindsToNest(job_), std::optional<TTypesToNest>(c.kinds)) << "first type " << *c.types.begin();
  }
  EXPECT_TRUE(messages_.Texts().empty());
}

TEST_F(NestMaterialCommandTest, AJobWithNothingNestableIsRefused) {
  for (const auto types : {std::initializer_list<int>{}, {kTypeBolt, kTypeMiscItem, kTypeMainMember}}) {
    HoldLinesOfTypes(types);
    messages_.Clear();
    EXPECT_EQ(KindsToNest(job_), std::nullopt);
    ASSERT_EQ(messages_.Shown().size(), 1u);
    EXPECT_EQ(messages_.Shown()[0].kind, MessageKind::Error);
    EXPECT_EQ(messages_.Shown()[0].text,
              "This job contains no nestable material items.\r\n\r\nNesting cannot be performed.");
  }
}

TEST_F(NestMaterialCommandTest, ANestedJobIsNestedAgainOnlyOnYes) {
  HoldLinesOfTypes({kTypeW, kTypePlate});
  test::WriteFileBytes(PlateNestingResultFileName(root_.Path(), kFolder, kJob), "nested");
  messages_.Answer(MessageButton::No).Answer(MessageButton::Yes);
  EXPECT_EQ(KindsToNest(job_), std::nullopt);
  EXPECT_EQ(KindsToNest(job_), std::optional<TTypesToNest>(TTypesToNest::LinealAndPlate));
  EXPECT_EQ(messages_.Texts(),
            (std::vector<std::string>(2, "This job is already nested.  Do you want to re-nest it?")));
}

}  // namespace
}  // namespace kv
