// Opening documents with the desktop's programs, and the folder chooser.
#include "start/forms/documents.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QFileDialog>
#include <QProcess>
#include <QTimer>

#include "support/scoped_environment.h"
#include "support/scripted_user_messages.h"
#include "support/temp_folder.h"

namespace kv {
namespace {

using test::ReadFileBytes;
using test::ScopedEnvironment;
using test::ScriptedUserMessages;
using test::TempFolder;
using test::WriteFileBytes;

// The "#!" line and the execute bits are both needed: the script is started as a program of its
// own, and a file without execute permission is passed over when a program is looked up in PATH.
void WriteScript(const std::string& path, const std::string& body) {
  WriteFileBytes(path, "#!/bin/sh\n" + body);
  chmod(path.c_str(), 0755);
}

// A desktop where PDF, HTML and text files have a program, and xdg-open
// writes each argument it gets on a line of its own.
struct StubDesktop {
  // The folder comes first because the members below build their values from it. Members are built
  // in this order and destroyed in reverse, so the folder also outlives them.
  TempFolder dir;
  ScopedEnvironment dataHome{"XDG_DATA_HOME", dir / "data"};
  // This folder is never made, so programs registered on the machine that runs the test cannot be
  // found.
  ScopedEnvironment dataDirs{"XDG_DATA_DIRS", dir / "none"};
  // The stub folder comes first in PATH, so its xdg-open and xdg-mime are found before real ones.
  ScopedEnvironment path{"PATH", dir.Path() + "/bin:/usr/bin:/bin"};
  StubDesktop() {
    mkdir((dir / "data").c_str(), 0755);
    mkdir((dir / "data/mime").c_str(), 0755);
    mkdir((dir / "data/applications").c_str(), 0755);
    mkdir((dir / "bin").c_str(), 0755);
    // Each line is a weight, a MIME type and a file pattern, so a name ending in .pdf is
    // application/pdf.
    WriteFileBytes(dir / "data/mime/globs2",
                   "50:application/pdf:*.pdf\n50:text/html:*.html\n50:text/plain:*.txt\n");
    WriteFileBytes(dir / "data/applications/viewer.desktop", "[Desktop Entry]\nExec=/bin/true %f\n");
    // The stub gives the same answer whatever it is asked, so the one desktop entry serves all
    // three file types.
    WriteScript(dir / "bin/xdg-mime", "echo viewer.desktop\n");
    // The redirection empties the file at each start, so "opened" holds the arguments of the last
    // call only. An argument split at a blank would show up as two lines.
    WriteScript(dir / "bin/xdg-open",
                "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" + dir.Path() + "/opened\"\n");
  }
};

// Runs the opener to its end, so the test sees what it received.
ScopedDocumentStarter RunToTheEnd() {
  // Without the wait a test could read "opened" before the script has written it. A start that
  // fails, runs over 30 seconds or ends with a code other than 0 counts as failed.
  return ScopedDocumentStarter([](const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(30000) && process.exitCode() == 0;
  });
}

TEST(Documents, ANameWithBlanksAndQuotesReachesTheOpenerAsOneArgument) {
  StubDesktop desktop;
  auto starter = RunToTheEnd();
  // A shell that parsed this name would split it at the blanks, end the command at the semicolon
  // and run the part in $( ).
  const std::string name = desktop.dir / "My \"quoted\" guide; $(touch x).pdf";
  OpenPDFInDefaultViewer(QString::fromStdString(name), nullptr, true);
  // The whole name on one line shows that it came as a single argument, with no quoting added to
  // it.
  EXPECT_EQ(ReadFileBytes(desktop.dir / "opened"), name + "\n");
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(desktop.dir / "x")));
}

TEST(Documents, TheOpenerNeverSeesAnOptionOrAForeignScheme) {
  StubDesktop desktop;
  auto starter = RunToTheEnd();
  // PWD and the real current folder are set alike, so a relative name resolves to the same path
  // whichever of the two is used.
  ScopedEnvironment cwd("PWD", desktop.dir.Path());
  QDir::setCurrent(QString::fromStdString(desktop.dir.Path()));
  // Passed on as it stands, the name would look like an option. Made absolute against the current
  // folder it begins with a slash, which no option does.
  OpenTextFileInDefaultEditor("--help.txt", nullptr, false);
  EXPECT_EQ(ReadFileBytes(desktop.dir / "opened"), desktop.dir.Path() + "/--help.txt\n");
  // A web address stays an address and is not turned into a path; only its blank is encoded, as
  // %20.
  OpenHTMLInDefaultBrowser("https://example.com/user guide.htm", nullptr, false);
  EXPECT_EQ(ReadFileBytes(desktop.dir / "opened"), "https://example.com/user%20guide.htm\n");
  // This scheme is not accepted as an address. The text is taken for a file name in the current
  // folder, so the opener gets a path and no script.
  OpenHTMLInDefaultBrowser("javascript:alert(1)", nullptr, false);
  EXPECT_EQ(ReadFileBytes(desktop.dir / "opened"), desktop.dir.Path() + "/javascript:alert(1)\n");
}

