#pragma once
// Answers the modal dialogs of a scripted session in order, as a user
// would: each step knows its dialog (by object name or by a test of the
// widget) and acts on it once it is up. An action runs outside the poll, so
// an action that opens another modal dialog is answered by the next step.
// A dialog that does not come within the time-out ends the session: the
// open dialog is closed and Failed() tells the caller.
#include <QElapsedTimer>
#include <QString>
#include <QTimer>
#include <deque>
#include <functional>

class QWidget;

namespace kv::guide {

class DialogSteps {
 public:
  using Match = std::function<bool(QWidget*)>;
  using Act = std::function<void(QWidget*)>;

  DialogSteps();
  DialogSteps(const DialogSteps&) = delete;
  DialogSteps& operator=(const DialogSteps&) = delete;

  // The dialog of that object name, once ready (when given) holds.
  DialogSteps& Then(const char* objectName, Act act, Match ready = {});
  // The dialog that match accepts.
  DialogSteps& ThenDialog(Match match, Act act);

  // Runs the event loop until every step has run; false on a time-out.
  bool Finish();
  bool Failed() const { return failed_; }

 private:
  struct Step {
    QString name;
    Match match;
    Act act;
  };
  void Poll();

  static constexpr int kStepTimeoutMs = 120000;
  QTimer timer_;
  QElapsedTimer waiting_;
  std::deque<Step> steps_;
  bool acting_ = false;
  bool failed_ = false;
};

// Runs the event loop until done holds; false after timeoutMs.
bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 120000);

}  // namespace kv::guide
