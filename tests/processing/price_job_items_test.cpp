// The pricing run on real job files, the user's answers scripted: which
// lines are asked about in each confirmation mode, what a typed price does
// to the lines and the price list, Go Back, Cancel, refused prices, and
// prices written in place with every other byte kept.
#include "processing/price_job_items.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "processing/price_unit_routines.h"
#include "processing/sorting_fixtures.h"
#include "store/item_files.h"
#include "store/job_paths.h"
#include "support/scripted_user_messages.h"
#include "support/temp_folder.h"

namespace kv {
namespace {

// Runs whole pricing runs on files in a temporary folder and checks the questions put to the user,
// the prices saved, the flags on the returned run and the messages shown. A fixture test writes a
// job, and a price list if the run is automatic, then Run plays the prompter's queued answers
// against them. Results are mostly read back from disk, so they show what was saved and not just
// what the run held in memory. The last two tests call the price parser and the closing message
// directly, without files.
constexpr int kFoot = 192;
// Lengths in feet-and-inches files count sixteenths of an inch: 16 to the inch and 12 x 16 = 192
// to the foot, so 20 * kFoot is 3840.
constexpr int kInch = 16;
constexpr int kJobFolder = 1;
// Job and list are both written as number 1 under the same root, so only the folder number keeps
// one from overwriting the other.
constexpr int kListFolder = 9;

TPromptAnswer Accept(const std::string& text) { return {TPromptAction::Accept, text}; }
TPromptAnswer GoBack() { return {TPromptAction::GoBack, {}}; }
TPromptAnswer Cancel() { return {TPromptAction::Cancel, {}}; }

// Plays the user: hands out the queued answers in order and keeps a copy of each question for the
// test to inspect afterwards.
class ScriptedPrompter final : public TPricingPrompter {
 public:
  explicit ScriptedPrompter(std::vector<TPromptAnswer> answers) : answers_(answers.begin(), answers.end()) {}
  TPromptAnswer Ask(const TPricePrompt& prompt) override {
    // Recorded before the queue is checked, so a question nobody scripted still shows up in asked.
    asked.push_back(prompt);
    if (answers_.empty()) {
      ADD_FAILURE() << "Unexpected question about line " << prompt.LineNumber << " of type "
                    << prompt.MaterialType;
      // ADD_FAILURE does not leave the function, so an answer is still needed; Cancel ends the run
      // instead of letting it ask on with an empty queue.
      return Cancel();
    }
    TPromptAnswer answer = answers_.front();
    answers_.pop_front();
    return answer;
  }
  // False after a run means it asked fewer questions than the test scripted, which the recorded
  // prompts alone might not reveal.
  bool AllAnswered() const { return answers_.empty(); }
  std::vector<TPricePrompt> asked;

 private:
  std::deque<TPromptAnswer> answers_;
};

// Takes depth and weight before length, whereas SortLine wants the length first. The price is two
// integers, so 20, 5 means $20.05 and not $20.50.
TMaterialItem W(const std::string& mark, int depth, int weight, int length, int whole = 0,
                int hundredths = 0) {
  TMaterialItem line = test::SortLine(kTypeW, mark, 1, length, depth, weight);
  line.WholePrice = whole;
  line.DecimalPrice = hundredths;
  return line;
}

class PricingRunTest : public ::testing::Test {
 protected:
  // The run is given only the root path, so its units must be on disk before it starts. W alone
  // differs from the rest, so a " per Foot" label can only have come from the W slot.
  void SetUp() override {
    TPriceUnitArray units{};
    units.fill(puEach);
    units[kTypeW] = puFt;
    WritePriceUnitsFile(root_.Path(), units);
  }

  // Tests that loop call this again on each pass to put back the original prices, because the pass
  // before has rewritten the job file.
  void WriteJob(std::vector<TMaterialItem> lines, char system = 'E') {
    test::WriteSortJob(root_.Path(), kJobFolder, 1, std::move(lines), system);
  }
  void WriteList(std::vector<TMaterialItem> lines) {
    test::WriteSortJob(root_.Path(), kListFolder, 1, std::move(lines));
  }

