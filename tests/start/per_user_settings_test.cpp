// The per-user settings: the StateInfo.Ini format, the accessors, the
// placement of forms and list views, and the program location file.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QHeaderView>
#include <QMainWindow>
#include <QScreen>
#include <QStandardItemModel>
#include <QTableView>
#include <QWindow>
#include <cerrno>
#include <filesystem>

#include "platform/posix_io.h"
#include "start/app_state.h"
#include "start/forms/form_state.h"
#include "support/fake_sleeper.h"
#include "support/scoped_environment.h"
#include "support/temp_folder.h"
#include "support/window_manager_run.h"

namespace kv {
namespace {

using test::ReadFileBytes;
using test::ScopedEnvironment;
using test::TempFolder;
using test::WriteFileBytes;

// Points the process-wide settings at a file of the test's own.
class SettingsFile {
 public:
  // The file's folder is made: the settings are read and saved through it.
  explicit SettingsFile(const std::string& name) {
    // The name must contain a slash: what stands before the last one is the folder, as in
    // "x/Settings/StateInfo.Ini", which gives "x/Settings". Without a slash the whole name would
    // be made as a folder.
    std::filesystem::create_directories(name.substr(0, name.rfind('/')));
    // List and file name are process-wide, so what an earlier test left in the list has to go
    // first. For the same reason only one SettingsFile can be in use at a time.
    AppStateList.Clear();
    AppStateFileName = name;
  }
  // The file name is emptied, not put back to an earlier value, so a later test that needs a file
  // must name its own.
  ~SettingsFile() {
    AppStateList.Clear();
    AppStateFileName.clear();
  }
};

// Values are stored in mixed order, written, compared byte by byte, and then read back into an
// emptied list.
TEST(PerUserSettings, FileIsSortedCrlfNameValueLinesThatReadBackWhole) {
  TempFolder dir;
  SettingsFile settings(dir / "Settings/StateInfo.Ini");
  StoreStateBoolean("frmMain", "HideNoOpenJobInformationDialog", true, AppStateList);
  StoreStatePath("ExportDataForm", "ExternalDataInterfaceExportFilePath", "/srv/a\\b c/", AppStateList);
  StoreStateInteger("frmMain-Width", 1024, AppStateList);
  StoreAppStyle("Kelvatro", "Cyan Dusk", AppStateList);
  StoreStateBoolean("ImportData", "x", false, AppStateList);
  WriteAppStateFile();

  EXPECT_EQ(ReadFileBytes(AppStateFileName),
            "ExportDataForm-Path-ExternalDataInterfaceExportFilePath=/srv/a\\b c\r\n"
            "frmMain-Boolean-HideNoOpenJobInformationDialog=True\r\n"
            "frmMain-Width=1024\r\n"
            "ImportData-Boolean-x=False\r\n"
            "Kelvatro-AppStyle=Cyan Dusk\r\n");

  // Emptied so that the values found below can come only from the file.
  AppStateList.Clear();
  ASSERT_TRUE(ReadAppStateFile());
  std::string value;
  ASSERT_TRUE(AppStateList.ValueOf("exportdataform-path-externaldatainterfaceexportfilepath", value));
  EXPECT_EQ(value, "/srv/a\\b c");
  EXPECT_TRUE(ReadStateBoolean("frmMain", "HideNoOpenJobInformationDialog", AppStateList));
  // The last argument is the style to use when none is stored; here the stored one wins over it.
  EXPECT_EQ(StoredAppStyle("Kelvatro", AppStateList, "Windows"), "Cyan Dusk");
}

TEST(PerUserSettings, LookupIgnoresCaseFirstMatchWinsAndStoresReplaceInPlace) {
  TAppStateList list;
  // The lines cover a name given twice in different case, a value that itself holds an equals
  // sign, and a line with no equals sign at all.
  list.SetLines({"frmMain-Width=1024", "FRMMAIN-WIDTH=5", "a=b=c", "noseparator"});
  int width = 0;
  ASSERT_TRUE(ReadStateInteger("FRMMAIN-WIDTH", list, width));
  EXPECT_EQ(width, 1024);
  std::string value;
  ASSERT_TRUE(list.ValueOf("A", value));
  // A line is split at its first equals sign, so "a=b=c" is the name "a" with the value "b=c".
  EXPECT_EQ(value, "b=c");
  // A line without a separator names no setting, yet it stays in the list and is still there after
  // the sort.
  EXPECT_FALSE(list.HasName("noseparator"));

  // The first match is replaced where it stands, and its name takes the spelling of the new call.
  // The duplicate below is left alone, which is harmless to lookups because the first match wins.
  StoreStateInteger("frmmain-width", 800, list);
  EXPECT_EQ(list.Lines()[0], "frmmain-width=800");
  EXPECT_EQ(list.Lines()[1], "FRMMAIN-WIDTH=5");
  EXPECT_EQ(list.Lines().size(), 4u);

  // Sorting compares names without regard to case; a name's lines keep their order.
  list.Sort();
  // The sort has to be stable: 800 stays ahead of 5 because it was ahead before. Comparing whole
  // lines would put "=5" first, and the lookup below would then give 5.
  EXPECT_EQ(list.Lines(),
            (std::vector<std::string>{"a=b=c", "frmmain-width=800", "FRMMAIN-WIDTH=5", "noseparator"}));
  ASSERT_TRUE(ReadStateInteger("frmMain-Width", list, width));
  EXPECT_EQ(width, 800);
}

// A hand-edited or damaged file may name a setting twice: the line that wins
// before a save still wins after it, even where whole lines would sort the
// other way round ("250" after "100").
TEST(PerUserSettings, SavingKeepsWhichDuplicateSettingWins) {
  TempFolder dir;
  SettingsFile settings(dir / "Settings/StateInfo.Ini");
  // "Grid-Width" stands twice, as 250 and further down as 100, and "Grid-Width2" checks that a
  // longer name is not mixed up with it.
  WriteFileBytes(AppStateFileName,
                 "Grid-Width=250\r\nzeta=1\r\nGrid-Height=9\r\ngrid-width=100\r\nGrid-Width2=7\r\n");
  ASSERT_TRUE(ReadAppStateFile());
  int width = 0;
  ASSERT_TRUE(ReadStateInteger("Grid-Width", AppStateList, width));
  EXPECT_EQ(width, 250);

  WriteAppStateFile();
  // Names are compared without their values, so "Grid-Width" comes before "Grid-Width2". As whole
  // lines they would fall the other way round, since the character "2" sorts before "=".
  EXPECT_EQ(ReadFileBytes(AppStateFileName),
            "Grid-Height=9\r\nGrid-Width=250\r\ngrid-width=100\r\nGrid-Width2=7\r\nzeta=1\r\n");
  AppStateList.Clear();
  ASSERT_TRUE(ReadAppStateFile());
  ASSERT_TRUE(ReadStateInteger("Grid-Width", AppStateList, width));
  EXPECT_EQ(width, 250);
}

// One list holds good and bad values of each kind, to show when a reader takes the stored value
// and when it falls back.
TEST(PerUserSettings, TypedReadersTable) {
  TempFolder dir;
  WriteFileBytes(dir / "kept.txt", "x");
  TAppStateList list;
  list.SetLines({"o-Boolean-lower=true", "o-Boolean-upper=True", "o-Boolean-yes=1",
                 "o-FileName-gone=" + dir.Path() + "/missing.txt",
                 "o-FileName-kept=" + dir.Path() + "/kept.txt", "o-Path-gone=" + dir.Path() + "/nothing",
                 "o-Path-kept=" + dir.Path(), "o-Width=12x", "o-Height=-7"});
  // Names are looked up without regard to case, but the value is not: only "True", as the store
  // writes it, reads as true. "true", "1" and an absent setting all read as false.
  EXPECT_FALSE(ReadStateBoolean("o", "lower", list));
  EXPECT_TRUE(ReadStateBoolean("o", "upper", list));
  EXPECT_FALSE(ReadStateBoolean("o", "yes", list));
  EXPECT_FALSE(ReadStateBoolean("o", "absent", list));
  // A stored file or folder counts only while it exists; otherwise the caller's default is
  // returned.
  EXPECT_EQ(ReadStateFileName("o", "gone", "default", list), "default");
  EXPECT_EQ(ReadStateFileName("o", "kept", "default", list), dir.Path() + "/kept.txt");
  EXPECT_EQ(ReadStatePath("o", "gone", "d", list), "d");
  EXPECT_EQ(ReadStatePath("o", "kept", "d", list), dir.Path());
  // 99 is neither stored nor a likely result, so finding it again shows that a failed read leaves
  // the variable untouched.
  int value = 99;
  EXPECT_FALSE(ReadStateInteger("o-Width", list, value));  // hand-edited junk keeps the default
  EXPECT_EQ(value, 99);
  ASSERT_TRUE(ReadStateInteger("o-Height", list, value));
  EXPECT_EQ(value, -7);

  // Both stores cut a closing slash, for file names as well as folders. The root "/" is kept, as
  // cutting it would leave an empty path.
  StoreStatePath("o", "exports", "/srv/exports/", list);
  StoreStateFileName("o", "file", "/srv/f.txt/", list);
  StoreStatePath("o", "root", "/", list);
  std::string stored;
  ASSERT_TRUE(list.ValueOf("o-Path-exports", stored));
  EXPECT_EQ(stored, "/srv/exports");
  ASSERT_TRUE(list.ValueOf("o-FileName-file", stored));
  EXPECT_EQ(stored, "/srv/f.txt");
  ASSERT_TRUE(list.ValueOf("o-Path-root", stored));
  EXPECT_EQ(stored, "/");
  // Settings that belong to no form share this one owner name, used when the name passed is empty.
  EXPECT_EQ(StateOwnerName(std::string_view()), "(NotForm-Specific)");
}

TEST(PerUserSettings, AValueWithALineBreakCannotForgeAnotherSetting) {
  TAppStateList list;
  // Written to the file as it is, this value would end its line after "/tmp/a", and the rest would
  // read back as a setting of frmMain. The store drops the whole value and does not keep a
  // shortened one.
  StoreStateFileName("ImportData", "Last", "/tmp/a\r\nfrmMain-Boolean-HideX=True", list);
  EXPECT_TRUE(list.Lines().empty());
  EXPECT_FALSE(ReadStateBoolean("frmMain", "HideX", list));
}

TEST(PerUserSettings, ReadingAcceptsLfAndAMissingFileKeepsTheList) {
  TempFolder dir;
  SettingsFile settings(dir / "Settings/StateInfo.Ini");
  // A file that does not exist is no failure: reading returns true and the list stays as it was,
  // unlike the read errors tested further down.
  AppStateList.SetLines({"kept=1"});
  ASSERT_TRUE(ReadAppStateFile());
  EXPECT_EQ(AppStateList.Lines(), std::vector<std::string>{"kept=1"});

  // The file has bare line feeds and no line end after its last line. Reading replaces the list,
  // so "kept" is gone, and it keeps the file's order; only saving sorts.
  WriteFileBytes(AppStateFileName, "b=2\na=1");
  ASSERT_TRUE(ReadAppStateFile());
  EXPECT_EQ(AppStateList.Lines(), (std::vector<std::string>{"b=2", "a=1"}));
}

TEST(PerUserSettings, AFailedSaveLeavesTheOldFileWhole) {
  TempFolder dir;
  SettingsFile settings(dir / "Settings/StateInfo.Ini");
  WriteFileBytes(AppStateFileName, "old=1\r\n");
  AppStateList.SetLines({"new=2"});
  test::FakeSleeper sleeper;
  {
    posix::FaultInjector faults;
    // ENOSPC is the error of a full disk. The inner block ends the fault before the file is read
    // back.
    faults.Fail(posix::Call::Write, ENOSPC, 1000);
    EXPECT_ANY_THROW(WriteAppStateFile());
  }
  EXPECT_EQ(ReadFileBytes(AppStateFileName), "old=1\r\n");
  // One entry means that only StateInfo.Ini is left in the folder.
  std::vector<posix::DirectoryEntry> entries;
  ASSERT_TRUE(posix::ListDirectory(dir / "Settings", entries).Ok());
  EXPECT_EQ(entries.size(), 1u) << "the temporary file of the failed save was left behind";
}

// A settings file that cannot be read at start is not written over from
// what the run set alone: the close reads it first and puts this run's
// values over its own, or, still unreadable, leaves it as it was.
TEST(PerUserSettings, AFileThatCouldNotBeReadKeepsItsSettings) {
  TempFolder dir;
  SettingsFile settings(dir / "Settings/StateInfo.Ini");
  const std::string old = "a=1\r\nframe-Width=800\r\nz=3\r\n";
  WriteFileBytes(AppStateFileName, old);
  test::FakeSleeper sleeper;
  // The same rule is tried for a file the user may not open and for a device error; the list is
  // emptied at the start of each pass.
  for (const int error : {EACCES, EIO}) {
    SCOPED_TRACE(error);
    AppStateList.Clear();
    {
      posix::FaultInjector faults;
      // The rule is limited to paths with this name, so other files can still be opened.
      faults.Fail(posix::Call::Open, error, 1000, 0, "StateInfo.Ini");
      std::string failure;
      EXPECT_FALSE(ReadAppStateFile(&failure));
      // The message must begin with the file's name and hold the system's error text somewhere
      // after it; the exact words between are left open.
      EXPECT_EQ(failure.rfind("Your settings could not be read from the file " + AppStateFileName + ": ", 0),
                0u)
          << failure;
      EXPECT_NE(failure.find(posix::ErrorText(error)), std::string::npos) << failure;
      EXPECT_TRUE(AppStateList.Lines().empty());
      // This value is set while the file is unread. It is the one the save at the end of the test
      // has to lay over the file's own 800.
      StoreStateInteger("frame-Width", 1024, AppStateList);
      // Still unreadable at the close: the file stays, the failure is raised.
      EXPECT_ANY_THROW(WriteAppStateFile());
    }
    // Compared after the fault has ended, as the file could not be opened while it lasted.
    EXPECT_EQ(ReadFileBytes(AppStateFileName), old);
  }
  // Readable again at the close: the file's settings with this run's over them.
  WriteAppStateFile();
  // The list held only frame-Width=1024. The settings a and z come from the file, and 1024
  // replaces the file's 800.
  EXPECT_EQ(ReadFileBytes(AppStateFileName), "a=1\r\nframe-Width=1024\r\nz=3\r\n");
  // Once read, later saves write the list as it stands.
  AppStateList.SetLines({"only=1"});
  // After that successful read the list alone decides. Settings missing from it are dropped from
  // the file, so a and z do not come back.
  WriteAppStateFile();
  EXPECT_EQ(ReadFileBytes(AppStateFileName), "only=1\r\n");
}

TEST(PerUserSettings, SettingsFolderIsUserWithoutBlanksAndSerial) {
  // Blanks are removed inside the name as well as around it, and the base folder may be given with
  // or without its closing slash.
  EXPECT_EQ(UserSettingsFolderFor("/srv/kv/", " Jo Ann ", "0A1B2C3D"), "/srv/kv/OruUsers/JoAnn_0A1B2C3D");
  // A slash would open a further folder, so it becomes an underscore, and so does the colon.
  EXPECT_EQ(UserSettingsFolderFor("/srv/kv", "a/b:c", "00000000"), "/srv/kv/OruUsers/a_b_c_00000000");
  // A leading dot would make the folder a hidden one, so it is replaced too.
  EXPECT_EQ(UserSettingsFolderFor("/srv/kv", ".profile", "1"), "/srv/kv/OruUsers/_profile_1");
}

TEST(PerUserSettings, ProgramLocationGoesToTheUsersConfigFileAndKeepsOtherLines) {
  TempFolder dir;
  ScopedEnvironment config("XDG_CONFIG_HOME", dir.Path());
  const std::string file = dir / "Morvane/Kelvatro.ini";
  EXPECT_EQ(ProgramLocationFileName("Morvane", "Kelvatro"), file);

  // Neither the folder nor the file exists yet; the call makes both.
  WriteProgramLocationToRegistry("Morvane", "Kelvatro", "/srv/Morvane");
  EXPECT_EQ(ReadFileBytes(file), "Location=/srv/Morvane\r\n");
  posix::FileStatus status;
  ASSERT_TRUE(posix::Status(dir / "Morvane", false, status).Ok());
  // The mask leaves only the permission bits: the folder is open to its owner alone.
  EXPECT_EQ(status.mode & 0777, 0700u);

  // The old line spells its name in capitals. It is found all the same and gives way to the new
  // one, so the file never names two locations, and the unrelated line stays.
  WriteFileBytes(file, "Other=x\r\nLOCATION=/old\r\n");
  WriteProgramLocationToRegistry("Morvane", "Kelvatro", "/opt/Morvane");
  EXPECT_EQ(ReadFileBytes(file), "Other=x\r\nLocation=/opt/Morvane\r\n");
}

TEST(PerUserSettings, ProgramLocationFailsSilentlyWhenTheFolderCannotBeMade) {
  TempFolder dir;
  // A plain file in the folder's place makes the creation fail even for root, whom permissions
  // would not stop.
  WriteFileBytes(dir / "Morvane", "a file where the folder should be");
  ScopedEnvironment config("XDG_CONFIG_HOME", dir.Path());
  // The call must return without throwing, since nothing here catches an exception.
  WriteProgramLocationToRegistry("Morvane", "Kelvatro", "/srv/Morvane");
  EXPECT_EQ(ReadFileBytes(dir / "Morvane"), "a file where the folder should be");
}

// Forms.

QRect ScreenRect() { return QGuiApplication::primaryScreen()->geometry(); }

TEST(FormPlacement, StoresAndRestoresTheFiveKeys) {
  TAppStateList list;
  QWidget form;
  // The object name is the first part of each key, so a form without one could not find its
  // settings again.
  form.setObjectName("frmEnterEditMaterialItem");
  form.resize(300, 200);
  form.move(40, 30);
  StoreFormPlacement(&form, list);
  int value = 0;
  ASSERT_TRUE(ReadStateInteger("frmEnterEditMaterialItem-UpperLeftXCoord", list, value));
  EXPECT_EQ(value, 40);
  ASSERT_TRUE(ReadStateInteger("frmEnterEditMaterialItem-Height", list, value));
  EXPECT_EQ(value, 200);
  ASSERT_TRUE(ReadStateInteger("frmEnterEditMaterialItem-WindowState", list, value));
  // 0 is the normal state; the numbers of the others are shown in WindowStateRules below.
  EXPECT_EQ(value, 0);

  // A second form with the same object name shows that the values come from the list and not from
  // the widget.
  QWidget again;
  again.setObjectName("frmEnterEditMaterialItem");
  // The last three flags stand for maximising when no state is stored, centring on the main
  // window, and allowing a minimised state. All are off here.
  RestoreFormPlacement(&again, list, true, false, false, false);
  EXPECT_EQ(again.pos(), QPoint(40, 30));
  EXPECT_EQ(again.size(), QSize(300, 200));
}

TEST(FormPlacement, ASizeLargerThanTheScreenIsIgnoredButThePositionApplies) {
  TAppStateList list;
  // The width is one pixel more than the screen has, the smallest value that must be refused.
  list.SetLines({"f-Width=" + std::to_string(ScreenRect().width() + 1), "f-Height=150",
                 "f-UpperLeftXCoord=10", "f-UpperLeftYCoord=20"});
  QWidget form;
  form.setObjectName("f");
  form.resize(100, 100);
  RestoreFormPlacement(&form, list, true, false, false, false);
  // Width and height are judged one by one: the form keeps its own width of 100 but takes the
  // stored height of 150.
  EXPECT_EQ(form.size(), QSize(100, 150));
  EXPECT_EQ(form.pos(), QPoint(10, 20));
}

TEST(FormPlacement, KeptOnItsMonitor) {
  const QRect screen = ScreenRect();
  TAppStateList list;
  // right() is the last pixel inside the screen, so a form 200 wide placed 10 pixels before it
  // would run 189 pixels past the edge.
  list.SetLines({"f-UpperLeftXCoord=" + std::to_string(screen.right() - 10),
                 "f-UpperLeftYCoord=" + std::to_string(screen.bottom() - 10)});
  QWidget form;
  form.setObjectName("f");
  form.resize(200, 100);
  RestoreFormPlacement(&form, list, false, false, false, false);
  // The expected place uses x plus width, because right() is one less than that and would put the
  // form a pixel too far left.
  EXPECT_EQ(form.pos(), QPoint(screen.x() + screen.width() - 200, screen.y() + screen.height() - 100));
}

// The frame, title bar included, is moved onto the free area of the screen;
// one larger than the area is cut to it.
TEST(FormPlacement, TheFrameIsKeptOnTheScreen) {
  const QRect area(0, 30, 1280, 994);  // a panel above
  struct Row {
    const char* name;
    QRect frame, expected;
  } rows[] = {
      {"inside", QRect(100, 100, 800, 600), QRect(100, 100, 800, 600)},
      {"title bar above the screen", QRect(0, -24, 978, 529), QRect(0, 30, 978, 529)},
      {"past the bottom right", QRect(900, 900, 800, 600), QRect(480, 424, 800, 600)},
      {"left of the screen", QRect(-50, 200, 400, 300), QRect(0, 200, 400, 300)},
      {"larger than the screen", QRect(-10, -10, 2000, 1500), QRect(0, 30, 1280, 994)},
  };
  // Past the bottom right, x becomes 1280 - 800 = 480 and y becomes 30 + 994 - 600 = 424. The
  // frame larger than the area gets the area's corner and size, so its title bar stays below the
  // panel.
  for (const Row& row : rows) EXPECT_EQ(FrameKeptOnScreen(row.frame, area), row.expected) << row.name;
}

// A main window with no settings opens maximised; un-maximised it has four
// fifths of the screen, centred.
TEST(FormPlacement, TheFirstUnmaximisedSizeIsAShareOfTheScreen) {
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  TAppStateList list;
  QWidget form;
  form.setObjectName("frmMain");
  form.resize(978, 505);
  RestoreFormPlacement(&form, list, true, true, false, false);
  EXPECT_TRUE(form.windowState() & Qt::WindowMaximized);
  // The normal geometry can be empty for a window that has not been shown; its plain geometry then
  // holds the size meant for the unmaximised state.
  const QRect normal = form.normalGeometry().isEmpty() ? form.geometry() : form.normalGeometry();
  // An area of 1280 by 994, for example, gives 1024 by 795, as QSize rounds to whole pixels. The
  // size of 978 by 505 set above is not kept.
  EXPECT_EQ(normal.size(), area.size() * 4 / 5);
  EXPECT_EQ(normal.center(), area.center());
}

TEST(FormPlacement, CentredOnTheMainWindowWithoutAStoredPosition) {
  TAppStateList list;
  QWidget form;
  form.setObjectName("frmPlateNestingValues");
  form.resize(200, 100);
  // No main window shown (a hidden one is no place): centred on the screen.
  QMainWindow main;
  main.setGeometry(100, 100, 400, 300);
  // The main window exists but is hidden, so this call has to fall back to the screen.
  RestoreFormPlacement(&form, list, true, false, true, false);
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  EXPECT_EQ(form.pos(), QPoint(area.x() + (area.width() - 200) / 2, area.y() + (area.height() - 100) / 2));
  main.show();
  // Set again after showing, because a window manager may place the window elsewhere when it
  // appears.
  main.setGeometry(100, 100, 400, 300);
  RestoreFormPlacement(&form, list, true, false, true, false);
  // The middle of the 400 by 300 main window is at 200, 150 from its corner. Taking off half the
  // form's 200 by 100 leaves an offset of 100, 100.
  EXPECT_EQ(form.pos(), QPoint(main.x() + 200 - 100, main.y() + 150 - 50));
}

// Before a window is shown its frame is a guess without side borders; once
// the window system has framed it, a window placed against the screen's
// edge is moved back by its borders (a form placed where a narrower one
// was kept ran past the right edge by them).
TEST(FormPlacement, TheRealFrameIsKeptOnTheScreenOnceItIsKnown) {
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  TAppStateList list;
  // With its width of 300 the form cannot fit here, so it is pushed against the right edge, where
  // side borders would stick out.
  list.SetLines({"f-UpperLeftXCoord=" + std::to_string(area.right() - 10), "f-UpperLeftYCoord=100"});
  QWidget form;
  form.setObjectName("f");
  form.resize(300, 100);
  RestoreFormPlacement(&form, list, false, false, false, false);
  KV_NEEDS_THE_ASKED_WINDOW_MANAGER();
  form.show();
  // The real margins are known only after the window manager has dealt with the window, so nothing
  // about the frame can be checked earlier.
  ASSERT_TRUE(kv::test::WaitForTheWindowManager(&form));
  if (form.windowHandle()->frameMargins().isNull()) GTEST_SKIP() << "this platform draws no frame";
  // The frame's outer edge, not that of the form inside it, meets the last pixel of the free area.
  EXPECT_EQ(FrameOf(&form).right(), area.right());
  // The stored height on the screen needed no correction, so moving the form sideways must not
  // change it.
  EXPECT_EQ(FrameOf(&form).top(), 100);
}

TEST(FormPlacement, WindowStateRules) {
  // The stored numbers are 0 for normal, 1 for minimised and 2 for maximised. A stored 0 or 2 wins
  // over the maximise flag, which decides when nothing is stored or when a stored 1 is not
  // allowed.
  struct Row {
    std::vector<std::string> lines;
    bool maximizeWhenNoState, allowMinimized;
    Qt::WindowStates expected;
  } rows[] = {
      {{"f-WindowState=1"},
       true,
       false,
       Qt::WindowMaximized},  // a stored minimized main window is not restored
      {{"f-WindowState=1"}, false, true, Qt::WindowMinimized},
      {{}, true, false, Qt::WindowMaximized},
      {{}, false, false, Qt::WindowNoState},
      {{"f-WindowState=0"}, true, false, Qt::WindowNoState},
      {{"f-WindowState=2"}, false, false, Qt::WindowMaximized},
  };
  // List and form are new for each row, so no state carries over from the row before.
  for (const Row& row : rows) {
    TAppStateList list;
    list.SetLines(row.lines);
    QWidget form;
    form.setObjectName("f");
    RestoreFormPlacement(&form, list, true, row.maximizeWhenNoState, false, row.allowMinimized);
    EXPECT_EQ(form.windowState(), row.expected) << (row.lines.empty() ? "no state" : row.lines[0]);
  }
}

TEST(ListViewSettings, ColumnWidthsAndColoursByTrimmedCaption) {
  QWidget form;
  form.setObjectName("frmMain");
  auto* view = new QTableView(&form);
  view->setObjectName("ListView1");
  QStandardItemModel model(0, 2);
  // The caption has blanks around it, but the key is built from the trimmed text:
  // "frmMain-ListView1-Qty".
  model.setHorizontalHeaderLabels({"  Qty ", "Mark"});
  view->setModel(&model);
  view->horizontalHeader()->resizeSection(0, 77);
  view->horizontalHeader()->resizeSection(1, 55);
  QPalette palette = view->palette();
  palette.setColor(QPalette::Text, QColor(0x11, 0x22, 0x33));
  palette.setColor(QPalette::Base, QColor(0xEB, 0xFF, 0xFF));
  view->setPalette(palette);

  TAppStateList list;
  StoreListViewColumnWidths(&form, view, list);
  StoreListViewFontColor(&form, view, list);
  StoreListViewBackgroundColor(&form, view, list);
  int value = 0;
  ASSERT_TRUE(ReadStateInteger("frmMain-ListView1-Qty", list, value));
  EXPECT_EQ(value, 77);
  ASSERT_TRUE(ReadStateInteger("frmMain-ListView1-ForegroundColor", list, value));
  // The colour is stored with red in the lowest byte, so red 0x11, green 0x22 and blue 0x33 become
  // 0x332211. Qt's own order would give 0x112233.
  EXPECT_EQ(value, 0x332211);
  ASSERT_TRUE(ReadStateInteger("frmMain-ListView1-BackgroundColor", list, value));
  // Here red is 0xEB and the other two are 0xFF, which puts EB at the low end.
  EXPECT_EQ(value, 0xFFFFEB);

  // Width and palette are changed so that the values checked at the end can come only from the
  // list.
  view->horizontalHeader()->resizeSection(0, 10);
  view->setPalette(QPalette());
  // A width that is no number must leave the column as it is, so Mark keeps its 55 while Qty goes
  // back to 77.
  list.SetValue("frmMain-ListView1-Mark", "junk");
  RestoreListViewColumnWidths(&form, view, list);
  RestoreListViewFontColor(&form, view, list);
  RestoreListViewBackgroundColor(&form, view, list);
  EXPECT_EQ(view->horizontalHeader()->sectionSize(0), 77);
  EXPECT_EQ(view->horizontalHeader()->sectionSize(1), 55);
  EXPECT_EQ(view->palette().color(QPalette::Text), QColor(0x11, 0x22, 0x33));
  EXPECT_EQ(view->palette().color(QPalette::Base), QColor(0xEB, 0xFF, 0xFF));
}

}  // namespace
}  // namespace kv
