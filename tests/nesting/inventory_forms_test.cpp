// The inventory settings dialog and the inventory update window, offscreen:
// which stock lists and add-back choices each source offers, what the
// removal box and the add-back buttons do, what Ok and Cancel hand back, and
// what the update window runs and tells.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

#include "nesting/forms/inventory_settings_form.h"
#include "nesting/forms/inventory_update_form.h"
#include "nesting/inventory_update_fixture.h"
#include "support/fake_sleeper.h"
#include "support/modal_steps.h"
#include "support/scripted_user_messages.h"

namespace kv::test {
namespace {

// Looks through all descendants and matches both name and class, so a renamed or replaced widget
// is recorded as a failure under its name.
template <typename T>
T* Find(QWidget* parent, const char* name) {
  T* child = parent->findChild<T*>(QString::fromLatin1(name));
  EXPECT_NE(child, nullptr) << name;
  return child;
}

using Source = TInventorySource;
using Mode = TInventoryAddBackMode;

// Builds the form without a modal loop, over an open job and a chooser of its own. Chooser and
// form share job_, which is how a name filled in by a click reaches the form's labels.
class InventorySettingsTest : public ::testing::Test {
 protected:
  void FillSlot(int slot, const std::string& name) {
    TFolderAndJobCombo& record = job_.FolderAndJobSlots[static_cast<std::size_t>(slot)];
    record.Folder.Index = 9;
    record.Job.Index = 10 + slot;
    record.Job.Name = name;
  }
  // A chooser that records its calls and fills the slot with the next name,
  // or cancels when there is none.
  TSelectStockList Chooser() {
    return [this](const std::string& caption, int slot) {
      // Recorded before the names are checked, so a cancelled choice counts as a call too.
      calls_.emplace_back(caption, slot);
      if (names_.empty()) return false;
      FillSlot(slot, names_.front());
      names_.erase(names_.begin());
      return true;
    };
  }
  std::unique_ptr<TInventoryForm> Shown(Source source, bool remove = false, bool checkedOnce = false,
                                        Mode mode = Mode::NoDrops, int minimum = 5) {
    auto form = std::make_unique<TInventoryForm>(job_, Chooser());
    // The fields go in before show(), since the form sets its boxes, buttons and labels from them
    // when it appears.
    form->InventorySource = source;
    form->RemoveInHouseStocks = remove;
    form->RemoveInHouseStocksButtonCheckedAtLeastOnceForCurrentInventorySource = checkedOnce;
    form->InventoryAddBackMode = mode;
    form->MinDropLengthToAddBack = minimum;
    form->show();
    return form;
  }
  // Which add-back buttons are enabled and which is checked, as "ee-" / "-x-".
  static std::string Buttons(QWidget* form, bool checked) {
    std::string text;
    // The order fixes what a position in the text means: no drops, in-house drops, in-house and
    // supplier drops. So ee- leaves only the last one disabled.
    for (const char* name : {"rbNoDrops", "rbInHouseDropsOnly", "rbInHouseAndSupplierDrops"}) {
      auto* button = Find<QRadioButton>(form, name);
      text += checked ? (button->isChecked() ? 'x' : '-') : (button->isEnabled() ? 'e' : '-');
    }
    return text;
  }
  static bool MinimumEditable(QWidget* form) {
    return Find<QSpinBox>(form, "seMinDropLengthToAddBack")->isEnabled();
  }

