// The main window's command table (every control reaches its command or
// stays disabled, and the enabling rules with no job, an empty job and a job
// with lines), and the commands that work with a second job: Copy Job, Merge
// Job and Extract Sequences, with the settings of whatever job is open
// afterwards.
#include <QAction>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <filesystem>
#include <functional>
#include <set>
#include <utility>

#include "main/command_availability.h"
#include "main/main_window_fixture.h"
#include "main/material_list_model.h"
#include "main/program_feature_forms.h"
#include "store/helpers/store_fixtures.h"
#include "store/shipping_history_fixture.h"

namespace kv::test {
namespace {

// StoreLine has no argument for the sequence, so it is written over the finished line. An empty
// text makes the line that the extraction form offers as "(Blank Sequence)".
TMaterialItem SequencedLine(int type, const std::string& mark, const std::string& sequence) {
  TMaterialItem line = StoreLine(type, mark, 1, 100);
  line.Sequence = sequence;
  return line;
}

// Answers the prompts from a script, and runs an action just before it
// answers the first prompt that begins with a text.
class MessagesWithAction final : public UserMessages {
 public:
  // next_ takes the handler in force before the body installs this object. Were the order turned
  // round, next_ would point back at this object and Show would call itself without end.
  MessagesWithAction(std::string textStart, std::function<void()> action)
      : textStart_(std::move(textStart)), action_(std::move(action)), next_(&Messages()) {
    SetUserMessages(this);
  }
  // Puts the earlier handler back, so this object has to go before the one it forwards to. The
  // test that uses it declares it after its ScriptedUserMessages, and locals are destroyed in
  // reverse order.
  ~MessagesWithAction() override { SetUserMessages(next_); }
  // A copy would put next_ back in its own destructor while the first object was still meant to be
  // answering, so copying is ruled out.
  MessagesWithAction(const MessagesWithAction&) = delete;
  MessagesWithAction& operator=(const MessagesWithAction&) = delete;
  MessageButton Show(const MessageRequest& request) override {
    // rfind with position 0 can match at the start alone, which makes it a prefix test.
    // std::exchange empties action_ before the call, so the action runs at most once, even if it
    // brings up a prompt with the same beginning. It has finished by the time next_ gives the
    // answer.
    if (action_ && request.text.rfind(textStart_, 0) == 0) std::exchange(action_, nullptr)();
    return next_->Show(request);
  }
  void Beep() override { next_->Beep(); }

 private:
  std::string textStart_;
  std::function<void()> action_;
  // Not owned; it must outlive this object, because the destructor hands it back.
  UserMessages* next_;
};

class JobTransferCommandsTest : public MainWindowTest {
 protected:
  // The settings go in before Start, as the window is started with them in place. The script is
  // complete before Start too, because the title screen and the job form come up while Start is
  // running. The name is captured by value, so the step does not depend on the caller's string.
  void OpenJobNamed(const QString& name, TfrmMain::Environment env) {
    SeedQuietSettings();
    ModalDriver driver;
    driver.Then("TitleScreen", CloseTitleScreen)
        .Then(
            "OpenJobForm", [name](QWidget* w) { TypeJobAndOpen(w, name); }, ListsReady);
    Start(driver, std::move(env));
  }
  // The tests build on these fixed numbers: folder 1 and job 6 give the file names Ww_0006 and
  // Unsort_0006, and the default lines fill 5 rows of the list.
  void OpenSampleJob(TMaterialList lines = SampleJobLines()) {
    CreateFixtureJob(root.Path(), 1, 6, "Bridge 6", 'E', std::move(lines));
    OpenJobNamed(QStringLiteral("Bridge 6"), LauncherEnvironment());
  }

  // The job number a name has in folder 1, 0 when it is not there.
  int JobNumber(const std::string& name) {
    // Reads the directory from disk rather than asking the window, so it also finds a job that a
    // command has just created, even while a prompt of that command is showing. Position i holds
    // job i + 1: a name at index 5 gives 6. That leaves 0 free to mean "not there", which is why
    // callers assert a number above 0 before they build paths from it. With equal names the lowest
    // number wins.
    FileVariable list(FileKind::Untyped);
    TJobList jobs;
    int used = 0;
    int free = 0;
    EXPECT_EQ(ReadJobDirectory(list, root.Path(), 1, jobs, used, free, false), 0);
    for (std::size_t i = 0; i < jobs.size(); ++i)
      if (jobs[i].Name == name) return static_cast<int>(i) + 1;
    return 0;
  }

  std::string History(int job) const { return GetShippedHistoryPath(root.Path(), 1, job); }
  // Gives each mark a count of 1 and keeps the order: {"Q5", "A1"} becomes (Q5, 1), (A1, 1).
  void WriteHistory(int job, const std::vector<std::string>& marks) {
    std::vector<std::pair<std::string, int>> lines;
    for (const std::string& mark : marks) lines.emplace_back(mark, 1);
    WriteFileBytes(History(job), BlankHeaderTicket(lines, 2025, 6, 2));
  }

