/*
 * Shows real message boxes and checks what they display and which answer comes back.
 * QtUserMessages::Show blocks in the box's own event loop, so a test must create its
 * ModalBoxAnswerer before calling Show; the timer in it fires inside that loop, notes the box in a
 * SeenBox and runs the test's answer, which closes the box and lets Show return. The last test
 * opens no box: it sends events whose handler throws and reads the resulting messages from
 * ScriptedUserMessages.
 */
#include "shared/forms/qt_user_messages.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTextBoundaryFinder>
#include <QTimer>
#include <functional>
#include <stdexcept>

#include "shared/forms/kv_application.h"
#include "shared/forms/qt_text.h"
#include "support/scripted_user_messages.h"

namespace kv {
namespace {

// Values copied while the box is open, so that a test can check them after Show has returned
// without touching the box.
struct SeenBox {
  QString title;
  QString text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QList<QMessageBox::StandardButton> buttons;
  // Stays NoButton when the box has no default button.
  QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
  // Tells a test that a box came up at all, and keeps the answerer from answering a second one.
  bool seen = false;
};

// Answers the next modal message box by clicking one of its buttons, and
// notes what the box showed. Polls, since the box blocks in its own loop.
class ModalBoxAnswerer {
 public:
  explicit ModalBoxAnswerer(std::function<void(QMessageBox&)> answer) : answer_(std::move(answer)) {
    // The handler holds this, so the answerer must stay where it was built. The connection ends
    // with timer_, which is a member.
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      // Until the box is up there is no modal widget, or one of another type that the cast turns
      // into null; the next tick looks again.
      if (!box || seen_.seen) return;
      // Set before the answer runs, because clicking can handle events and a further tick must not
      // answer again.
      seen_.seen = true;
      seen_.title = box->windowTitle();
      seen_.text = box->text();
      seen_.icon = box->icon();
      for (QAbstractButton* b : box->buttons()) seen_.buttons.push_back(box->standardButton(b));
      if (box->defaultButton()) seen_.defaultButton = box->standardButton(box->defaultButton());
      // Comes last, since the answer closes the box and everything above has to be read from it
      // while it is open.
      answer_(*box);
    });
    timer_.start(5);
  }
  const SeenBox& Seen() const { return seen_; }

 private:
  std::function<void(QMessageBox&)> answer_;
  QTimer timer_;
  SeenBox seen_;
};

// The box must have the button asked for: QMessageBox::button returns null for one it lacks.
std::function<void(QMessageBox&)> Click(QMessageBox::StandardButton which) {
  return [which](QMessageBox& box) { box.button(which)->click(); };
}

TEST(QtUserMessages, ShowsTheRequestAndReturnsTheClickedButton) {
  QtUserMessages messages(QStringLiteral("Kelvatro"));
  ModalBoxAnswerer answerer(Click(QMessageBox::No));
  // No is clicked while Yes is the default, so the result can come from nothing but the click. The
  // empty caption makes the title fall back to the name given to the constructor, and the bytes
  // above 0x7F must appear as AnsiToQString converts them.
  const MessageButton answer = messages.Show({MessageKind::Confirmation,
                                              "Delete the job?\r\n\r\nCaf\xE9 \x80",
                                              {MessageButton::Yes, MessageButton::No, MessageButton::Cancel},
                                              {},
                                              MessageButton::Yes});
  EXPECT_EQ(answer, MessageButton::No);
  ASSERT_TRUE(answerer.Seen().seen);
  EXPECT_EQ(answerer.Seen().title, QStringLiteral("Kelvatro"));
  EXPECT_EQ(answerer.Seen().text, AnsiToQString("Delete the job?\r\n\r\nCaf\xE9 \x80"));
  EXPECT_EQ(answerer.Seen().icon, QMessageBox::Question);
  EXPECT_EQ(answerer.Seen().buttons.size(), 3);
  EXPECT_EQ(answerer.Seen().defaultButton, QMessageBox::Yes);
}

// A path whose folder name runs to 150 characters with no space, dash or
// slash: the box stays on the screen and its label shows every piece of
// the text whole, the name's characters all in it in order.
TEST(QtUserMessages, ANameTooLongForALineIsBrokenToFit) {
  const std::string path = "/srv/shop/" + std::string(150, 'M') + "/Data/Data_0001/Job_0012.Lck";
  const std::string text = "The following file could not be opened: \r\n" + path;
  QtUserMessages messages(QStringLiteral("Kelvatro"));
  QString shownText;
  int widest = 0, room = 0, boxWidth = 0;
  ModalBoxAnswerer answerer([&](QMessageBox& box) {
    // Qt gives the text label of a message box this object name. If it is not found, room stays 0
    // and the check after Show reports that.
    const auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    if (label) {
      room = label->contentsRect().width();
      const QFontMetrics metrics(label->font());
      const QString shown = label->text();
      // Cuts the text at the places where a line may be broken. A piece between two of them cannot
      // be split by the label, so the widest piece decides whether the text fits.
      QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, shown);
      for (qsizetype start = 0; start < shown.size();) {
        breaks.setPosition(start);
        qsizetype end = breaks.toNextBoundary();
        // toNextBoundary returns -1 when nothing is left; the remainder then counts as the last
        // piece and the loop ends.
        if (end < 0) end = shown.size();
        // Blanks at the end of a piece are left out, since they need not fit when the line breaks
        // there.
        widest = std::max(widest, metrics.horizontalAdvance(shown.mid(start, end - start).trimmed()));
        start = end;
      }
    }
    boxWidth = box.frameGeometry().width();
    shownText = box.text();
    // Clicked whether or not the label was found, as Show would otherwise never return.
    box.button(QMessageBox::Ok)->click();
  });
  messages.Show({MessageKind::Error, text, {MessageButton::Ok}, {}, MessageButton::Ok});
  ASSERT_TRUE(answerer.Seen().seen);
  ASSERT_GT(room, 0) << "no label in the box";
  EXPECT_LE(widest, room) << "a piece of the text is wider than the label";
  EXPECT_LE(boxWidth, QGuiApplication::primaryScreen()->availableGeometry().width());
  // U+200B is the zero-width space, which gives a long name places to break without being seen.
  // With those taken out, the text must be exactly the one requested.
  EXPECT_EQ(shownText.remove(QChar(0x200B)), AnsiToQString(text));
}