  OpenJob job_;
  std::vector<std::string> names_;
  std::vector<std::pair<std::string, int>> calls_;
};

TEST_F(InventorySettingsTest, EachSourceShowsItsStockListsAndOffersItsChoices) {
  struct Case {
    Source source;
    const char* inHouse;
    bool inHouseSelect;
    const char* supplier;
    bool supplierSelect;
    const char* buttonsOnRemoval;  // enabled
    const char* defaultMode;       // checked
  };
  // As the only source, supplier stock is read from the second job slot, so its label shows Rack
  // A; Mill B, in the supplier slot, appears only when both kinds are used together. Its default
  // is no drops, while the other sources start with the widest choice they offer.
  const Case cases[] = {
      {Source::InHouseInventory, "Rack A", true, "(not applicable)", false, "ee-", "-x-"},
      {Source::SupplierStock, "(not applicable)", false, "Rack A", true, "---", "x--"},
      {Source::InHouseInventoryThenSupplierStock, "Rack A", true, "Mill B", true, "eee", "--x"},
      {Source::InHouseInventoryThenStandardStocks, "Rack A", true, "(not applicable)", false, "eee", "--x"},
  };
  FillSlot(kSecondJobSlot, "Rack A");
  FillSlot(kSupplierStockSlot, "Mill B");
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.source));
    auto form = Shown(c.source);
    EXPECT_EQ(Find<QLabel>(form.get(), "lblInHouseSource")->text().toStdString(), c.inHouse);
    EXPECT_EQ(Find<QPushButton>(form.get(), "btnSelectInHouseInventorySource")->isEnabled(), c.inHouseSelect);
    // Only stock taken from the in-house list can be removed from it, so the box follows the
    // in-house Select button.
    EXPECT_EQ(Find<QCheckBox>(form.get(), "cbRemoveInHouseStocks")->isEnabled(), c.inHouseSelect);
    EXPECT_EQ(Find<QLabel>(form.get(), "lblSupplierStockSource")->text().toStdString(), c.supplier);
    EXPECT_EQ(Find<QPushButton>(form.get(), "btnSelectSupplierStockSource")->isEnabled(), c.supplierSelect);
    EXPECT_EQ(Buttons(form.get(), false), "---");
    EXPECT_FALSE(MinimumEditable(form.get()));

    auto* removal = Find<QCheckBox>(form.get(), "cbRemoveInHouseStocks");
    // In Qt, click() does nothing on a disabled box, which is its state for supplier stock alone.
    removal->setEnabled(true);  // to see what ticking it offers for every source
    removal->click();
    EXPECT_TRUE(form->RemoveInHouseStocks);
    EXPECT_EQ(Buttons(form.get(), false), c.buttonsOnRemoval);
    EXPECT_EQ(Buttons(form.get(), true), c.defaultMode);
    EXPECT_EQ(MinimumEditable(form.get()), std::string(c.defaultMode) != "x--");
    EXPECT_TRUE(form->RemoveInHouseStocksButtonCheckedAtLeastOnceForCurrentInventorySource);
  }
}

TEST_F(InventorySettingsTest, EmptySlotsAskForAStockList) {
  auto form = Shown(Source::InHouseInventoryThenSupplierStock);
  EXPECT_EQ(Find<QLabel>(form.get(), "lblInHouseSource")->text(),
            QStringLiteral("(not yet specified; click Select to do so)"));
  EXPECT_EQ(Find<QLabel>(form.get(), "lblSupplierStockSource")->text(),
            QStringLiteral("(not yet specified; click Select to do so)"));
}

TEST_F(InventorySettingsTest, SelectButtonsChooseIntoTheSlotOfTheSource) {
  struct Case {
    Source source;
    const char* button;
    const char* label;
    std::pair<std::string, int> call;
  };
  const Case cases[] = {
      {Source::InHouseInventory,
       "btnSelectInHouseInventorySource",
       "lblInHouseSource",
       {"Select In-House Inventory Source", kSecondJobSlot}},
      {Source::SupplierStock,
       "btnSelectSupplierStockSource",
       "lblSupplierStockSource",
       {"Select Supplier Stock Source", kSecondJobSlot}},
      {Source::InHouseInventoryThenSupplierStock,
       "btnSelectSupplierStockSource",
       "lblSupplierStockSource",
       {"Select Supplier Stock Source", kSupplierStockSlot}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call.first);
    job_.FolderAndJobSlots = {};
    calls_.clear();
    auto form = Shown(c.source);
    // The literal is split because the a would be read as a further hex digit of \xC9. The single
    // byte C9 must come out as É in the label, so the form has to decode the name rather than take
    // it as UTF-8.
    names_ = {
        "Stock \xC9"
        "ast"};
    Find<QPushButton>(form.get(), c.button)->click();
    EXPECT_EQ(calls_, (std::vector<std::pair<std::string, int>>{c.call}));
    EXPECT_EQ(Find<QLabel>(form.get(), c.label)->text(), QString::fromUtf8("Stock \u00C9ast"));
    // A cancelled choice leaves the label on the job chosen before.
    Find<QPushButton>(form.get(), c.button)->click();
    // The one name was used up by the first click, so this time the chooser returned false.
    EXPECT_EQ(Find<QLabel>(form.get(), c.label)->text(), QString::fromUtf8("Stock \u00C9ast"));
  }
}