TEST(Documents, NoRegisteredProgramExplainsAndStartsNothing) {
  TempFolder dir;
  ScopedEnvironment dataHome("XDG_DATA_HOME", dir / "none");
  ScopedEnvironment dataDirs("XDG_DATA_DIRS", dir / "none");
  int started = 0;
  // The comma expression counts the call and then reports success, so an unwanted start would
  // raise no message and show in the count alone.
  ScopedDocumentStarter starter([&started](const QString&, const QStringList&) { return ++started, true; });
  ScriptedUserMessages messages;
  OpenPDFInDefaultViewer("/srv/Guide.pdf", nullptr, false);
  OpenTextFileInDefaultEditor("/srv/Summary.txt", nullptr, false);
  EXPECT_EQ(started, 0);
  // The check must stop the test here, since both texts are indexed below.
  ASSERT_EQ(messages.Texts().size(), 2u);
  EXPECT_EQ(
      messages.Texts()[0],
      "Sorry...this PC has no program registered as the default viewer for PDF files.  Thus, /srv/Guide.pdf "
      "cannot be displayed.\r\n\r\nA PDF viewer displays these files, and one is available from the software "
      "packages of your Linux distribution.");
  // rfind with position 0 can match only at the start, so a result of 0 means "begins with"; the
  // advice after it is left open.
  EXPECT_EQ(
      messages.Texts()[1].rfind("Sorry...this PC has no program registered as the default editor for text "
                                "files.  Thus, /srv/Summary.txt cannot be opened.\r\n\r\n",
                                0),
      0u);
}

TEST(Documents, AFailedStartSaysSo) {
  StubDesktop desktop;
  // The stub desktop has a program registered, so the opener gets as far as the start, and it is
  // the start that fails. The message therefore speaks of launching, not of a missing program.
  ScopedDocumentStarter starter([](const QString&, const QStringList&) { return false; });
  ScriptedUserMessages messages;
  OpenHTMLInDefaultBrowser("/srv/UserGuide.Htm", nullptr, false);
  EXPECT_EQ(messages.Texts(),
            std::vector<std::string>{"The document /srv/UserGuide.Htm could not be displayed.\r\n\r\n"
                                     "This was due to an error in launching the default browser."});
}

// A PDF the program wrote is good whatever the desktop can do with it: no
// error, only where it was saved, when no viewer shows it.
TEST(Documents, AWrittenPdfWithoutAViewerSaysWhereItWasSaved) {
  TempFolder dir;
  ScopedEnvironment dataHome("XDG_DATA_HOME", dir / "none");
  ScopedEnvironment dataDirs("XDG_DATA_DIRS", dir / "none");
  ScriptedUserMessages messages;
  ShowWrittenPDF("/home/pat/Documents/IN-HOUSE - Nested Report.Pdf");
  ASSERT_EQ(messages.Shown().size(), 1u);
  // The kind matters as much as the text: the PDF was written, so a missing viewer is reported as
  // information.
  EXPECT_EQ(messages.Shown()[0].kind, MessageKind::Information);
  EXPECT_EQ(
      messages.Texts()[0].rfind("The PDF file has been saved as /home/pat/Documents/IN-HOUSE - Nested "
                                "Report.Pdf.\r\n\r\nThis desktop has no program registered as the default "
                                "viewer for PDF files",
                                0),
      0u)
      << messages.Texts()[0];

  // Made after the two settings above, this one overrides them: from here on a viewer is
  // registered.
  StubDesktop desktop;
  {
    // The inner block ends this starter before the working one below takes its place.
    ScopedDocumentStarter failing([](const QString&, const QStringList&) { return false; });
    ShowWrittenPDF("/srv/Report.Pdf");
    ASSERT_EQ(messages.Shown().size(), 2u);
    EXPECT_EQ(messages.Shown()[1].kind, MessageKind::Information);
    EXPECT_EQ(messages.Texts()[1].rfind("The PDF file has been saved as /srv/Report.Pdf.", 0), 0u);
  }
  auto starter = RunToTheEnd();
  ShowWrittenPDF(QString::fromStdString(desktop.dir / "Report.Pdf"));
  // Still two messages: a viewer that starts adds none.
  EXPECT_EQ(messages.Shown().size(), 2u);
  EXPECT_EQ(ReadFileBytes(desktop.dir / "opened"), desktop.dir / "Report.Pdf" + "\n");
}

// Answers the folder chooser once it is shown.
void AnswerFolderDialog(const QString& folder, bool accept) {
  // The timer lives on the heap because this function returns before the dialog exists. It ticks
  // inside the dialog's own event loop and deletes itself once it has answered.
  auto* timer = new QTimer;
  timer->setInterval(5);
  QObject::connect(timer, &QTimer::timeout, [timer, folder, accept] {
    // The cast gives null both when no modal window is up and when it is not a file dialog; the
    // timer then tries again 5 ms later.
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!dialog) return;
    // Stopped first, so that no further tick answers a second time; deleteLater is used because
    // the timer is still sending the signal that runs this code.
    timer->stop();
    timer->deleteLater();
    if (accept) {
      dialog->setDirectory(folder);
      // accept() is protected in QFileDialog but public in QDialog. It is virtual, so the file
      // dialog's own version still runs.
      static_cast<QDialog*>(dialog)->accept();
    } else {
      dialog->reject();
    }
  });
  timer->start();
}

TEST(Documents, FolderChooserGivesTheFolderWithoutATrailingSlash) {
  TempFolder dir;
  mkdir((dir / "Backups").c_str(), 0755);
  QString folder = QString::fromStdString(dir.Path());
  // The answer is set up before the call, because BrowseForFolder does not return until the dialog
  // is closed.
  AnswerFolderDialog(QString::fromStdString(dir / "Backups"), true);
  EXPECT_TRUE(BrowseForFolder("Select the folder", folder, nullptr));
  EXPECT_EQ(folder.toStdString(), dir / "Backups");

  // A cancelled dialog returns false and leaves the folder chosen before as it was.
  AnswerFolderDialog({}, false);
  EXPECT_FALSE(BrowseForFolder("Select the folder", folder, nullptr));
  EXPECT_EQ(folder.toStdString(), dir / "Backups");
}

}  // namespace
}  // namespace kv
