// The per-type screen of the length-nesting values editor.
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "nesting/forms/length_nesting_values_forms.h"
#include "nesting/length_values_editing.h"
#include "shared/forms/qt_text.h"
#include "shared/forms/scrolling_form_size.h"
#include "shared/forms/wrapped_text_room.h"
#include "shared/user_messages.h"
#include "store/material_types.h"

namespace kv {
namespace {

// Heading, explanation and object name of one clearance list; the name becomes the list's Qt
// object name.
struct ClearanceBox {
  const char* title;
  const char* text;
  const char* name;
};
// The order is a contract: entry i belongs to cbClearances_[i], to fields[i] in the constructor
// and to values[i] in FormShow, that is cut_width, mill, square, buffer. Moving an entry here
// alone would store one clearance under another's heading.
constexpr std::array<ClearanceBox, 4> kClearances{{
    {"Cut Width", "The cut width indicates how much \"kerf\" for which to allow between items.",
     "cbCutWidth"},
    {"Milling Clearance",
     "The milling clearance is the amount of material to allow at each end that is ro be milled.",
     "cbMillingClearance"},
    {"Squaring Clearance",
     "Specify the squaring clearance as the amount of material to leave for each squared end.",
     "cbSquaringClearance"},
    {"Safety Buffer",
     "The safety buffer compensates for mill tolerances and material lost when removing the stock's mill "
     "edge.  It "
     "is subtracted from every stock length.",
     "cbSafetyBuffer"},
}};

}  // namespace

// Builds the controls and their connections but leaves the lists empty: the caller sets
// MaterialType and the value fields after construction, and FormShow fills the lists from them at
// the first show. The handlers write straight into those public fields, so they hold the user's
// edits while the screen is still open.
TfrmLengthNestingValuesEditingScreen::TfrmLengthNestingValuesEditingScreen(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setObjectName(QStringLiteral("frmLengthNestingValuesEditingScreen"));
  setWindowTitle(QStringLiteral("Edit Length-Nesting Values"));
  // The groups scroll on a screen too short for them (a large font on a
  // laptop); the buttons stay in view below them.
  scrollBox_ = NewFormScrollBox(this);
  auto* content = new QWidget(scrollBox_);
  auto* stocks = new QGroupBox(QStringLiteral("Stock Lengths"), content);
  auto* stockGrid = new QGridLayout(stocks);
  stockGrid->addWidget(
      new QLabel(QStringLiteral("Specify up to (9) stock lengths, and choose one as the Preferred Stock."),
                 stocks),
      0, 0, 1, 2);
  stockGrid->addWidget(new QLabel(QStringLiteral("Stock Length (feet)"), stocks), 1, 0);
  stockGrid->addWidget(new QLabel(QStringLiteral("Preferred Stock"), stocks), 1, 1);
  // Makes the preferred buttons exclude one another, so that checking one row's button unchecks
  // the previous one.
  auto* preferredGroup = new QButtonGroup(this);
  for (int k = 0; k < kStandardStockLengthsPerType; ++k) {
    auto* list = new QComboBox(stocks);
    list->setObjectName(QStringLiteral("cbStockLength%1").arg(k + 1));
    auto* preferred = new QRadioButton(stocks);
    preferred->setObjectName(QStringLiteral("rbPreferred%1").arg(k + 1));
    preferredGroup->addButton(preferred);
    stockGrid->addWidget(list, k + 2, 0);
    stockGrid->addWidget(preferred, k + 2, 1);
    cbStockLength_[static_cast<std::size_t>(k)] = list;
    rbPreferred_[static_cast<std::size_t>(k)] = preferred;
    list->installEventFilter(this);
    // This signal also fires when code clears, fills or sets the list, as FormShow does; filling_
    // keeps those from being recorded as edits by the user.
    connect(list, &QComboBox::currentIndexChanged, this, [this, k] {
      if (!filling_) RecordStockLengthChange(k);
    });
    connect(preferred, &QRadioButton::clicked, this, [this, k] {
      if (!filling_) RecordPreferredStockChange(k);
    });
  }
  // The clearances beside make the group taller than its rows: the room
  // left goes below the last row, not into the heading above the first.
  stockGrid->setRowStretch(kStandardStockLengthsPerType + 2, 1);
  auto* clearances = new QVBoxLayout;
  for (std::size_t i = 0; i < kClearances.size(); ++i) {
    auto* group = new QGroupBox(QString::fromLatin1(kClearances[i].title), content);
    auto* text = new QLabel(QString::fromLatin1(kClearances[i].text), group);
    text->setWordWrap(true);
    auto* list = new QComboBox(group);
    list->setObjectName(QString::fromLatin1(kClearances[i].name));
    auto* row = new QHBoxLayout;
    row->addWidget(list);
    row->addWidget(new QLabel(QStringLiteral("Inches"), group));
    row->addStretch(1);
    auto* layout = new QVBoxLayout(group);
    layout->addWidget(text);
    layout->addLayout(row);
    clearances->addWidget(group);
    cbClearances_[i] = list;
    list->installEventFilter(this);
    connect(list, &QComboBox::currentIndexChanged, this, [this, i](int index) {
      // An index of -1 means that no entry is selected and is not a clearance, so the stored value
      // stays as it was.
      if (filling_ || index < 0) return;
      // The position in the list is itself the stored value, in the order of kClearances: picking
      // entry 5 in the second list (i = 1) sets mill to 5.
      int* fields[] = {&cut_width, &mill, &square, &buffer};
      *fields[i] = index;
      ChangesMade = true;
    });
  }
  camberGroup_ = new QGroupBox(QStringLiteral("Nesting of Cambered Items"), content);
  auto* camberText = new QLabel(
      QStringLiteral(
          "This option applies only to beams and channels.  It indicates whether cambered items should be "
          "nested.  Cambered items will be considered non-nestable if this box is left unchecked."),
      camberGroup_);
  camberText->setWordWrap(true);
  chkbxNestCamberedItems_ = new QCheckBox(QStringLiteral("Nest cambered beams and channels"), camberGroup_);
  chkbxNestCamberedItems_->setObjectName(QStringLiteral("chkbxNestCamberedItems"));
  auto* camberLayout = new QVBoxLayout(camberGroup_);
  camberLayout->addWidget(camberText);
  camberLayout->addWidget(chkbxNestCamberedItems_);
  clearances->addWidget(camberGroup_);
  // clicked comes from the user and not from setChecked, so filling the form needs no guard here.
  connect(chkbxNestCamberedItems_, &QCheckBox::clicked, this, [this](bool checked) {
    nest_camber = checked;
    ChangesMade = true;
  });

  btnOk_ = new QPushButton(QStringLiteral("Ok"), this);
  btnOk_->setObjectName(QStringLiteral("btnOk"));
  btnOk_->setDefault(true);
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
  cancel->setObjectName(QStringLiteral("btnCancel"));
  // Keeps Ok the default button even while Cancel has the focus.
  cancel->setAutoDefault(false);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btnOk_);
  buttons->addWidget(cancel);
  auto* columns = new QHBoxLayout(content);
  columns->setContentsMargins(0, 0, 0, 0);
  columns->addWidget(stocks);
  columns->addLayout(clearances);
  // The scroll area takes ownership of content, whose layout has to be in place by now for it to
  // be sized and shown properly.
  scrollBox_->setWidget(content);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(scrollBox_, 1);
  layout->addLayout(buttons);
  ReserveRoomForWrappedText(this, 48);
  connect(btnOk_, &QPushButton::clicked, this, &TfrmLengthNestingValuesEditingScreen::btnOkClick);
  connect(cancel, &QPushButton::clicked, this, &TfrmLengthNestingValuesEditingScreen::btnCancelClick);
}