// Each row checks two pairs at once, the kind with its icon and the button with its standard
// button. Cancel is the default throughout, so getting r.button back means that the click was
// translated. Here the request has a caption, which takes the place of the application's name as
// title.
TEST(QtUserMessages, EachKindAndButtonMapsBothWays) {
  struct Row {
    MessageKind kind;
    QMessageBox::Icon icon;
    MessageButton button;
    QMessageBox::StandardButton standard;
  } rows[] = {
      {MessageKind::Error, QMessageBox::Critical, MessageButton::Ok, QMessageBox::Ok},
      {MessageKind::Warning, QMessageBox::Warning, MessageButton::Retry, QMessageBox::Retry},
      {MessageKind::Information, QMessageBox::Information, MessageButton::Abort, QMessageBox::Abort},
      {MessageKind::Confirmation, QMessageBox::Question, MessageButton::Yes, QMessageBox::Yes},
  };
  for (const auto& r : rows) {
    QtUserMessages messages(QStringLiteral("Kelvatro"));
    // A new answerer for each row, because one answers a single box.
    ModalBoxAnswerer answerer(Click(r.standard));
    const MessageButton answer =
        messages.Show({r.kind, "text", {MessageButton::Cancel, r.button}, "Caption", MessageButton::Cancel});
    EXPECT_EQ(answer, r.button);
    EXPECT_EQ(answerer.Seen().icon, r.icon);
    EXPECT_EQ(answerer.Seen().title, QStringLiteral("Caption"));
  }
}

TEST(QtUserMessages, EscapeAnswersCancel) {
  QtUserMessages messages(QStringLiteral("Kelvatro"));
  // reject() closes the box without a click on any button; the answer must then be Cancel,
  // although Yes is the default.
  ModalBoxAnswerer answerer([](QMessageBox& box) { box.reject(); });
  const MessageButton answer = messages.Show({MessageKind::Confirmation,
                                              "Save?",
                                              {MessageButton::Yes, MessageButton::No, MessageButton::Cancel},
                                              {},
                                              MessageButton::Yes});
  EXPECT_EQ(answer, MessageButton::Cancel);
}

// An object whose event handler fails the way a command handler can.
class ThrowingObject : public QObject {
 public:
  bool event(QEvent* e) override {
    if (e->type() == QEvent::User) throw std::runtime_error("The job file could not be read.");
    // Not derived from std::exception, so a handler for that type alone would let it pass.
    if (e->type() == QEvent::User + 1) throw 42;
    return QObject::event(e);
  }
};

// A message about a dialog's work opens above that dialog, even while the
// window under it still has the focus (a window manager that has not yet
// passed it on), never underneath it.
TEST(QtUserMessages, AMessageOpensAboveTheOpenDialog) {
  QWidget window;
  window.show();
  QDialog dialog(&window);
  dialog.setModal(true);
  dialog.show();
  window.activateWindow();
  QCoreApplication::processEvents();
  QWidget* parent = nullptr;
  ModalBoxAnswerer answerer([&](QMessageBox& box) {
    parent = box.parentWidget();
    box.button(QMessageBox::Ok)->click();
  });
  QtUserMessages messages(QStringLiteral("Kelvatro"));
  // The request names no buttons, yet the box has an Ok for the lambda to click.
  messages.Show({MessageKind::Error, "The File folders.txt could not be read."});
  EXPECT_EQ(parent, &dialog);
}

TEST(KvApplication, AnExceptionInAnEventHandlerBecomesAnErrorDialog) {
  // Turning exceptions into messages is the work of KvApplication; under a plain QApplication they
  // would leave sendEvent and end the test.
  ASSERT_NE(dynamic_cast<KvApplication*>(QCoreApplication::instance()), nullptr);
  test::ScriptedUserMessages messages;
  ThrowingObject target;

  QEvent direct(QEvent::User);
  QCoreApplication::sendEvent(&target, &direct);
  // Covers the posted route beside the direct one. The event is made with new because the queue
  // takes ownership and deletes it, while sendEvent leaves its event to the caller.
  QCoreApplication::postEvent(&target, new QEvent(static_cast<QEvent::Type>(QEvent::User + 1)));
  QCoreApplication::sendPostedEvents(&target);

  ASSERT_EQ(messages.Shown().size(), 2u);
  EXPECT_EQ(messages.Shown()[0].kind, MessageKind::Error);
  EXPECT_EQ(messages.Texts()[0], "The job file could not be read.");
  // A thrown int carries no text, so a general sentence stands in for it.
  EXPECT_EQ(messages.Texts()[1], "An unexpected error occurred.");
  // The application goes on: the object still handles ordinary events.
  QEvent ordinary(QEvent::None);
  EXPECT_NO_THROW(QCoreApplication::sendEvent(&target, &ordinary));
}

}  // namespace
}  // namespace kv