  // Each material type has a file of its own, which lets a test show that one type was priced
  // while another kept every byte.
  std::string JobPath(int type) const { return GetMaterialFilePath(type, root_.Path(), kJobFolder, 1); }
  std::string ListPath(int type) const { return GetMaterialFilePath(type, root_.Path(), kListFolder, 1); }

  static std::vector<TMaterialItem> Lines(const std::string& path, int type) {
    return ReadMaterialItemFile(path, type, true).Items;
  }
  // Formats both halves of each price as one text, so a single comparison covers the dollars and
  // the hundredths.
  static std::vector<std::string> Prices(const std::vector<TMaterialItem>& lines) {
    std::vector<std::string> prices;
    for (const auto& line : lines) prices.push_back(PricingPriceText(line.WholePrice, line.DecimalPrice));
    return prices;
  }
  // The bytes the file must hold: its lines as written, with these prices.
  static std::string ExpectedBytes(int type, std::vector<TMaterialItem> lines,
                                   const std::vector<std::string>& prices) {
    // prices is indexed by line, so it needs at least one text for each line.
    for (std::size_t k = 0; k < lines.size(); ++k) {
      int whole = 0, hundredths = 0;
      // The expected texts pass through the parser that has its own test below; this check stops a
      // mistyped expectation from being encoded as some other price.
      EXPECT_EQ(ParsePricingPriceText(prices[k], whole, hundredths), 0);
      lines[k].WholePrice = whole;
      lines[k].DecimalPrice = hundredths;
    }
    return EncodeMaterialItemFile(type, lines);
  }

  // Builds the options, performs the run and fails the test if scripted answers are left over. The
  // run is returned so that the caller can look at its flags.
  TPricingRun Run(ScriptedPrompter& prompter, bool automatic, TPriceConfirmationMode mode, bool update) {
    TPricingRunOptions options;
    options.AppyingPricesFromMasterPriceList = automatic;
    options.PriceConfirmationMode = mode;
    options.UpdateExistingMasterPriceListPrices = update;
    // A manual run gets 0 for both the list's folder and its number, so no list is named for it.
    TPricingRun run({root_.Path(), kJobFolder, 1, automatic ? kListFolder : 0, automatic ? 1 : 0}, options,
                    prompter);
    run.ApplyPrices();
    EXPECT_TRUE(prompter.AllAnswered());
    return run;
  }