void TfrmLengthNestingValuesEditingScreen::showEvent(QShowEvent* event) {
  // FormShow raises the flag itself. It must run once: a second run would add the type name to the
  // title again and clear ChangesMade after edits.
  if (!OnShowEventPreviouslyEncountered_) {
    FormShow();
    // The lists take their width from their contents as they are first
    // shown, after this event: the form is sized once they have.
    QTimer::singleShot(0, this, [this] { GrowScrollingFormToItsContent(this, scrollBox_); });
  }
  QDialog::showEvent(event);
}

void TfrmLengthNestingValuesEditingScreen::FormShow() {
  OnShowEventPreviouslyEncountered_ = true;
  // Held until the lists are filled. Without it, clearing a list would run RecordStockLengthChange
  // and set the stored length to 0 before it is read for the selection.
  filling_ = true;
  setWindowTitle(windowTitle() + QStringLiteral(" for ") +
                 AnsiToQString(MaterialTypeName(MaterialType, true, true, false)));
  for (std::size_t k = 0; k < cbStockLength_.size(); ++k) {
    QComboBox* list = cbStockLength_[k];
    list->clear();
    for (const std::string& entry : StockLengthEntries()) list->addItem(AnsiToQString(entry));
    list->setCurrentIndex(StockLengthEntryIndex(stock_length[k]));
    // A row without a length cannot be made the preferred one.
    rbPreferred_[k]->setEnabled(stock_length[k] != 0);
    // The preferred stock is kept as a length, not as a row number. If rows 2 and 5 hold the same
    // preferred length, both match and row 5 ends up checked, since the group then unchecks row 2.
    if (stock_length[k] != 0 && stock_length[k] == preferred_stock) rbPreferred_[k]->setChecked(true);
  }
  const int values[] = {cut_width, mill, square, buffer};
  for (std::size_t i = 0; i < cbClearances_.size(); ++i) {
    cbClearances_[i]->clear();
    for (const std::string& entry : ClearanceEntries()) cbClearances_[i]->addItem(AnsiToQString(entry));
    // A value outside 0 to 255 shows as no selection and is kept until the user picks an entry:
    // 300 gives index -1, and cut_width, say, stays 300.
    cbClearances_[i]->setCurrentIndex(values[i] >= 0 && values[i] < 256 ? values[i] : -1);
  }
  const bool beamOrChannel = IsRolledShape(MaterialType);
  // For other material types the box shows unchecked and disabled, while nest_camber itself keeps
  // the value it came with.
  chkbxNestCamberedItems_->setChecked(beamOrChannel && nest_camber);
  camberGroup_->setEnabled(beamOrChannel);
  btnOk_->setFocus();
  filling_ = false;
  ChangesMade = false;
}

