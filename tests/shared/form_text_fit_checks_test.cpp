// The form walks' text check measures a form whose layout has settled: a
// text set a moment before the measure (a form's deferred work, run late on
// a busy machine) is judged in the room the layout gives it, not in the room
// it had before, while a text cut for real is still reported.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

#include "support/form_text_fit.h"

namespace kv::test {
namespace {

// A dialog laid out as the editors' information boxes are: captions and
// their values in a grid inside a group box.
class InformationDialog : public ::testing::Test {
 protected:
  InformationDialog() {
    dialog.setObjectName(QStringLiteral("InformationDialog"));
    auto* group = new QGroupBox(QStringLiteral("Material List Info"), &dialog);
    caption = new QLabel(QStringLiteral("Line:"), group);
    caption->setObjectName(QStringLiteral("lblCaption"));
    value = new QLabel(group);
    value->setObjectName(QStringLiteral("lblValue"));
    auto* grid = new QGridLayout(group);
    grid->addWidget(caption, 0, 0);
    grid->addWidget(value, 0, 1);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(group);
    // Showing lays the dialog out.
    dialog.show();
    QCoreApplication::processEvents();
  }

  QDialog dialog;
  QLabel* caption = nullptr;
  QLabel* value = nullptr;
};

// The texts change, as a form's loading after its first showing changes
// them, and the measure follows at once: the layout requests they posted
// are still pending, and the labels still have their old room.
TEST_F(InformationDialog, ATextSetJustBeforeTheMeasureIsMeasuredInItsSettledRoom) {
  ASSERT_EQ(TextThatDoesNotFit(&dialog), "");
  const int roomBefore = caption->width();
  caption->setText(QStringLiteral("Line at which next item will be inserted:"));
  value->setText(QStringLiteral("12,345 of 50,000"));
  ASSERT_GT(caption->sizeHint().width(), roomBefore) << "the new text must need more room than the old had";
  EXPECT_EQ(TextThatDoesNotFit(&dialog), "");
  EXPECT_GE(caption->width(), caption->sizeHint().width());
  EXPECT_EQ(SettleLayout(&dialog), "");
}

// Settling gives a text the room its layout can give, no more: a label
// held narrower than its text, or a window held smaller than its layout
// needs, is still a cut text.
TEST_F(InformationDialog, ATextCutForRealIsStillReported) {
  value->setFixedWidth(20);
  value->setText(QStringLiteral("12,345 of 50,000"));
  const std::string cutValue = TextThatDoesNotFit(&dialog);
  EXPECT_NE(cutValue.find("InformationDialog/lblValue \"12,345 of 50,000\" needs"), std::string::npos)
      << cutValue;
  value->setMinimumWidth(0);
  value->setMaximumWidth(QWIDGETSIZE_MAX);

  dialog.layout()->setSizeConstraint(QLayout::SetNoConstraint);
  dialog.setFixedSize(dialog.size());
  caption->setText(QStringLiteral("Line at which next item will be inserted, as the list counts its lines:"));
  const std::string cutCaption = TextThatDoesNotFit(&dialog);
  EXPECT_NE(cutCaption.find("InformationDialog/lblCaption \"Line at which next item will be inserted"),
            std::string::npos)
      << cutCaption;
}

}  // namespace
}  // namespace kv::test
