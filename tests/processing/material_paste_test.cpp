// A paste into the open job's list without a window: where the pasted lines
// land, what they count, and how an all-at-once paste gathers the lines the
// checks accept and hands only the refused ones to the user.
#include "processing/material_paste.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/price_units.h"
#include "support/scripted_user_messages.h"

namespace kv {
namespace {

TMaterialItem WLine(const std::string& mark, int desc2 = 220) {
  TMaterialItem line;
  line.MaterialType = kTypeW;
  line.PieceMark = mark;
  line.Quantity = 2;
  line.Desc1 = 1400;
  line.Desc2 = desc2;  // 220 a W14x22; 225 no W shape
  line.ItemLength = 3840;
  line.GradePrefix = 'A';
  line.Grade = 36;
  return line;
}

std::string Marks(const std::vector<TMaterialItem>& lines) {
  std::string marks;
  for (const TMaterialItem& line : lines) marks += (marks.empty() ? "" : " ") + line.PieceMark;
  return marks;
}

void SetUpJob(OpenJob& job, const std::vector<std::string>& marks) {
  job.Settings.dimensionSystem = 'E';
  for (int type = 1; type <= kMaterialTypeCount; ++type) job.Settings.priceUnits[type] = puCWT;
  std::vector<TMaterialItem> lines;
  for (const std::string& mark : marks) lines.push_back(WLine(mark));
  job.InsertLines(0, lines);
}

TEST(PastedLines, TheBlockKeepsItsOrderWhereverItGoes) {
  struct Case {
    int insertionPoint;
    TInsertPosition position;
    std::vector<std::string> pasted;
    std::string marks;
    int lastRow;
  };
  const Case cases[] = {
      {1, TInsertPosition::AboveSelection, {"P", "Q", "R"}, "A P Q R B C", 3},
      {3, TInsertPosition::BelowSelection, {"P", "Q", "R"}, "A B C P Q R", 5},
      {2, TInsertPosition::BelowSelection, {"P", "Q"}, "A B P Q C", 3},
      {3, TInsertPosition::EndOfList, {"P", "Q"}, "A B C P Q", 4},
      {0, TInsertPosition::AboveSelection, {"P"}, "P A B C", 0},
      {1, TInsertPosition::EndOfList, {}, "A B C", -1},
  };
  for (const Case& c : cases) {
    OpenJob job;
    SetUpJob(job, {"A", "B", "C"});
    std::vector<TMaterialItem> pasted;
    for (const std::string& mark : c.pasted) pasted.push_back(WLine(mark));
    EXPECT_EQ(EnterPastedLines(job, c.insertionPoint, c.position, pasted), c.lastRow) << c.marks;
    EXPECT_EQ(Marks(job.MaterialList()), c.marks);
    // Pasted lines are entered lines: each an unsaved change, the last the
    // previous entry.
    EXPECT_EQ(job.UnsavedChangeCount(), static_cast<int>(c.pasted.size())) << c.marks;
    EXPECT_EQ(job.PreviousEntryAvailable(), !c.pasted.empty()) << c.marks;
    if (!c.pasted.empty()) {
      EXPECT_EQ(job.PreviousEntryItem().PieceMark, c.pasted.back());
    }
    EXPECT_EQ(job.MaterialLines()[kTypeW], static_cast<int>(job.MaterialList().size()));
  }
}

TEST(PastedLines, AllAtOnceGathersAcceptedLinesAndPutsThemInBeforeTheUserIsAsked) {
  test::ScriptedUserMessages messages;  // the checks show nothing
  OpenJob job;
  SetUpJob(job, {});
  const std::vector<TMaterialItem> clipboard = {WLine("B1"), WLine("X1", 225), WLine("B2"), WLine("X2", 225),
                                                WLine("B3")};
  struct Case {
    const char* what;
    bool formNeedsUser;      // the review puts the gathered lines in first
    bool keepSecondRefused;  // the user accepts X2 (corrected) or leaves it out
    std::vector<std::string> batches;
  };
  const Case cases[] = {
      {"the user corrects one and leaves one out", true, false, {"B1", "X1 B2", "B3"}},
      {"the user corrects both", true, true, {"B1", "X1 B2", "X2 B3"}},
      {"the form settles them itself", false, true, {"B1 X1 B2 X2 B3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> reviewed;
    std::vector<std::string> batches;
    PasteLinesAllAtOnce(
        job, clipboard,
        [&](const TMaterialItem& refused,
            const std::function<void()>& putInGathered) -> std::optional<TMaterialItem> {
          reviewed.push_back(refused.PieceMark);
          if (c.formNeedsUser) putInGathered();
          if (refused.PieceMark == "X2" && !c.keepSecondRefused) return std::nullopt;
          return WLine(refused.PieceMark);
        },
        [&](const std::vector<TMaterialItem>& batch) { batches.push_back(Marks(batch)); });
    EXPECT_EQ(reviewed, (std::vector<std::string>{"X1", "X2"}));
    EXPECT_EQ(batches, c.batches);
  }
  // Nothing refused: one batch, and no lines no batch.
  std::vector<std::string> batches;
  const auto noReview = [](const TMaterialItem& refused, const std::function<void()>&) {
    ADD_FAILURE() << refused.PieceMark << " was refused";
    return std::optional<TMaterialItem>();
  };
  const auto record = [&](const std::vector<TMaterialItem>& batch) { batches.push_back(Marks(batch)); };
  PasteLinesAllAtOnce(job, {WLine("B1"), WLine("B2")}, noReview, record);
  PasteLinesAllAtOnce(job, {}, noReview, record);
  EXPECT_EQ(batches, std::vector<std::string>{"B1 B2"});
  EXPECT_TRUE(messages.Texts().empty());
}

}  // namespace
}  // namespace kv
