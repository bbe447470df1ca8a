// The program's display styles: the chooser shows a style at once and puts
// the old one back on Cancel; the list's own colours count only under the
// plain style "Windows", and are kept with the user's settings.
#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QStyle>
#include <QTableView>

#include "main/main_window_fixture.h"
#include "main/style_chooser_form.h"

namespace kv::test {
namespace {

// The ASSERT leaves just this function, so after a missing style the calling step still goes on to
// click its button. findText gives -1 when the name is not in the list.
void Pick(QWidget* chooser, const char* style) {
  auto* list = Child<QComboBox>(chooser, "cbxVclStyles");
  const int row = list->findText(QString::fromLatin1(style));
  ASSERT_GE(row, 0) << style;
  list->setCurrentIndex(row);
}

// The style belongs to the whole application and outlasts a test, so each test here first goes
// back to the plain one.
class DisplayStyleTest : public ::testing::Test {
 protected:
  DisplayStyleTest() { ActivateDisplayStyle(kWindowsStyleName); }
  ImmediateFormTimers timers;
};

TEST_F(DisplayStyleTest, TheStylesAreSortedAndIncludeThePlainAndTheDefaultOne) {
  const std::vector<std::string> names = AvailableDisplayStyleNames();
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
  EXPECT_NE(std::find(names.begin(), names.end(), "Windows"), names.end());
  EXPECT_NE(std::find(names.begin(), names.end(), "Cyan Dusk"), names.end());
  EXPECT_GE(names.size(), 4u);
  // An unknown name is refused and changes nothing: the style set by the fixture is still active
  // afterwards.
  EXPECT_FALSE(ActivateDisplayStyle("No Such Style"));
  EXPECT_EQ(ActiveDisplayStyleName(), "Windows");
}

TEST_F(DisplayStyleTest, CancelPutsBackTheStyleInEffectAndOkKeepsTheLastOneTried) {
  // Starting from a style other than the fixture's lets the test tell a true restore from a fall
  // back to "Windows".
  ActivateDisplayStyle("Graphite");
  // Kept to show that Cancel brings back the colours as well as the name.
  const QColor graphiteWindow = QApplication::palette().color(QPalette::Window);
  {
    ModalDriver driver;
    driver.Then("frmStyleEntireApplication", [](QWidget* w) {
      Pick(w, "Cyan Dusk");
      EXPECT_EQ(ActiveDisplayStyleName(), "Cyan Dusk");  // shown at once
      // With a second pick before Cancel, going back one step would give "Cyan Dusk"; the expected
      // "Graphite" is the style from when the chooser opened.
      Pick(w, "Sandstone");
      Child<QPushButton>(w, "btnCancel")->click();
    });
    TfrmStyleEntireApplication chooser;
    chooser.exec();
    EXPECT_FALSE(chooser.CallerNeedsToSaveStyle);
  }
  EXPECT_EQ(ActiveDisplayStyleName(), "Graphite");
  EXPECT_EQ(QApplication::palette().color(QPalette::Window), graphiteWindow);
  {
    ModalDriver driver;
    driver.Then("frmStyleEntireApplication", [](QWidget* w) {
      Pick(w, "Cyan Dusk");
      Pick(w, "Windows");
      Child<QPushButton>(w, "btnOk")->click();
    });
    TfrmStyleEntireApplication chooser;
    chooser.exec();
    EXPECT_TRUE(chooser.CallerNeedsToSaveStyle);
    // The chooser is closed by now, so isVisible() would be false in any case. isVisibleTo() tells
    // whether the box would show along with its form, which it should not when the user opened the
    // chooser himself.
    EXPECT_FALSE(chooser.findChild<QCheckBox*>("cbDoNotAutomaticallyShowAgain")->isVisibleTo(&chooser));
  }
  EXPECT_EQ(ActiveDisplayStyleName(), "Windows");
  EXPECT_EQ(QApplication::style()->name().toLower(), QStringLiteral("windows"));
}

// OK asks for a save unless the box is ticked and the style is unchanged. Unticked with no change
// saves, ticked alone does not, and ticked with a change to "Steel Blue" saves again.
TEST_F(DisplayStyleTest, OfferedAtStartOkStoresTheStyleUnlessTheUserSaysNotAgain) {
  struct Case {
    bool tick;
    bool changeStyle;
    bool saves;
  } cases[] = {{false, false, true}, {true, false, false}, {true, true, true}};
  for (const Case& c : cases) {
    ActivateDisplayStyle("Cyan Dusk");
    ModalDriver driver;
    driver.Then(
        "frmStyleEntireApplication",
        [c](QWidget* w) {
          if (c.changeStyle) Pick(w, "Steel Blue");
          Child<QCheckBox>(w, "cbDoNotAutomaticallyShowAgain")->setChecked(c.tick);
          Child<QPushButton>(w, "btnOk")->click();
        },
        [](QWidget* w) { return w->findChild<QCheckBox*>("cbDoNotAutomaticallyShowAgain")->isVisible(); });
    TfrmStyleEntireApplication chooser;
    // Has to be set before exec(): it brings up the check box, and the driver's step waits until
    // that box is visible.
    chooser.CalledAutomatically = true;
    chooser.exec();
    EXPECT_EQ(chooser.CallerNeedsToSaveStyle, c.saves) << c.tick << c.changeStyle;
    EXPECT_EQ(chooser.DoNotShowAgainChecked(), c.tick);
  }
}

// The style is looked up under the program name followed by "-AppStyle". An empty list gives the
// default passed in, and so does an unknown name, rather than leaving "Sandstone" from the call
// before.
TEST_F(DisplayStyleTest, AStoredStyleTakesEffectAndAnUnknownOneGivesTheDefault) {
  TAppStateList list;
  ApplyStoredAppStyle("Kelvatro", list, "Cyan Dusk");
  EXPECT_EQ(ActiveDisplayStyleName(), "Cyan Dusk");
  list.SetValue("Kelvatro-AppStyle", "Sandstone");
  ApplyStoredAppStyle("Kelvatro", list, "Cyan Dusk");
  EXPECT_EQ(ActiveDisplayStyleName(), "Sandstone");
  list.SetValue("Kelvatro-AppStyle", "Aqua Something Of Another System");
  ApplyStoredAppStyle("Kelvatro", list, "Cyan Dusk");
  EXPECT_EQ(ActiveDisplayStyleName(), "Cyan Dusk");
}

// The list colour commands work under "Windows" only; the colours chosen are
// kept at close and shown again at the next start.
TEST_F(MainWindowTest, ListColoursAreTheUsersUnderThePlainStyleAndKeptAcrossRuns) {
  SeedQuietSettings();
  ScriptedUserMessages messages;
  StartWithoutAJob(LauncherEnvironment());
  EXPECT_EQ(window->ListView()->palette().color(QPalette::Base), QColor(235, 255, 255));
  QColor initial;
  {
    ModalDriver driver;
    // The dialog's opening colour is taken out by reference and compared after the command
    // returns; it should be the colour the list shows at that moment.
    driver.Then("BackgroundColorDialog", [&initial](QWidget* w) {
      auto* dialog = static_cast<QColorDialog*>(w);
      initial = dialog->currentColor();
      EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Set Background Color"));
      dialog->setCurrentColor(QColor(250, 240, 200));
      dialog->accept();
    });
    window->pmnuChangeListBackgroundColorClick();
  }
  EXPECT_EQ(initial, QColor(235, 255, 255));
  {
    ModalDriver driver;
    // A colour is set and then rejected, so the text must stay black.
    driver.Then("ForegroundColorDialog", [](QWidget* w) {
      static_cast<QColorDialog*>(w)->setCurrentColor(QColor(0, 0, 160));
      static_cast<QColorDialog*>(w)->reject();
    });
    window->pmnuChangeListForegroundColorClick();
  }
  EXPECT_EQ(window->ListView()->palette().color(QPalette::Base), QColor(250, 240, 200));
  EXPECT_EQ(window->ListView()->palette().color(QPalette::Text), QColor(Qt::black));

  // Another style colours the list itself; the commands only explain.
  ActivateDisplayStyle("Graphite");
  // Lets pending events be handled before the list's palette is read under the new style.
  QCoreApplication::processEvents();
  EXPECT_NE(window->ListView()->palette().color(QPalette::Base), QColor(250, 240, 200));
  window->pmnuChangeListForegroundColorClick();
  // Exactly one message in the whole run so far also shows that the two colour commands under
  // "Windows" said nothing.
  ASSERT_EQ(messages.Texts().size(), 1u);
  EXPECT_NE(messages.Texts()[0].find("Since you currently have the display style set to \"Graphite,\""),
            std::string::npos);
  // Closing writes the settings. "Graphite" is active at this point, yet the file must hold the
  // user's own colours and not those of the style.
  window->close();
  const std::string settings = ReadFileBytes(SettingsFolderFor(root.Path()) + "/StateInfo.Ini");
  // 0x00BBGGRR of (250, 240, 200) and of black.
  EXPECT_NE(settings.find("frmMain-ListView1-BackgroundColor=13168890\r\n"), std::string::npos) << settings;
  EXPECT_NE(settings.find("frmMain-ListView1-ForegroundColor=0\r\n"), std::string::npos);
  window.reset();

  // The second run has to start under the plain style, since under "Graphite" the stored colours
  // would not show in the list.
  ActivateDisplayStyle("Windows");
  StartWithoutAJob(LauncherEnvironment());
  EXPECT_EQ(window->ListView()->palette().color(QPalette::Base), QColor(250, 240, 200));
  EXPECT_EQ(window->ListBackgroundColor(), QColor(250, 240, 200));
}

}  // namespace
}  // namespace kv::test
