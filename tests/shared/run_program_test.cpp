/*
 * Starts real programs and checks what reaches them, which code comes back and what happens to the
 * calling form meanwhile. The helper kv_argument_echo records its working folder and arguments in
 * a file that ReadRecord splits again, so tests compare what the program received and not what was
 * sent. While RunProgram waits it keeps calling a pump, which handles the application's events and
 * ends the waiting by returning false. Tests that install a pump of their own hold a PumpRestorer,
 * since the pump is shared by the whole test program.
 */
#include "shared/run_program.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QTimer>
#include <QWidget>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include "shared/forms/qt_program_wait.h"
#include "shared/kv_error.h"
#include "support/ignored_child_signal.h"
#include "support/required_tools.h"
#include "support/scripted_user_messages.h"
#include "support/temp_folder.h"

namespace kv {
namespace {

const std::string kEcho = std::string(KV_TEST_HELPERS_DIR) + "/kv_argument_echo";

// The working folder and arguments kv_argument_echo recorded.
std::vector<std::string> ReadRecord(const std::string& path) {
  // Each entry ends with a zero byte, which no argument can contain, so empty arguments and ones
  // with line breaks come back intact: "a", zero, zero gives "a" and "". Bytes after the last zero
  // are dropped.
  const std::string bytes = test::ReadFileBytes(path);
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t end; (end = bytes.find('\0', start)) != std::string::npos; start = end + 1)
    parts.push_back(bytes.substr(start, end - start));
  return parts;
}

std::vector<std::string> Concat(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::string CurrentFolder() { return std::filesystem::current_path().string(); }

// Puts the application's own pump back after a test replaced it.
struct PumpRestorer {
  // The pumps set by tests refer to local variables, so one left in place would reach into a
  // finished test at the next wait.
  ~PumpRestorer() { InstallQtProgramWaitPump(); }
};

TEST(RunProgram, EachParameterReachesTheProgramAsOneArgumentAndNothingElseRuns) {
  test::TempFolder folder;
  const std::string output = folder / "record";
  const std::string marker = folder / "kv_x";
  // Several of these would create the marker file if a shell read them. The rest would be dropped,
  // expanded, split or altered on the way: the empty one, the star, the backslashes, the line
  // break and the bytes that are not valid UTF-8.
  const std::vector<std::string> parameters{
      "a b\";touch \"" + marker + "\";\"",
      "$(touch " + marker + ")",
      "`touch " + marker + "`",
      "x; touch " + marker,
      "it's \"quoted\" | cat > " + marker,
      "",
      "*",
      "back\\slash\\",
      "line\nbreak",
      "\xE9t\xE9",
  };
  // The last argument asks to wait, which is needed here because the record is read straight
  // afterwards.
  EXPECT_EQ(RunProgram(kEcho, Concat({output}, parameters), "", false, true), 0);
  // With an empty working folder the program runs in the caller's, so that folder comes first in
  // the record.
  EXPECT_EQ(ReadRecord(output), Concat({CurrentFolder()}, parameters));
  EXPECT_FALSE(std::filesystem::exists(marker));
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
    names.push_back(entry.path().filename().string());
  // The listing also catches a file created under some other name, which the check of the marker
  // would miss.
  EXPECT_EQ(names, std::vector<std::string>{"record"});
}

TEST(RunProgram, ExitCodesWaitingAndNotWaiting) {
  EXPECT_EQ(RunProgram("/bin/sh", {"-c", "exit 7"}, "", false, true), 7);
  EXPECT_EQ(RunProgram("sh", {"-c", "exit 3"}, "", false, true), 3);  // found in PATH
  // A program ended by a signal has no exit code; the answer is 128 plus the signal's number, as
  // shells do it, here 143 for TERM.
  EXPECT_EQ(RunProgram("/bin/sh", {"-c", "kill -TERM $$"}, "", false, true), 128 + 15);
  // Without the waiting argument the 7 is never read, and a fixed value comes back in its place.
  EXPECT_EQ(RunProgram("/bin/sh", {"-c", "exit 7"}), kProgramNotWaitedFor);
  EXPECT_EQ(RunProgramWithCreateProcess("/bin/sh", {"-c", "exit 9"}, "", true), 9);
  test::TempFolder folder;
  EXPECT_EQ(RunProgram(kEcho, {"--exit", "42", folder / "r"}, "", false, true), 42);
}

TEST(RunProgram, RunsInTheGivenWorkingFolder) {
  test::TempFolder folder;
  const std::string output = folder / "record";
  ASSERT_EQ(RunProgram(kEcho, {output, "p"}, folder.Path(), false, true), 0);
  // The program reports its folder with symbolic links resolved, so the expected path has to be
  // resolved too.
  EXPECT_EQ(ReadRecord(output),
            (std::vector<std::string>{std::filesystem::canonical(folder.Path()).string(), "p"}));
}

// Three ways to fail: a path that does not exist, a name not found in PATH, and a file that exists
// but may not be executed. In each the user gets one message and the caller an exception, both
// with the system's error number.
TEST(RunProgram, AProgramThatCannotStartIsReportedAndRaised) {
  test::TempFolder folder;
  const std::string notAProgram = folder / "notes.txt";
  test::WriteFileBytes(notAProgram, "no program");
  struct Row {
    std::string program;
    int error;
  } rows[] = {{"/nonexistent/kv_no_such_program", ENOENT},
              {"kv_no_such_program_in_path", ENOENT},
              {notAProgram, EACCES}};
  for (const auto& r : rows) {
    test::ScriptedUserMessages messages;
    int hides = 0, shows = 0;
    const RunProgramForm form{[&] { ++hides; }, [&] { ++shows; }};
    try {
      RunProgram(r.program, {"x"}, "", false, true, &form, true);
      // Reached when nothing was thrown; without it a start that succeeded would pass the checks
      // of the exception unseen.
      ADD_FAILURE() << r.program << " started";
    } catch (const KvError& e) {
      EXPECT_EQ(e.ErrorCode(), r.error);
      // Searching from position 0 for a match at 0 compares just the beginning, which leaves the
      // system's own wording of the error open.
      EXPECT_EQ(std::string(e.what()).rfind("System Error.  Code: " + std::to_string(r.error) + ".\r\n", 0),
                0u);
    }
    ASSERT_EQ(messages.Shown().size(), 1u);
    EXPECT_EQ(messages.Shown()[0].kind, MessageKind::Error);
    EXPECT_EQ(messages.Texts()[0],
              "Create Process encountered the following error: " + std::to_string(r.error) +
                  ".\r\n\r\nThis occurred when trying to invoke the following application: " + r.program +
                  ".");
    EXPECT_EQ(hides, 1);
    EXPECT_EQ(shows, 1);  // shown again although the start failed
  }
}

// A program that ended with 0 while SIGCHLD was ignored: its wait fails, and
// RunProgram raises rather than answer with a code it never read.
TEST(RunProgram, AWaitThatFailedIsRaisedNamingTheProgram) {
  // While SIGCHLD is ignored the kernel discards a child's exit status itself, so waiting for the
  // child ends in ECHILD.
  const test::IgnoredChildSignal ignored;
  int hides = 0, shows = 0;
  const RunProgramForm form{[&] { ++hides; }, [&] { ++shows; }};
  try {
    RunProgram("/bin/sh", {"-c", "exit 0"}, "", false, true, &form, true);
    ADD_FAILURE() << "answered with an exit code";
  } catch (const KvError& e) {
    EXPECT_EQ(e.ErrorCode(), ECHILD);
    EXPECT_EQ(std::string(e.what()),
              "Create Process could not learn how the following application ended: /bin/sh.\r\n" +
                  std::generic_category().message(ECHILD));
  }
  // Whether the form was hidden is left open here; what counts is that it does not stay hidden
  // after the exception.
  EXPECT_EQ(shows, hides);
}

TEST(RunProgram, TheFormIsHiddenOnlyWhenAsked) {
  int hides = 0, shows = 0;
  const RunProgramForm form{[&] { ++hides; }, [&] { ++shows; }};
  // Passing the form is not enough; the last argument decides whether it is hidden.
  RunProgram("/bin/sh", {"-c", "exit 0"}, "", false, true, &form, false);
  EXPECT_EQ(hides + shows, 0);
  RunProgram("/bin/sh", {"-c", "exit 0"}, "", false, true, &form, true);
  EXPECT_EQ(hides, 1);
  EXPECT_EQ(shows, 1);
}

TEST(RunProgram, WaitingKeepsPumpingAndStopsWhenTheApplicationCloses) {
  PumpRestorer restore;
  test::TempFolder folder;
  const std::string go = folder / "go";
  int calls = 0;
  SetProgramWaitPump([&] {
    // The program is told to wait for this file, and nothing but the first pump call writes it. A
    // launcher that waited without pumping would keep both sides waiting.
    if (++calls == 1) test::WriteFileBytes(go, "");
    return true;
  });
  EXPECT_EQ(RunProgram(kEcho, {"--exit", "5", "--wait-for", go, folder / "r"}, "", false, true), 5);
  EXPECT_GE(calls, 1);

  // The application is closing: the launcher stops waiting at once and
  // leaves the program running.
  calls = 0;
  SetProgramWaitPump([&] {
    ++calls;
    return false;
  });
  // Giving up the wait returns the same value as never having waited. The sleep keeps the program
  // alive beyond the first pump call, and the count of 1 shows that no second one followed.
  EXPECT_EQ(RunProgram("/bin/sh", {"-c", "sleep 0.3"}, "", false, true), kProgramNotWaitedFor);
  EXPECT_EQ(calls, 1);
}

TEST(RunProgram, ElevationAsRootRunsTheProgramDirectly) {
  if (geteuid() != 0)
    KV_SKIP_OR_FAIL_FOR_MISSING_TOOL("elevation of a normal user asks pkexec for a password");
  // The shell exits with its own user number, so 0 means that it ran as root.
  EXPECT_EQ(RunProgram("/bin/sh", {"-c", "exit $(id -u)"}, "", true, true), 0);
}

TEST(QtProgramWait, WindowsStayAliveAndTheFormIsHiddenWhileTheProgramRuns) {
  test::TempFolder folder;
  const std::string go = folder / "go";
  QWidget form;
  form.setWindowTitle(QStringLiteral("Caller"));
  form.show();
  bool hiddenMeanwhile = false;
  bool timerRan = false;
  // A queued timer runs only if the launcher handles events while it waits.
  QTimer::singleShot(0, [&] {
    timerRan = true;
    hiddenMeanwhile = !form.isVisible();
    test::WriteFileBytes(go, "");
  });
  // The timer above is queued before this call and first gets its turn during the wait. It notes
  // whether the form is hidden and then writes the file that lets the program end, so the note is
  // taken while the program is still running. This needs the application's own pump to be in
  // place.
  EXPECT_EQ(
      RunProgramForForm(kEcho, {"--exit", "6", "--wait-for", go, folder / "r"}, "", false, true, &form, true),
      6);
  EXPECT_TRUE(timerRan);
  EXPECT_TRUE(hiddenMeanwhile);
  EXPECT_TRUE(form.isVisible());
}

}  // namespace
}  // namespace kv