  // GoogleTest constructs a new fixture for each TEST_F, so tests start with an empty folder of
  // their own; passes of a loop inside one test share it.
  test::TempFolder root_;
  test::ScriptedUserMessages messages_;
};

// The lengths decide the entry. b at 18 ft is too long for e2's 15 ft and falls to e1; d at 10 ft
// fits both and takes the shorter e2. No line has the size of e3, so its $20.05 must survive the
// rewrite.
TEST_F(PricingRunTest, OncePerSessionAsksOncePerEntryAndUpdatesTheListInPlace) {
  const std::vector<TMaterialItem> list = {W("e1", 1200, 260, 20 * kFoot, 10, 0),
                                           W("e2", 1200, 260, 15 * kFoot, 9, 0),
                                           W("e3", 1400, 300, 20 * kFoot, 20, 5)};
  const std::vector<TMaterialItem> job = {W("a", 1200, 260, 20 * kFoot), W("b", 1200, 260, 18 * kFoot),
                                          W("c", 1200, 260, 20 * kFoot), W("d", 1200, 260, 10 * kFoot, 1, 1)};
  // Both passes must ask the same questions and price the job alike; only the list file and its
  // flag may differ.
  for (bool update : {true, false}) {
    SCOPED_TRACE(update ? "updating the list" : "not updating the list");
    WriteList(list);
    WriteJob(job);
    // Read after the list is written and before the run, as the baseline for the pass that must
    // not touch it.
    const std::string listBefore = test::ReadFileBytes(ListPath(kTypeW));
    ScriptedPrompter prompter({Accept("$12.50"), Accept("$9.00")});
    const TPricingRun run = Run(prompter, true, TPriceConfirmationMode::OncePerSession, update);

    // a is asked about e1 and changes it; b and c take the new price silently;
    // d is asked about e2, which has not been confirmed yet.
    ASSERT_EQ(prompter.asked.size(), 2u);
    EXPECT_EQ(prompter.asked[0].LineNumber, 1);
    EXPECT_EQ(prompter.asked[0].Kind, TPricingPromptKind::EntryFound);
    EXPECT_EQ(prompter.asked[0].PriceText, "$10.00");
    EXPECT_EQ(prompter.asked[0].PriceUnitLabel, " per Foot");
    // Nothing has been answered yet at the first question, so there is no line to go back to.
    EXPECT_FALSE(prompter.asked[0].GoBackEnabled);
    EXPECT_EQ(prompter.asked[1].LineNumber, 4);
    EXPECT_TRUE(prompter.asked[1].GoBackEnabled);
    const std::vector<std::string> jobPrices = {"$12.50", "$12.50", "$12.50", "$9.00"};
    EXPECT_EQ(test::ReadFileBytes(JobPath(kTypeW)), ExpectedBytes(kTypeW, job, jobPrices));
    EXPECT_TRUE(run.JobWasChanged);
    EXPECT_FALSE(run.Canceled);
    // Typing $12.50 over e1's $10.00 changes the list only when updating is on; otherwise the new
    // price serves the job's lines and the flag stays false.
    EXPECT_EQ(run.PriceListWasChanged, update);
    EXPECT_EQ(test::ReadFileBytes(ListPath(kTypeW)),
              update ? ExpectedBytes(kTypeW, list, {"$12.50", "$9.00", "$20.05"}) : listBefore);
  }
}

TEST_F(PricingRunTest, EachModeAsksAboutItsOwnLines) {
  const std::vector<TMaterialItem> list = {W("e1", 1200, 260, 20 * kFoot, 10, 0)};
  // Two lines priced by e1, two of a size the list does not have.
  const std::vector<TMaterialItem> job = {W("a", 1200, 260, 20 * kFoot), W("b", 1400, 300, 20 * kFoot),
                                          W("c", 1200, 260, 20 * kFoot), W("d", 1400, 300, 20 * kFoot)};
  // One confirmation mode with its script: the answers to give and, in the same order, the line
  // and the kind of question each should meet.
  struct Row {
    TPriceConfirmationMode mode;
    std::vector<TPromptAnswer> answers;
    std::vector<int> askedLines;
    std::vector<TPricingPromptKind> kinds;
  } rows[] = {
      {TPriceConfirmationMode::Never, {Accept("7")}, {2}, {TPricingPromptKind::NoEntry}},
      {TPriceConfirmationMode::OncePerSession,
       {Accept("10"), Accept("7")},
       {1, 2},
       {TPricingPromptKind::EntryFound, TPricingPromptKind::NoEntry}},
      // Always: d too, now that b's price is an entry.
      {TPriceConfirmationMode::Always,
       {Accept("10"), Accept("7"), Accept("10"), Accept("7")},
       {1, 2, 3, 4},
       {TPricingPromptKind::EntryFound, TPricingPromptKind::NoEntry, TPricingPromptKind::EntryFound,
        TPricingPromptKind::EntryFound}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(static_cast<int>(r.mode));
    // Both files are written afresh for each row, since the row before has priced the job and a
    // priced line would blur the comparison.
    WriteList(list);
    WriteJob(job);
    ScriptedPrompter prompter(r.answers);
    const TPricingRun run = Run(prompter, true, r.mode, true);
    // Gathered into whole vectors so that a mismatch prints the full sequence of questions at
    // once.
    std::vector<int> askedLines;
    std::vector<TPricingPromptKind> kinds;
    for (const auto& p : prompter.asked) {
      askedLines.push_back(p.LineNumber);
      kinds.push_back(p.Kind);
    }
    EXPECT_EQ(askedLines, r.askedLines);
    EXPECT_EQ(kinds, r.kinds);
    // The price typed for b is used for d, the other line of its size.
    EXPECT_EQ(Prices(Lines(JobPath(kTypeW), kTypeW)),
              (std::vector<std::string>{"$10.00", "$7.00", "$10.00", "$7.00"}));
    // A price typed for a line without an entry is never stored in the list.
    EXPECT_FALSE(run.PriceListWasChanged);
    // Updating is on here, yet the list still holds one entry at $10.00: the price accepted for e1
    // equals the one it had, and the $7.00 typed for b adds no line to the file.
    EXPECT_EQ(Prices(Lines(ListPath(kTypeW), kTypeW)), (std::vector<std::string>{"$10.00"}));
  }
}

// Line a arrives with $3.00 in the file, but the first question still calls it not yet priced and
// offers $0.00.
TEST_F(PricingRunTest, TheManualRunAsksPerItemAndAZeroPriceIsNotReused) {
  WriteJob({W("a", 1200, 260, 20 * kFoot, 3, 0), W("b", 1200, 260, 30 * kFoot), W("c", 1200, 260, 10 * kFoot),
            W("d", 1400, 300, 20 * kFoot)});
  // $0.00 is asked about: No keeps the question, Yes takes it.
  messages_.Answer(MessageButton::No).Answer(MessageButton::Yes);
  // Four answers for three lines: "0" is turned down by No and a is asked again, "$0.00" is
  // confirmed by Yes, 4.25 prices b and then c, and 8 prices d.
  ScriptedPrompter prompter({Accept("0"), Accept("$0.00"), Accept("4.25"), Accept("8")});
  const TPricingRun run = Run(prompter, false, TPriceConfirmationMode::OncePerSession, false);

  ASSERT_EQ(prompter.asked.size(), 4u);
  EXPECT_EQ(prompter.asked[0].Kind, TPricingPromptKind::NotYetPriced);
  EXPECT_EQ(prompter.asked[0].PriceText, "$0.00");
  // The refused answer comes back with the text typed.
  EXPECT_EQ(prompter.asked[1].LineNumber, 1);
  EXPECT_TRUE(prompter.asked[1].TypedTextRefused);
  EXPECT_EQ(prompter.asked[1].PriceText, "0");
  EXPECT_EQ(prompter.asked[2].LineNumber, 2);  // the $0.00 made no price to reuse
  EXPECT_EQ(prompter.asked[3].LineNumber, 4);  // c was priced silently, whatever its length
  EXPECT_EQ(Prices(Lines(JobPath(kTypeW), kTypeW)),
            (std::vector<std::string>{"$0.00", "$4.25", "$4.25", "$8.00"}));
  // One confirmation for each zero typed; the other two prices raise no message.
  ASSERT_EQ(messages_.Texts().size(), 2u);
  EXPECT_EQ(messages_.Texts()[0], kZeroPriceQuestion);
  EXPECT_TRUE(run.JobWasChanged);
  EXPECT_FALSE(run.PriceListWasChanged);
}

// x2 has the size of x1 and takes its price without a question, so going back from y must skip x2
// and land on x1.
TEST_F(PricingRunTest, GoBackReturnsToTheLastLinePricedInAQuestion) {
  WriteJob({W("x1", 1200, 260, 20 * kFoot), W("x2", 1200, 260, 20 * kFoot), W("y", 1400, 300, 20 * kFoot)});
  // 5 prices x1 and silently x2, y is answered with Go Back, 6 replaces the price of x1, and 9
  // prices y when its turn comes again.
  ScriptedPrompter prompter({Accept("5"), GoBack(), Accept("6"), Accept("9")});
  Run(prompter, false, TPriceConfirmationMode::OncePerSession, false);

  ASSERT_EQ(prompter.asked.size(), 4u);
  const std::vector<std::pair<int, bool>> expected = {{1, false}, {3, true}, {1, false}, {3, true}};
  for (std::size_t k = 0; k < expected.size(); ++k) {
    EXPECT_EQ(prompter.asked[k].LineNumber, expected[k].first) << k;
    EXPECT_EQ(prompter.asked[k].GoBackEnabled, expected[k].second) << k;
  }
  // Back on x1 the run knows its price already.
  EXPECT_EQ(prompter.asked[2].Kind, TPricingPromptKind::AlreadyPriced);
  EXPECT_EQ(prompter.asked[2].PriceText, "$5.00");
  // x2 held $5.00 from the first pass; $6.00 shows that it is priced again after the return and
  // does not keep the old figure.
  EXPECT_EQ(Prices(Lines(JobPath(kTypeW), kTypeW)), (std::vector<std::string>{"$6.00", "$6.00", "$9.00"}));
}

// The cancel arrives at the second W line. The $1.00 already typed for a is saved, b keeps its
// $2.00, and the plates, which come after the W lines, are not reached.
TEST_F(PricingRunTest, CancelKeepsTheCurrentTypesPricesAndLeavesLaterTypesAlone) {
  TMaterialItem plate = test::SortLine(kTypePlate, "p", 1, 96 * kInch, 8, 48 * kInch);
  plate.WholePrice = 3;
  const std::vector<TMaterialItem> job = {W("a", 1200, 260, 20 * kFoot, 2, 0),
                                          W("b", 1400, 300, 20 * kFoot, 2, 0), plate};
  WriteJob(job);
  // Whole-file bytes are compared instead of prices, so even a rewrite that left the $3.00 intact
  // but altered another field would fail.
  const std::string platesBefore = test::ReadFileBytes(JobPath(kTypePlate));
  ScriptedPrompter prompter({Accept("1"), Cancel()});
  const TPricingRun run = Run(prompter, false, TPriceConfirmationMode::OncePerSession, false);
  EXPECT_TRUE(run.Canceled);
  EXPECT_TRUE(run.JobWasChanged);
  EXPECT_EQ(Prices(Lines(JobPath(kTypeW), kTypeW)), (std::vector<std::string>{"$1.00", "$2.00"}));
  EXPECT_EQ(test::ReadFileBytes(JobPath(kTypePlate)), platesBefore);
}

// Six answers for a single line: the first five are refused with a message each, and the sixth is
// taken despite its blanks and lone decimal, giving $3.50.
TEST_F(PricingRunTest, RefusedPricesAreExplainedAndAskedAgain) {
  WriteJob({W("a", 1200, 260, 20 * kFoot)});
  messages_.AnswerAllWithDefault();
  ScriptedPrompter prompter(
      {Accept("abc"), Accept("-5"), Accept("$10000"), Accept("1.234"), Accept(""), Accept("  $3.5 ")});
  Run(prompter, false, TPriceConfirmationMode::OncePerSession, false);
  // Compared in the order shown. Letters, a minus sign and an empty text share one message, while
  // too many dollars and too many decimals have their own.
  EXPECT_EQ(messages_.Texts(), (std::vector<std::string>{
                                   "Error: Invalid price.",
                                   "Error: Invalid price.",
                                   "Error: Whole-number portion of price exceeds maximum allowable value.",
                                   "Error: Price contains more than 2 digits after decimal point.",
                                   "Error: Invalid price.",
                               }));
  EXPECT_EQ(Prices(Lines(JobPath(kTypeW), kTypeW)), (std::vector<std::string>{"$3.50"}));
}

// Runs in Always mode, the one that asks most, so the single question shows that main members are
// skipped altogether and not merely priced in silence.
TEST_F(PricingRunTest, MainMembersAreNeverPricedAndMiscItemsUseTheirOwnUnit) {
  TMaterialItem main = test::SortLine(kTypeMainMember, "B1", 1, 0);
  main.Remarks = "BEAM";
  main.WholePrice = 5;
  TMaterialItem misc = test::SortLine(kTypeMiscItem, "m1", 1, 0);
  // The description is padded to 24 characters and followed by six digits of unit weight, 000150
  // being 1.50.
  misc.Remarks = "HANGER                  000150";
  // A miscellaneous item carries its price unit in Camber. The units file says each for this type,
  // so the " per Lb." label below proves that the line's own unit was used.
  misc.Camber = puLb;
  WriteJob({main, misc});
  const std::string mainBefore = test::ReadFileBytes(JobPath(kTypeMainMember));
  ScriptedPrompter prompter({Accept("2")});
  Run(prompter, false, TPriceConfirmationMode::Always, false);
  ASSERT_EQ(prompter.asked.size(), 1u);
  EXPECT_EQ(prompter.asked[0].MaterialType, kTypeMiscItem);
  EXPECT_EQ(prompter.asked[0].PriceUnitLabel, " per Lb.");
  EXPECT_EQ(test::ReadFileBytes(JobPath(kTypeMainMember)), mainBefore);
  EXPECT_EQ(Prices(Lines(JobPath(kTypeMiscItem), kTypeMiscItem)), (std::vector<std::string>{"$2.00"}));
}

TEST_F(PricingRunTest, AMetricJobIsPricedFromAFeetAndInchesList) {
  TMaterialItem listPlate = test::SortLine(kTypePlate, "e", 1, 120 * kInch, 8, 48 * kInch);
  listPlate.WholePrice = 44;
  WriteList({listPlate});
  // 'M' marks the job as metric, its plate sizes in millimetres. 2438 mm is 95.98 inches and 1219
  // mm is 47.99, which come to 96 and 48 at the nearest sixteenth, so the 48 x 120 entry covers
  // the plate.
  WriteJob({test::SortLine(kTypePlate, "p", 1, 2438, 8, 1219)}, 'M');
  // With no answers queued, any question fails the test: the line has to find its entry by itself.
  ScriptedPrompter prompter({});
  Run(prompter, true, TPriceConfirmationMode::Never, false);
  EXPECT_EQ(Prices(Lines(JobPath(kTypePlate), kTypePlate)), (std::vector<std::string>{"$44.00"}));
}

// One dollar sign, blanks around the price and a thousands comma are accepted. "12.5" means 50
// hundredths, not 5. The largest price is 9999.99; 10000 gives 151, a third decimal 152, and text
// that is no price 150.
TEST(ParsePricingPriceText, GivesThePriceOrTheErrorCode) {
  struct Row {
    const char* text;
    int code, whole, hundredths;
  } rows[] = {
      {"12.5", 0, 12, 50},      {"$12.50", 0, 12, 50}, {" $7 ", 0, 7, 0},  {"9999.99", 0, 9999, 99},
      {"1,250.00", 0, 1250, 0}, {"0", 0, 0, 0},        {"", 150, 0, 0},    {"$", 150, 0, 0},
      {"$$5", 150, 0, 0},       {"-1", 150, 0, 0},     {"$-1", 150, 0, 0}, {"abc", 150, 0, 0},
      {"10000", 151, 0, 0},     {"1.234", 152, 0, 0},
  };
  for (const Row& r : rows) {
    // Starting from -1 shows that the parser sets both outputs to 0 on an error and does not leave
    // them as they were.
    int whole = -1, hundredths = -1;
    EXPECT_EQ(ParsePricingPriceText(r.text, whole, hundredths), r.code) << '"' << r.text << '"';
    EXPECT_EQ(whole, r.whole) << r.text;
    EXPECT_EQ(hundredths, r.hundredths) << r.text;
  }
}

// The arguments are canceled, job changed and list changed, in that order. A run that was not
// canceled gets the plain sentence even with both change flags set.
TEST(PricingCompletionMessage, SaysWhatWasKept) {
  EXPECT_EQ(PricingCompletionMessage(false, true, true), "The pricing operation is complete.");
  const std::string start = "You have canceled the pricing operation.  ";
  EXPECT_EQ(PricingCompletionMessage(true, true, false),
            start + "Job items for which you changed prices before canceling will keep their new prices.");
  EXPECT_EQ(PricingCompletionMessage(true, false, true),
            start + "Master Price List items that you updated before canceling will keep their new prices.");
  EXPECT_EQ(PricingCompletionMessage(true, true, true),
            start +
                "Job items and Master Price List items that you updated before canceling will keep their new "
                "prices.");
  EXPECT_EQ(PricingCompletionMessage(true, false, false), start + "No item prices were changed.");
}

}  // namespace
}  // namespace kv
