/*
 * Shows real widgets in one process, then looks them up by class name and title or brings them to
 * the front. A lookup yields the window itself, so results are compared with a local widget's
 * address, or with nullptr when nothing matches. Widgets live on each test's stack, so none is
 * left for the next test to find.
 */
#include "shared/forms/window_activation.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QWidget>

namespace kv {
namespace {

class PreviewWindow : public QWidget {};

TEST(WindowActivation, FindsOwnWindowsByClassAndTitleOrTitlePrefix) {
  QWidget main;
  main.setWindowTitle(QStringLiteral("Kelvatro"));
  main.show();
  QDialog preview;
  preview.setWindowTitle(QStringLiteral("REPORT - Preview"));
  preview.show();

  // An empty class name allows a prefix in any case, so "Report" finds "REPORT - Preview".
  EXPECT_EQ(ActivateExistingWindow(QString(), QStringLiteral("Report")), &preview);
  EXPECT_EQ(ActivateExistingWindow(QStringLiteral("QDialog"), QStringLiteral("REPORT - Preview")), &preview);
  // With a class name the title must match exactly.
  EXPECT_EQ(ActivateExistingWindow(QStringLiteral("QDialog"), QStringLiteral("Report")), nullptr);
  // The title fits main, but main is a plain QWidget, so the class rules it out.
  EXPECT_EQ(ActivateExistingWindow(QStringLiteral("QDialog"), QStringLiteral("Kelvatro")), nullptr);
  EXPECT_EQ(ActivateExistingWindow(QString(), QStringLiteral("Nesting")), nullptr);

  preview.hide();
  EXPECT_EQ(ActivateExistingWindow(QString(), QStringLiteral("Report")),
            nullptr);  // hidden windows are not found
}

TEST(WindowActivation, ForceWindowToForegroundRestoresAndActivates) {
  QWidget first;
  first.setWindowTitle(QStringLiteral("First"));
  first.show();
  QWidget second;
  second.setWindowTitle(QStringLiteral("Second"));
  second.show();

  EXPECT_TRUE(ForceWindowToForeground(&first));
  EXPECT_EQ(QApplication::activeWindow(), &first);
  second.showMinimized();
  EXPECT_TRUE(ForceWindowToForeground(&second));
  EXPECT_FALSE(second.isMinimized());
  EXPECT_EQ(QApplication::activeWindow(), &second);

  ClickInvisibleFormToTakeFocus(&first);
  EXPECT_EQ(QApplication::activeWindow(), &first);
  EXPECT_FALSE(ForceWindowToForeground(nullptr));
}

}  // namespace
}  // namespace kv
