/*
 * Asks how an import should treat a heading line and an item that carry the same major mark. Each
 * radio button is tied to one mode and writes it to a public member as soon as it is checked, so
 * Ok merely closes the form and the caller reads the mode without touching the controls. Button()
 * goes the other way, from a mode to its radio button.
 */
#include "exchange/forms/sds2_import_options_form.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "shared/forms/qt_text.h"
#include "shared/forms/wrapped_text_room.h"
#include "shared/string_routines.h"

namespace kv {
namespace {

using Mode = TSDS2MajorMarkCorrectionMode;

// Assembled at run time because DoubleLineBreak stands between the two paragraphs; kLowerText is a
// single paragraph and can stay a plain array.
std::string UpperText() {
  return "Some detailing systems such as Design Data's SDS/2 can be configured to use identical major marks "
         "for the "
         "Main Member and the first \"real\" item below it.  The first line is a Main Member; it is nothing "
         "more "
         "than a textual heading.  The second line represents an actual item.  Both marks are identical, and "
         "both "
         "are major marks.  That causes a problem for systems such as Kelvatro which expect only detail "
         "marks to "
         "follow a Main Member, and it prevents Kelvatro's Production-Control Module from being able to "
         "produce "
         "Shipping Lists, Shipping Tickets, etc." +
         DoubleLineBreak +
         "This situation is discussed in the Production-Control chapter of the Help menu.  It has been "
         "detected "
         "during the current import, and you can now choose the proper course of action to automatically "
         "take for "
         "the remainder of this import:";
}

const char kLowerText[] =
    "Most fabricating companies will probably opt for the first choice since it allows shop personnel to see "
    "the "
    "major piece mark as belonging to an actual item.  Although probably a less common choice, some users "
    "might "
    "want the second option so as to not jettison the Main Member heading line.  Either of those first two "
    "options "
    "automatically puts the material list into a Kelvatro-compatible format as the items are imported.";

}  // namespace

// There is no close button and no cancel answer. Escape still closes the form, and the member then
// holds the mode of the button checked last, so the caller finds a valid mode either way.
TfrmSDS2ImportOptions::TfrmSDS2ImportOptions(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setObjectName(QStringLiteral("frmSDS2ImportOptions"));
  setWindowTitle(QStringLiteral("SDS/2 Import Options"));
  setModal(true);
  lblUpper_ = new QLabel(AnsiToQString(UpperText()), this);
  lblUpper_->setObjectName(QStringLiteral("lblUpper"));
  lblUpper_->setWordWrap(true);
  // Creates a button and ties it to its mode in one step. The mode is captured by value because
  // the handler runs long after this call has returned; a reference would dangle.
  auto radio = [this](const char* name, const char* caption, Mode mode) {
    auto* button = new QRadioButton(QString::fromLatin1(caption), this);
    button->setObjectName(QString::fromLatin1(name));
    connect(button, &QRadioButton::toggled, this, [this, mode](bool checked) {
      // Switching buttons emits toggled twice. Going from deleting the heading to no adjustments,
      // the first button reports false and is ignored, while the second reports true and stores
      // DoNothing.
      if (checked) SDS2MajorMarkCorrectionMode = mode;
    });
    return button;
  };
  rbDeleteMainMember_ =
      radio("rbDeleteMainMember",
            "Delete the Main Member heading line while retaining the actual item beneath it as long "
            "as both lines have the exact same quantity.",
            Mode::DeleteMajorMarkIfQuantitiesMatch);
  rbChangeActualItemToLowerCase_ =
      radio("rbChangeActualItemToLowerCase",
            "Keep both the Main Member heading line and the actual item beneath it, but "
            "change the second piece mark to lower case.",
            Mode::ConvertMarkOfActualMarkToLowerCase);
  rbDoNothing_ =
      radio("rbDoNothing", "Make no adjustments; import the material list as-is.", Mode::DoNothing);
  lblLower_ = new QLabel(QString::fromLatin1(kLowerText), this);
  lblLower_->setObjectName(QStringLiteral("lblLower"));
  lblLower_->setWordWrap(true);
  btnOk_ = new QPushButton(QStringLiteral("Ok"), this);
  btnOk_->setObjectName(QStringLiteral("btnOk"));
  btnOk_->setDefault(true);
  connect(btnOk_, &QPushButton::clicked, this, &QDialog::accept);

  // Has to follow the connections above: checking the button emits toggled, which stores the
  // delete mode, so pressing Ok at once returns what the form shows.
  rbDeleteMainMember_->setChecked(true);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btnOk_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lblUpper_);
  layout->addWidget(rbDeleteMainMember_);
  layout->addWidget(rbChangeActualItemToLowerCase_);
  layout->addWidget(rbDoNothing_);
  layout->addWidget(lblLower_);
  layout->addLayout(buttons);
  ReserveRoomForWrappedText(this);
}

// Gives null for a mode that has no button, so a caller passing such a mode must test the result.
// The button remains owned by the form.
QRadioButton* TfrmSDS2ImportOptions::Button(TSDS2MajorMarkCorrectionMode mode) const {
  switch (mode) {
    case Mode::DeleteMajorMarkIfQuantitiesMatch:
      return rbDeleteMainMember_;
    case Mode::ConvertMarkOfActualMarkToLowerCase:
      return rbChangeActualItemToLowerCase_;
    case Mode::DoNothing:
      return rbDoNothing_;
    default:
      return nullptr;
  }
}

}  // namespace kv