TEST_F(InventorySettingsTest, TheRemovalBoxKeepsTheChoiceMadeForTheSourceUntilUnticked) {
  // Shown again with removal on and a choice made for the source: that choice,
  // not the source's default.
  auto form = Shown(Source::InHouseInventoryThenSupplierStock, true, true, Mode::NoDrops, 7);
  // The source's default would be --x. The checked-once flag passed as true is what makes the form
  // keep the mode it was given.
  EXPECT_EQ(Buttons(form.get(), true), "x--");
  EXPECT_FALSE(MinimumEditable(form.get()));
  EXPECT_EQ(form->InventoryAddBackMode, Mode::NoDrops);

  // The minimum keeps its value while it cannot be edited.
  Find<QRadioButton>(form.get(), "rbInHouseDropsOnly")->click();
  EXPECT_EQ(form->InventoryAddBackMode, Mode::InHouseDropsOnly);
  EXPECT_TRUE(MinimumEditable(form.get()));
  EXPECT_EQ(Find<QSpinBox>(form.get(), "seMinDropLengthToAddBack")->value(), 7);
  Find<QSpinBox>(form.get(), "seMinDropLengthToAddBack")->setValue(3);
  EXPECT_EQ(form->MinDropLengthToAddBack, 3);

  // Unticked: nothing checked, nothing offered, and the choice forgotten.
  Find<QCheckBox>(form.get(), "cbRemoveInHouseStocks")->click();
  EXPECT_FALSE(form->RemoveInHouseStocks);
  EXPECT_EQ(form->InventoryAddBackMode, Mode::NoDrops);
  // The mode falls back to no drops, yet its button is not checked: with removal off, the mode
  // alone does not tell what the buttons show.
  EXPECT_EQ(Buttons(form.get(), true), "---");
  EXPECT_EQ(Buttons(form.get(), false), "---");
  EXPECT_FALSE(MinimumEditable(form.get()));
  // Clearing the flag is what lets the next tick choose the source's default again instead of the
  // mode left behind.
  EXPECT_FALSE(form->RemoveInHouseStocksButtonCheckedAtLeastOnceForCurrentInventorySource);

  // Ticked again: the source's default.
  Find<QCheckBox>(form.get(), "cbRemoveInHouseStocks")->click();
  EXPECT_EQ(Buttons(form.get(), true), "--x");
  EXPECT_EQ(form->InventoryAddBackMode, Mode::InHouseAndSupplierDrops);
  EXPECT_TRUE(MinimumEditable(form.get()));
  // Unticking forgets the mode but not the minimum, which is still the 3 set above.
  EXPECT_EQ(Find<QSpinBox>(form.get(), "seMinDropLengthToAddBack")->value(), 3);
}