  // Runs a command whose dialogs the driver answers.
  void Run(ModalDriver& driver, const std::function<void()>& command) {
    // The command blocks in its modal dialogs and returns when the last is closed, so the driver
    // must hold all its steps beforehand. Done() then catches a scripted dialog that did not
    // appear.
    command();
    EXPECT_TRUE(driver.Done());
  }
};

// Collects what a user can press. Submenu entries and separators carry no command, and an action
// without an object name could not be looked up in the table, which goes by name.
std::vector<QObject*> WindowControls(QWidget* window) {
  std::vector<QObject*> controls;
  for (QAction* action : window->findChildren<QAction*>()) {
    if (action->menu() || action->isSeparator() || action->objectName().isEmpty()) continue;
    controls.push_back(action);
  }
  // The prefix picks out the window's own command buttons; other push buttons among its
  // descendants are passed over. The comparison is case sensitive.
  for (QPushButton* button : window->findChildren<QPushButton*>())
    if (button->objectName().startsWith(QStringLiteral("btn"))) controls.push_back(button);
  return controls;
}

// QAction is not a QWidget, so it needs a cast of its own. Anything else is taken to be a widget
// without a null check, which holds for the buttons and actions that WindowControls returns.
bool Enabled(QObject* control) {
  if (auto* action = qobject_cast<QAction*>(control)) return action->isEnabled();
  return qobject_cast<QWidget*>(control)->isEnabled();
}

// Qt ignores trigger() and click() on a disabled control, so the control is enabled first to get
// at whatever is connected behind it. Press does not disable it again; a caller that finds it
// disabled afterwards knows that the window did that.
void Press(QObject* control) {
  if (auto* action = qobject_cast<QAction*>(control)) {
    action->setEnabled(true);
    action->trigger();
  } else {
    auto* button = qobject_cast<QPushButton*>(control);
    button->setEnabled(true);
    button->click();
  }
}

TEST_F(JobTransferCommandsTest, EveryControlReachesItsCommandThroughTheTableOrStaysDisabled) {
  ScriptedUserMessages messages;
  std::vector<std::string> reached;
  TfrmMain::Environment env = LauncherEnvironment();
  // Records the name of each command that gets as far as the table. The forms set below report a
  // failure if they are run, so a nesting or buy-list command that went on past this observer
  // would show up.
  env.commandObserver = [&reached](const std::string& name) {
    reached.push_back(name);
    return true;
  };
  // The nesting feature's forms, which the window is handed; never run here.
  env.nestMaterialForm = [](OpenJob&, TTypesToNest, QWidget*) { ADD_FAILURE() << "nesting form run"; };
  env.buyListGenerator = [](OpenJob&, bool, QWidget*) {
    ADD_FAILURE() << "buy-list generator run";
    return false;
  };
  CreateFixtureJob(root.Path(), 1, 6, "Bridge 6", 'E', SampleJobLines());
  OpenJobNamed(QStringLiteral("Bridge 6"), std::move(env));

  std::set<std::string> controlNames;
  int withHandler = 0;
  for (QObject* control : WindowControls(window.get())) {
    const std::string name = control->objectName().toStdString();
    SCOPED_TRACE(name);
    controlNames.insert(name);
    // Drops what opening the job or the control before this one recorded. The comparison below
    // wants exactly one entry, so a control wired to its command twice fails as well as one wired
    // to another's.
    reached.clear();
    if (TfrmMain::CommandHasHandler(name)) {
      ++withHandler;
      EXPECT_TRUE(CommandIsAvailable(control));
      Press(control);
      EXPECT_EQ(reached, std::vector<std::string>{name});
    } else {
      EXPECT_FALSE(CommandIsAvailable(control));
      EXPECT_FALSE(Enabled(control));
      // Press has forced the control on, so the check after it shows that the window turned it off
      // again, not merely that it started out disabled.
      Press(control);
      EXPECT_FALSE(Enabled(control)) << "a feature this build does not have is never enabled";
      EXPECT_TRUE(reached.empty());
    }
  }
  // Without this the test would pass with nothing checked if no control had a handler. The loop
  // after it goes the other way, from the table to the window, and finds entries that have no
  // control.
  EXPECT_GT(withHandler, 0);
  for (const std::string& name : TfrmMain::CommandNames())
    EXPECT_EQ(controlNames.count(name), 1u) << "the table names a control the window does not have: " << name;
}

TEST_F(JobTransferCommandsTest, EnablingRulesWithNoJobAnEmptyJobAndAJobWithLines) {
  ScriptedUserMessages messages;
  messages.AnswerAllWithDefault();
  CreateFixtureJob(root.Path(), 1, 5, "Empty 5", 'E', {});
  CreateFixtureJob(root.Path(), 1, 6, "Bridge 6", 'E', SampleJobLines());
  SeedQuietSettings();
  TfrmMain::Environment environment = LauncherEnvironment();
  AddProgramFeatureForms(environment);  // as the program starts the window
  StartWithoutAJob(std::move(environment));

  // The values 0, 1 and 2 are used as indexes into enabled, so the order here must stay that of
  // the three columns below.
  enum State { NoJob, EmptyJob, Lines };
  struct Expectation {
    const char* command;
    bool enabled[3];
  } expectations[] = {
      {"OpenJob", {true, true, true}},
      {"CopyJob", {false, true, true}},
      {"MergeJob", {false, true, true}},
      {"ExtractSequences", {false, false, true}},
      {"SortMaterial", {false, false, true}},
      {"SetDefaultSequence", {false, true, true}},
      {"About", {true, true, true}},
      {"PrinterFontSetup", {true, true, true}},
      {"ImportExternalData", {false, true, true}},
      // On in every state; with a job open it says why it cannot run.
      {"BackUpFolder", {true, true, true}},
      // The shipping tickets are built from a job's lines.
      {"ShippingTicketReport", {false, false, true}},
      {"ShippingTicketLabels", {false, false, true}},
      {"NestMaterial", {false, false, true}},
      {"PrintNestedReport", {false, false, true}},
      {"PrintNestedLabels", {false, false, true}},
      {"BuildBuyListfromNestedSummary1", {false, false, true}},
      {"MasterShipperEstimating", {false, false, true}},
      {"PrintUnsortedReport", {false, false, true}},
      {"UnsortedEstimating", {false, false, true}},
  };
  auto check = [&](State state) {
    for (const Expectation& e : expectations)
      EXPECT_EQ(ActionEnabled(e.command), e.enabled[state]) << e.command << " in state " << state;
  };
  check(NoJob);
  // The second job is opened over the first without closing it, so the last check also covers the
  // change from an empty job to one with lines. Commands that were off, such as SortMaterial, have
  // to come on at that point.
  for (const auto& [name, state] :
       {std::pair{QStringLiteral("Empty 5"), EmptyJob}, {QStringLiteral("Bridge 6"), Lines}}) {
    ModalDriver driver;
    driver.Then(
        "OpenJobForm", [name](QWidget* w) { TypeJobAndOpen(w, name); }, ListsReady);
    Run(driver, [&] { window->OpenJobClick(); });
    check(state);
  }
}

TEST_F(JobTransferCommandsTest, CopyJobWithAndWithoutTheHistory) {
  ScriptedUserMessages messages;
  OpenSampleJob();
  // Written after the job is open, so the question about the history depends on the command
  // finding the file when it runs, not on what was loaded with the job.
  WriteHistory(6, {"B1"});
  struct Case {
    const char* name;
    MessageButton copyHistory;
  } cases[] = {{"Copy Yes", MessageButton::Yes}, {"Copy No", MessageButton::No}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts the recorded texts afresh, so that indexes 0 and 1 below mean this round's two
    // prompts.
    messages.Clear();
    messages.Answer(c.copyHistory).Answer(MessageButton::No);  // the history question, then the offer to open
    ModalDriver driver;
    driver.Then(
        "OpenJobForm", [&](QWidget* w) { TypeJobAndOpen(w, QString::fromLatin1(c.name)); }, ListsReady);
    Run(driver, [&] { window->CopyJobClick(); });
    const int copy = JobNumber(c.name);
    ASSERT_GT(copy, 0);
    ASSERT_EQ(messages.Texts().size(), 2u);
    EXPECT_EQ(
        messages.Texts()[0],
        "The source job has a shipping history associated with it.\r\n\r\nDo you want to copy it to the "
        "destination job?");
    EXPECT_EQ(messages.Texts()[1].rfind(
                  "Job \"Bridge 6\" has been copied to Job \"" + std::string(c.name) + "\".", 0),
              0u);
    // The suffix is worked out from the number the copy was given, and the material file must
    // match job 6 byte for byte.
    EXPECT_EQ(ReadFileBytes(JobFile(1, "Ww" + GetJobFileSuffix(copy))), ReadFileBytes(JobFile(1, "Ww_0006")));
    EXPECT_EQ(FileExists(History(copy)).Present(), c.copyHistory == MessageButton::Yes);
    // Declined: the open job stays, and the copy is nobody's.
    EXPECT_EQ(Job().Slot(kOpenJobSlot).Job.Index, 6);
    // "locked" means that the other process was able to take the lock, so the job is free;
    // "failed" means that this window holds it.
    EXPECT_EQ(LockSeenByAnotherProcess(1, copy), "locked");
  }
}

TEST_F(JobTransferCommandsTest, OpeningTheCopyPutsItsOwnSettingsInForce) {
  ScriptedUserMessages messages;
  OpenSampleJob();
  // Sets the starting point: the first job uses the normal scheme, so the false expected at the
  // end has to come from the file written for the copy.
  EXPECT_TRUE(Job().Shipping.JobUsesNormalPieceMarkScheme);
  // The copy is given settings of its own before the offer to open it is
  // answered; whatever the window held of the first job must give way.
  MessagesWithAction changeCopy("Job \"Bridge 6\" has been copied", [&] {
    const int copy = JobNumber("Copy 6");
    WriteDefaultSequence(root.Path(), 1, copy, ToFixedChars<kSequenceWidth>("ZZ9"));
    WriteFileBytes(GetPieceMarkSchemePath(root.Path(), 1, copy), "A\r\n");
    WriteHistory(copy, {"B2"});
  });
  messages.Answer(MessageButton::Yes);
  ModalDriver driver;
  driver.Then(
      "OpenJobForm", [](QWidget* w) { TypeJobAndOpen(w, QStringLiteral("Copy 6")); }, ListsReady);
  Run(driver, [&] { window->CopyJobClick(); });

  EXPECT_EQ(Job().Slot(kOpenJobSlot).Job.Name, "Copy 6");
  EXPECT_EQ(window->windowTitle(), QStringLiteral("Kelvatro   <Copy 6>"));
  // Sequences are padded with blanks to their fixed width, so "ZZ9" comes back with one blank
  // behind it. The mark below is cut to two characters for the same reason.
  EXPECT_EQ(FixedCharsToString(Job().Settings.defaultSequence), "ZZ9 ");
  EXPECT_FALSE(Job().Shipping.JobUsesNormalPieceMarkScheme);
  ASSERT_EQ(Job().Shipping.ShippedMarkCount, 1);
  EXPECT_EQ(FixedCharsToString(Job().Shipping.ShippedMarks[0]).substr(0, 2), "B2");
  EXPECT_EQ(window->ListModel()->rowCount(), 5);
  EXPECT_EQ(LockSeenByAnotherProcess(1, 6), "locked") << "the first job is free";
  // The lock has moved with the open job: job 6 can be taken by others, the copy cannot.
  EXPECT_EQ(LockSeenByAnotherProcess(1, JobNumber("Copy 6")), "failed");
}

TEST_F(JobTransferCommandsTest, MergeJobRunsTimesOverAndReloadsTheList) {
  ScriptedUserMessages messages;
  CreateFixtureJob(root.Path(), 1, 7, "Sub 7", 'E',
                   {StoreLine(kTypeW, "S1", 1, 100), StoreLine(kTypeBar, "S2", 1, 90)});
  OpenSampleJob();
  messages.Answer(MessageButton::Ok);
  ModalDriver driver;
  driver
      .Then(
          "OpenJobForm", [](QWidget* w) { TypeJobAndOpen(w, QStringLiteral("Sub 7")); }, ListsReady)
      .Then("NumTimesToMergeForm", [](QWidget* w) {
        Child<QSpinBox>(w, "seNumTimesToMerge")->setValue(3);
        Child<QPushButton>(w, "bMerge")->click();
      });
  Run(driver, [&] { window->MergeJobClick(); });
  EXPECT_EQ(messages.Texts(),
            std::vector<std::string>{"Job \"Sub 7\" has been merged 3 times into Job \"Bridge 6\"."});
  // The 5 sample lines come first, then 3 times the 2 lines of the other job, which makes 11. The
  // merged lines therefore take indexes 5 to 10, and the two checks below look at the first and
  // the last of them.
  ASSERT_EQ(window->ListModel()->rowCount(), 5 + 6);
  EXPECT_EQ(Job().MaterialList()[5].PieceMark, "S1");
  EXPECT_EQ(Job().MaterialList()[10].PieceMark, "S2");
  EXPECT_EQ(LockSeenByAnotherProcess(1, 7), "locked") << "the merged job is released";
  EXPECT_FALSE(window->MainFormGUIDisabled());

  // Cancel in the times dialog: no merge, no message, the list is back.
  messages.Clear();
  // Runs on the job as the first merge left it, so an unchanged list has 11 rows here, not 5.
  ModalDriver cancel;
  cancel
      .Then(
          "OpenJobForm", [](QWidget* w) { TypeJobAndOpen(w, QStringLiteral("Sub 7")); }, ListsReady)
      .Then("NumTimesToMergeForm", [](QWidget* w) { Child<QPushButton>(w, "bCancel")->click(); });
  Run(cancel, [&] { window->MergeJobClick(); });
  EXPECT_TRUE(messages.Texts().empty());
  EXPECT_EQ(window->ListModel()->rowCount(), 11);
}

// The open job's history is kept on Yes and deleted on the first No, which
// the question says it does; a question closed without an answer is asked
// again. The other job's history is only read.
TEST_F(JobTransferCommandsTest, NoToKeepingTheOpenJobsHistoryDeletesIt) {
  ScriptedUserMessages messages;
  CreateFixtureJob(root.Path(), 1, 7, "Sub 7", 'E', {StoreLine(kTypeW, "S1", 1, 100)});
  OpenSampleJob();
  const std::string onlyOpenJob =
      "The currently-open job has a Production-Control history associated with it, but the job that is be to "
      "merged into it does not.";
  const std::string bothJobs =
      "Both the currently-open job and the one to be merged into it have Production-Control histories "
      "associated with them.";
  struct Case {
    const char* what;
    bool otherJobHasHistory;
    std::vector<MessageButton> answers;  // to the question, each time it is shown
    bool historyKept;
  } cases[] = {
      {"only the open job's, Yes keeps it", false, {MessageButton::Yes}, true},
      {"only the open job's, No deletes it", false, {MessageButton::No}, false},
      {"only the open job's, closed, then No", false, {MessageButton::Cancel, MessageButton::No}, false},
      {"both, Yes keeps the open job's", true, {MessageButton::Yes}, true},
      {"both, No deletes the open job's", true, {MessageButton::No}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Written again for each case, because a No in the case before has deleted it. A1 is not a
    // mark in Sub 7, so the merge is not stopped for a shipped mark.
    WriteHistory(6, {"A1"});
    const std::string openHistory = ReadFileBytes(History(6));
    if (c.otherJobHasHistory) WriteHistory(7, {"B7"});
    const std::string otherHistory = c.otherJobHasHistory ? ReadFileBytes(History(7)) : std::string();
    messages.Clear();
    // One answer for each time the question is shown, then Ok for the result message. With Cancel
    // and No that makes three prompts, which is the answers.size() + 1 expected below.
    for (MessageButton answer : c.answers) messages.Answer(answer);
    messages.Answer(MessageButton::Ok);
    ModalDriver driver;
    driver
        .Then(
            "OpenJobForm", [](QWidget* w) { TypeJobAndOpen(w, QStringLiteral("Sub 7")); }, ListsReady)
        .Then("NumTimesToMergeForm", [](QWidget* w) { Child<QPushButton>(w, "bMerge")->click(); });
    Run(driver, [&] { window->MergeJobClick(); });

    // The one question, as often as it was closed unanswered, then the result.
    const std::vector<std::string> texts = messages.Texts();
    ASSERT_EQ(texts.size(), c.answers.size() + 1);
    for (std::size_t i = 0; i < c.answers.size(); ++i) {
      EXPECT_EQ(texts[i].rfind(c.otherJobHasHistory ? bothJobs : onlyOpenJob, 0), 0u);
      EXPECT_EQ(texts[i], texts[0]);
      // Cancel is not among the buttons; it is how the script closes the question without an
      // answer, and the same question must then come back.
      EXPECT_EQ(messages.Shown()[i].buttons,
                (std::vector<MessageButton>{MessageButton::Yes, MessageButton::No}));
      EXPECT_EQ(messages.Shown()[i].defaultButton, MessageButton::Yes);
    }
    EXPECT_EQ(texts.back(), "Job \"Sub 7\" has been merged once into Job \"Bridge 6\".");
    if (c.historyKept) {
      EXPECT_EQ(ReadFileBytes(History(6)), openHistory);
    } else {
      EXPECT_FALSE(FileExists(History(6)).Present());
    }
    if (c.otherJobHasHistory) {
      EXPECT_EQ(ReadFileBytes(History(7)), otherHistory);
      // Job 7 must not carry its history into a case that expects it to have none.
      std::filesystem::remove(History(7));
    }
  }
}

TEST_F(JobTransferCommandsTest, AShippedMarkInTheOtherJobStopsTheMergeAndIsListedOnce) {
  ScriptedUserMessages messages;
  CreateFixtureJob(
      root.Path(), 1, 7, "Sub 7", 'E',
      {StoreLine(kTypeW, "A1", 1, 100), StoreLine(kTypeBar, "A1", 1, 90), StoreLine(kTypeW, "Z", 1, 9)});
  OpenSampleJob();
  // A1 is both shipped and in Sub 7, where two lines have it, yet it may be listed once. Q5 is
  // shipped but not in Sub 7, and Z is in Sub 7 but not shipped, so neither may appear in the
  // list.
  WriteHistory(6, {"Q5", "A1"});
  const std::string before = ReadFileBytes(JobFile(1, "Unsort_0006"));
  // Yes keeps the open job's history, the record of shipped marks that the incoming lines are
  // checked against.
  messages.Answer(MessageButton::Yes);
  QStringList listed;
  ModalDriver driver;
  driver
      .Then(
          "OpenJobForm", [](QWidget* w) { TypeJobAndOpen(w, QStringLiteral("Sub 7")); }, ListsReady)
      .Then("NumTimesToMergeForm", [](QWidget* w) { Child<QPushButton>(w, "bMerge")->click(); })
      .Then("DuplicatePieceMarksForm", [&listed](QWidget* w) {
        auto* list = Child<QListWidget>(w, "lbDuplicatePieceMarks");
        for (int row = 0; row < list->count(); ++row) listed << list->item(row)->text();
        Child<QPushButton>(w, "btbtnOk")->click();
      });
  Run(driver, [&] { window->MergeJobClick(); });
  EXPECT_EQ(listed, QStringList{QStringLiteral("A1")});
  // The stop has to come before anything is written: the job's file is unchanged on disk and the
  // list still shows the 5 lines.
  EXPECT_EQ(ReadFileBytes(JobFile(1, "Unsort_0006")), before);
  EXPECT_EQ(window->ListModel()->rowCount(), 5);
}

TEST_F(JobTransferCommandsTest, ExtractSequencesIntoANewJobOrCancel) {
  ScriptedUserMessages messages;
  OpenSampleJob({SequencedLine(kTypeW, "W1", "a1"), SequencedLine(kTypePlate, "P1", "2"),
                 SequencedLine(kTypeW, "W2", "A1"), SequencedLine(kTypeBar, "B1", "")});

  // Cancel: the new job stays in its folder, empty and free.
  ModalDriver cancel;
  QStringList offered;
  cancel
      .Then(
          "OpenJobForm", [](QWidget* w) { TypeJobAndOpen(w, QStringLiteral("Phase 0")); }, ListsReady)
      .Then("SequenceExtractionForm", [&offered](QWidget* w) {
        auto* left = Child<QListWidget>(w, "lbSequencesNotToExtract");
        for (int row = 0; row < left->count(); ++row) offered << left->item(row)->text();
        EXPECT_FALSE(Child<QPushButton>(w, "bBeginExtraction")->isEnabled());
        Child<QPushButton>(w, "bCancel")->click();
      });
  Run(cancel, [&] { window->ExtractSequencesClick(); });
  // Four lines give three entries: "a1" and "A1" count as one sequence, shown in capitals, and the
  // blank one comes first under a name of its own. The selection by row further down depends on
  // this order.
  EXPECT_EQ(offered,
            (QStringList{QStringLiteral("  (Blank Sequence)"), QStringLiteral("2"), QStringLiteral("A1")}));
  const int empty = JobNumber("Phase 0");
  ASSERT_GT(empty, 0);
  // The new job was set up before the extraction form was shown, so it has its types file, but no
  // line was written and there is no Unsort file.
  EXPECT_TRUE(FileExists(GetJobTypesPath(root.Path(), 1, empty)).Present());
  EXPECT_FALSE(FileExists(GetUnsortPath(root.Path(), 1, empty)).Present());
  EXPECT_EQ(LockSeenByAnotherProcess(1, empty), "locked");
  EXPECT_TRUE(messages.Texts().empty());

  // A1 and the blank sequence, moved over and extracted; the offer declined.
  messages.Answer(MessageButton::No);
  ModalDriver extract;
  extract
      .Then(
          "OpenJobForm", [](QWidget* w) { TypeJobAndOpen(w, QStringLiteral("Phase 1")); }, ListsReady)
      .Then("SequenceExtractionForm", [](QWidget* w) {
        auto* left = Child<QListWidget>(w, "lbSequencesNotToExtract");
        auto* begin = Child<QPushButton>(w, "bBeginExtraction");
        left->item(2)->setSelected(true);  // A1
        left->item(0)->setSelected(true);  // the blank sequence
        Child<QPushButton>(w, "bLeftToRight")->click();
        EXPECT_TRUE(begin->isEnabled());
        EXPECT_EQ(Child<QListWidget>(w, "lbSequencesToExtract")->count(), 2);
        begin->click();
      });
  Run(extract, [&] { window->ExtractSequencesClick(); });
  const int phase = JobNumber("Phase 1");
  ASSERT_GT(phase, 0);
  // The file has one byte for each extracted line, three here: W1 by "a1", W2 by "A1" and B1 by
  // the blank sequence. P1 has sequence "2" and stays out.
  EXPECT_EQ(ReadFileBytes(GetUnsortPath(root.Path(), 1, phase)), std::string("\x01\x01\x0D"));
  EXPECT_EQ(ReadFileBytes(GetJobTypesPath(root.Path(), 1, phase)), "E100000000000100000000000");
  ASSERT_EQ(messages.Texts().size(), 1u);
  EXPECT_EQ(messages.Texts()[0].rfind(
                "Items containing selected sequences in Job \"Bridge 6\" have been copied", 0),
            0u);
  EXPECT_EQ(Job().Slot(kOpenJobSlot).Job.Index, 6);
  EXPECT_EQ(LockSeenByAnotherProcess(1, phase), "locked");
}

TEST_F(JobTransferCommandsTest, BuyListFromTheNestedSummary) {
  ScriptedUserMessages messages;
  std::vector<TTypesToNest> nested;
  std::vector<bool> generatorRuns;  // createAnew of each run
  bool generate = true;
  TfrmMain::Environment env = LauncherEnvironment();
  env.nestMaterialForm = [&nested](OpenJob&, TTypesToNest kinds, QWidget*) { nested.push_back(kinds); };
  env.buyListGenerator = [&](OpenJob& job, bool createAnew, QWidget*) {
    generatorRuns.push_back(createAnew);
    if (!generate) return false;
    // Two stock lines into the buy list of slot 2, behind any it has.
    const TFolderAndJobCombo& buyList = job.Slot(kSecondJobSlot);
    TMaterialList lines;
    int count = 0;
    TMaterialLineCount counts{};
    // An appending run starts from the lines already on disk, because the save below writes the
    // whole list. A new buy list starts from an empty one.
    if (!createAnew)
      LoadJobMaterialFiles(job.RootDir, buyList.Folder.Index, buyList.Job.Index, lines, count, counts);
    lines.push_back(StoreLine(kTypeW, "", 2, 480));
    lines.push_back(StoreLine(kTypePlate, "", 1, 96));
    TTypesPresent before{};
    char dimension = 'E';
    // Fetches the dimension and the types the buy list already had, and the save needs both. The
    // second array has each type set, not just the two that are added here.
    ReadJobTypes(job.RootDir, buyList.Folder.Index, buyList.Job.Index, dimension, before);
    TTypesPresent all;
    all.fill(true);
    SaveJobMaterialFiles(job.RootDir, buyList.Folder.Index, buyList.Job.Index, dimension, lines,
                         static_cast<int>(lines.size()), before, all);
    return true;
  };
  CreateFixtureJob(root.Path(), 1, 6, "Bridge 6", 'E', SampleJobLines());
  // This test needs one more information dialog hidden, the one about buy lists, so it seeds its
  // own settings. It opens the job by hand because OpenJobNamed would seed the quiet ones.
  SeedSettings({"Kelvatro-AppStyle=Windows", "frmMain-Boolean-DoNotPopUpStyleChooserAutomatically=True",
                "frmMain-Boolean-HideNoOpenJobInformationDialog=True",
                "frmMain-Boolean-HideDoNotNestBuyListInformationDialog=True"});
  {
    ModalDriver driver;
    driver.Then("TitleScreen", CloseTitleScreen)
        .Then(
            "OpenJobForm", [](QWidget* w) { TypeJobAndOpen(w, QStringLiteral("Bridge 6")); }, ListsReady);
    Start(driver, std::move(env));
  }
  EXPECT_TRUE(ActionEnabled("BuildBuyListfromNestedSummary1"));
  EXPECT_TRUE(ActionEnabled("BuildBuyListfromNestedSummary2"));

  // Not nested: the offer to nest, which runs the nesting form for both kinds.
  messages.Answer(MessageButton::Yes);
  window->BuildBuyListfromNestedSummary1Click();
  ASSERT_EQ(messages.Texts().size(), 1u);
  EXPECT_EQ(
      messages.Texts()[0].rfind("This job is not currently nested.  Since this function relies on the nested "
                                "summary",
                                0),
      0u);
  EXPECT_EQ(nested, std::vector<TTypesToNest>{TTypesToNest::LinealAndPlate});
  EXPECT_TRUE(generatorRuns.empty());

  // Nested: a new buy list takes the job's settings, and is not opened.
  WriteFileBytes(LengthNestingResultFileName(root.Path(), 1, 6), "nested");
  WriteDefaultSequence(root.Path(), 1, 6, ToFixedChars<kSequenceWidth>("Q1"));
  messages.Clear();
  messages.Answer(MessageButton::Yes).Answer(MessageButton::No);  // create it?, open it?
  {
    ModalDriver driver;
    driver.Then(
        "OpenJobForm", [](QWidget* w) { TypeJobAndOpen(w, QStringLiteral("Buy 1")); }, ListsReady);
    Run(driver, [&] { window->BuildBuyListfromNestedSummary1Click(); });
  }
  const int buyList = JobNumber("Buy 1");
  ASSERT_GT(buyList, 0);
  EXPECT_EQ(generatorRuns, std::vector<bool>{true});
  EXPECT_TRUE(FileExists(GetDefaultSequencePath(root.Path(), 1, buyList)).Present());
  // One byte for each of the two stock lines that the generator saved.
  EXPECT_EQ(ReadFileBytes(GetUnsortPath(root.Path(), 1, buyList)).size(), 2u);
  EXPECT_EQ(
      messages.Texts().back().rfind("A buy list of the gross material required for Job \"Bridge 6\"", 0), 0u);
  EXPECT_EQ(LockSeenByAnotherProcess(1, buyList), "locked");
  EXPECT_FALSE(window->MainFormGUIDisabled());

  // The same buy list again: appended on Yes, its settings its own; opened.
  std::filesystem::remove(GetDefaultSequencePath(root.Path(), 1, buyList));
  messages.Clear();
  messages.Answer(MessageButton::Yes).Answer(MessageButton::Yes);  // append?, open it?
  {
    ModalDriver driver;
    driver.Then(
        "OpenJobForm", [](QWidget* w) { TypeJobAndOpen(w, QStringLiteral("Buy 1")); }, ListsReady);
    // Goes through the command table by the name of the second control, which must lead to the
    // same work as the first.
    Run(driver, [&] { window->RunCommand("BuildBuyListfromNestedSummary2"); });
  }
  EXPECT_EQ(generatorRuns, (std::vector<bool>{true, false}));
  EXPECT_EQ(messages.Texts()[0].rfind(
                "The Buy List you have selected to receive the nested results already contains", 0),
            0u);
  EXPECT_FALSE(FileExists(GetDefaultSequencePath(root.Path(), 1, buyList)).Present());
  EXPECT_EQ(Job().Slot(kOpenJobSlot).Job.Name, "Buy 1");
  // Sorted by size, the equal stock lines of the two runs are one line each.
  int pieces = 0;
  // Quantities are added up because the number of lines depends on how equal ones are combined.
  // Each run adds 2 + 1 pieces, so two runs give 6 either way.
  for (const TMaterialItem& line : Job().MaterialList()) pieces += line.Quantity;
  EXPECT_EQ(pieces, 2 * (2 + 1));
  EXPECT_EQ(window->ListModel()->rowCount(), static_cast<int>(Job().MaterialList().size()));
  EXPECT_EQ(FixedCharsToString(Job().Settings.defaultSequence), "    ") << "the buy list's own settings";
  EXPECT_EQ(LockSeenByAnotherProcess(1, 6), "locked");
}

TEST_F(JobTransferCommandsTest, ACancelledBuyListReleasesItsJob) {
  ScriptedUserMessages messages;
  TfrmMain::Environment env = LauncherEnvironment();
  env.nestMaterialForm = [](OpenJob&, TTypesToNest, QWidget*) {};
  // Returning false is how the generator reports that it was cancelled, and it has saved nothing
  // by then.
  env.buyListGenerator = [](OpenJob&, bool, QWidget*) { return false; };
  CreateFixtureJob(root.Path(), 1, 6, "Bridge 6", 'E', SampleJobLines());
  OpenJobNamed(QStringLiteral("Bridge 6"), std::move(env));
  // A plate result alone is enough for the job to count as nested; the test before this one used a
  // length result.
  WriteFileBytes(PlateNestingResultFileName(root.Path(), 1, 6), "nested");
  WriteDefaultSequence(root.Path(), 1, 6, ToFixedChars<kSequenceWidth>("Q1"));
  messages.Answer(MessageButton::Yes);  // create it?
  ModalDriver driver;
  driver.Then(
      "OpenJobForm", [](QWidget* w) { TypeJobAndOpen(w, QStringLiteral("Buy 2")); }, ListsReady);
  Run(driver, [&] { window->BuildBuyListfromNestedSummary1Click(); });
  EXPECT_EQ(messages.Texts().size(), 1u) << "no offer to open it";
  const int buyList = JobNumber("Buy 2");
  ASSERT_GT(buyList, 0);
  // The settings are copied before the generator runs, so they outlast the cancel, while the
  // missing Unsort file shows that no lines were written.
  EXPECT_TRUE(FileExists(GetDefaultSequencePath(root.Path(), 1, buyList)).Present())
      << "the copied settings stay";
  EXPECT_FALSE(FileExists(GetUnsortPath(root.Path(), 1, buyList)).Present());
  EXPECT_EQ(LockSeenByAnotherProcess(1, buyList), "locked");
  EXPECT_EQ(Job().Slot(kOpenJobSlot).Job.Index, 6);
}

TEST_F(JobTransferCommandsTest, NestMaterialRefusesAJobWithoutNestableLinesAndAsksBeforeReNesting) {
  ScriptedUserMessages messages;
  std::vector<TTypesToNest> nested;
  TfrmMain::Environment env = LauncherEnvironment();
  env.nestMaterialForm = [&nested](OpenJob&, TTypesToNest kinds, QWidget*) { nested.push_back(kinds); };
  CreateFixtureJob(root.Path(), 1, 6, "Bolts 6", 'E',
                   {StoreLine(kTypeBolt, "b", 10, 0), StoreLine(kTypeMiscItem, "m", 1, 0)});
  OpenJobNamed(QStringLiteral("Bolts 6"), std::move(env));
  window->NestMaterialClick();
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{"This job contains no nestable material items.\r\n\r\n"
                                                       "Nesting cannot be performed."});
  EXPECT_TRUE(nested.empty());

  struct Case {
    TMaterialList lines;
    TTypesToNest kinds;
  } cases[] = {
      {{StoreLine(kTypePlate, "p", 1, 10), StoreLine(kTypeBarGrating, "g", 1, 10)}, TTypesToNest::PlateOnly},
      {{StoreLine(kTypeAngle, "a", 1, 10), StoreLine(kTypeRebar, "r", 1, 10)}, TTypesToNest::LinealOnly},
  };
  for (const Case& c : cases) {
    nested.clear();
    // The lines are swapped in the open job and not in its files, so the kinds to nest must come
    // from the lines in memory. Plate with bar grating gives PlateOnly, angle with rebar gives
    // LinealOnly.
    Job().ClearLines();
    Job().InsertLines(0, c.lines);
    window->NestMaterialClick();
    EXPECT_EQ(nested, std::vector<TTypesToNest>{c.kinds});
  }
  // Already nested: No keeps the nesting form away.
  WriteFileBytes(LengthNestingResultFileName(root.Path(), 1, 6), "nested");
  messages.Clear();
  messages.Answer(MessageButton::No);
  nested.clear();
  window->NestMaterialClick();
  EXPECT_EQ(messages.Texts(),
            std::vector<std::string>{"This job is already nested.  Do you want to re-nest it?"});
  EXPECT_TRUE(nested.empty());
}

}  // namespace
}  // namespace kv::test