// Carries a new choice in row k into stock_length and keeps the preferred stock in step with it.
// Index 0, or no selection, stands for a row not used and is stored as 0.
void TfrmLengthNestingValuesEditingScreen::RecordStockLengthChange(int k) {
  const auto i = static_cast<std::size_t>(k);
  const int index = cbStockLength_[i]->currentIndex();
  if (index > 0) {
    stock_length[i] = StockLengthOfEntry(index);
    // The preferred stock follows its row. If row 3 is preferred and its length is changed, the
    // new length becomes the preferred one without another click.
    if (rbPreferred_[i]->isChecked()) preferred_stock = stock_length[i];
    rbPreferred_[i]->setEnabled(true);
  } else {
    stock_length[i] = 0;
    if (rbPreferred_[i]->isChecked()) {
      // The button stays checked and enabled although the row is now empty, so choosing a length
      // there again makes that length the preferred one. An empty row that is not preferred has
      // its button disabled instead.
      preferred_stock = 0;
    } else {
      rbPreferred_[i]->setEnabled(false);
    }
  }
  ChangesMade = true;
}

void TfrmLengthNestingValuesEditingScreen::RecordPreferredStockChange(int k) {
  // Storing the length rather than the row lets the choice survive the sorting in btnOkClick.
  preferred_stock = stock_length[static_cast<std::size_t>(k)];
  ChangesMade = true;
}

// Closes at once when nothing was edited, leaving the lengths unsorted and unchecked. After an
// edit, the check decides whether the screen closes; ChangesMade stays true, which tells the main
// screen to take the fields over.
void TfrmLengthNestingValuesEditingScreen::btnOkClick() {
  if (!ChangesMade) {
    accept();
    return;
  }
  switch (CheckStockLengthsOnOk(stock_length, preferred_stock)) {
    case TStockLengthsCheck::AcceptedNoneUsed:
      ShowInformationMessage(kAllStockLengthsNotUsedText);
      accept();
      return;
    case TStockLengthsCheck::PreferredNotUsed:
      ShowErrorMessage(kPreferredStockNotUsedText);
      // Stays open with the edits, so the user can choose another preferred stock or give the row
      // a length.
      return;
    case TStockLengthsCheck::Accepted:
      // Comes after the check and before accept, so the caller copies the lengths already in order
      // and without repeats.
      SortAndRemoveDuplicateStockLengths(stock_length);
      accept();
      return;
  }
}

// Also reached through reject(), so Escape asks the same question as the button. Answering No
// keeps the screen open with its edits.
void TfrmLengthNestingValuesEditingScreen::btnCancelClick() {
  if (ChangesMade && Messages().Show({MessageKind::Confirmation,
                                      kCancelLengthNestingChangesQuestion,
                                      {MessageButton::Yes, MessageButton::No},
                                      {},
                                      MessageButton::No}) == MessageButton::No) {
    return;
  }
  // The fields still hold the abandoned edits; clearing the flag is what stops the main screen
  // from copying them back.
  ChangesMade = false;
  // The base version is named on purpose: this class's reject() calls this method, and a plain
  // call would recurse without end.
  QDialog::reject();
}

// Enter in a list moves on like Tab.
bool TfrmLengthNestingValuesEditingScreen::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      focusNextChild();
      // Reporting the key as handled keeps it from the dialog, which would take Enter as a click
      // on Ok.
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace kv