TEST_F(InventorySettingsTest, OkHandsTheChoicesBackAndCancelKeepsThem) {
  FakeSleeper sleeper;
  for (const bool ok : {true, false}) {
    SCOPED_TRACE(ok ? "Ok" : "Cancel");
    TInventoryChoices choices;
    choices.InventorySource = Source::InHouseInventory;
    ModalSteps steps;
    // The steps have to be queued first, because ShowInventorySettings does not return until the
    // dialog is closed.
    steps.Then("InventoryForm", [ok](QWidget* form) {
      Find<QCheckBox>(form, "cbRemoveInHouseStocks")->click();
      Find<QSpinBox>(form, "seMinDropLengthToAddBack")->setValue(8);
      Find<QPushButton>(form, ok ? "btnOk" : "BitBtn1")->click();
    });
    EXPECT_EQ(ShowInventorySettings(job_, choices, Chooser(), nullptr), ok);
    EXPECT_TRUE(steps.Done());
    EXPECT_EQ(choices.InventorySource, Source::InHouseInventory);
    // Both runs make the same changes, so the differences below come from the closing button
    // alone. After Cancel the choices keep their starting values: no removal, no drops and a
    // minimum of 5.
    EXPECT_EQ(choices.RemoveInHouseStocks, ok);
    EXPECT_EQ(choices.RemoveInHouseStocksButtonCheckedAtLeastOnceForCurrentInventorySource, ok);
    // The steps pick no mode themselves: ticking removal set the default for in-house stock.
    EXPECT_EQ(choices.InventoryAddBackMode, ok ? Mode::InHouseDropsOnly : Mode::NoDrops);
    EXPECT_EQ(choices.MinDropLengthToAddBack, ok ? 8 : 5);
  }
}

// Runs the update window on a job written to disk. Messages are scripted, so answers must be
// queued before Run(), which returns only once the window is done.
class InventoryUpdateFormTest : public InventoryJobFixture {
 protected:
  int Run() {
    return ShowInventoryUpdate(FolderDirectory(), GetJobFileSuffix(kJob), StocksPath(), {}, nullptr);
  }
  FakeSleeper sleeper_;
  ScriptedUserMessages messages_;
};

TEST_F(InventoryUpdateFormTest, TheWindowUpdatesTheJobAndReportsDone) {
  CreateInventory({InventoryLine(kTypeW, 4, 7680)});
  // One 40-foot piece (7680 sixteenths) is used and leaves a 5-foot drop of 960. The line of 4
  // falls to 3 and the drop becomes a second line.
  WriteStocks({Stock(kTypeW, 7680, 960)});
  EXPECT_EQ(Run(), kInventoryUpdateDone);
  const TMaterialList lines = LoadInventory();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].Quantity, 3);
  EXPECT_EQ(lines[1].ItemLength, 960);
  EXPECT_TRUE(messages_.Shown().empty());
}

TEST_F(InventoryUpdateFormTest, StocksNoLongerInTheJobAreToldAndTheUpdateStillEnds) {
  CreateInventory({InventoryLine(kTypeW, 1, 7680)});
  // Two pieces are called for and the job has one. The first empties its line, which is removed;
  // the second finds nothing and is named in the message. A drop of 0 adds no line.
  WriteStocks({Stock(kTypeW, 7680, 0), Stock(kTypeW, 7680, 0)});
  messages_.Answer(MessageButton::Ok);
  EXPECT_EQ(Run(), kInventoryUpdateDone);
  ASSERT_EQ(messages_.Shown().size(), 1u);
  EXPECT_EQ(messages_.Shown()[0].kind, MessageKind::Error);
  EXPECT_NE(messages_.Shown()[0].text.find("1 x W Shape, 40'-0"), std::string::npos)
      << messages_.Shown()[0].text;
  EXPECT_TRUE(LoadInventory().empty());
}

TEST_F(InventoryUpdateFormTest, AFailedUpdateIsShownAndEndsWithTheErrorStatus) {
  CreateInventory({InventoryLine(kTypeW, 1, 7680)});
  WriteStocks({Stock(kTypeW, 7680, 0)});
  // One extra byte at the end is enough to have the Stocks file refused.
  WriteFileBytes(StocksPath(), ReadFileBytes(StocksPath()) + "x");
  // Taken after the file was damaged, so the comparison at the end shows only what the update did,
  // which must be nothing.
  const auto job = JobFolderContent();
  messages_.Answer(MessageButton::Ok);
  EXPECT_EQ(Run(), kInventoryUpdateFailed);
  ASSERT_EQ(messages_.Shown().size(), 1u);
  EXPECT_NE(messages_.Shown()[0].text.find("Stocks file"), std::string::npos) << messages_.Shown()[0].text;
  EXPECT_EQ(JobFolderContent(), job);
}

}  // namespace
}  // namespace kv::test
