#pragma once
// Answers modal dialogs in order, as a user would: each step names the
// dialog it expects (by object name) and acts on it once it is up. Every
// action runs outside the poll, so an action that opens another modal
// dialog is answered by the next step. A dialog that never comes fails the
// test and the open one is closed, so no test hangs in an event loop.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace kv::test {

class ModalSteps {
 public:
  ModalSteps() {
    waiting_.start();
    timer_.setInterval(2);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
    timer_.start();
  }
  ~ModalSteps() {
    timer_.stop();
    EXPECT_TRUE(steps_.empty()) << steps_.size() << " dialog step(s) never ran; next: "
                                << (steps_.empty() ? std::string() : steps_.front().dialogName.toStdString());
  }
  ModalSteps(const ModalSteps&) = delete;
  ModalSteps& operator=(const ModalSteps&) = delete;

  ModalSteps& Then(const char* dialogName, std::function<void(QWidget*)> act) {
    steps_.push_back({QString::fromLatin1(dialogName), std::move(act)});
    return *this;
  }
  bool Done() const { return steps_.empty() && !acting_; }
  const std::vector<QString>& Seen() const { return seen_; }

 private:
  struct Step {
    QString dialogName;
    std::function<void(QWidget*)> act;
  };

  void Poll() {
    if (acting_ || steps_.empty()) {
      waiting_.restart();
      return;
    }
    QWidget* modal = QApplication::activeModalWidget();
    if (waiting_.elapsed() > kStepTimeoutMs) {
      ADD_FAILURE() << "no " << steps_.front().dialogName.toStdString() << " appeared; "
                    << (modal ? modal->objectName().toStdString() : std::string("no dialog")) << " is up";
      steps_.clear();
      if (modal) QTimer::singleShot(0, modal, [modal] { modal->close(); });
      return;
    }
    if (!modal || modal->objectName() != steps_.front().dialogName || !modal->isVisible()) return;
    Step step = std::move(steps_.front());
    steps_.pop_front();
    waiting_.restart();
    seen_.push_back(modal->objectName());
    acting_ = true;
    QPointer<QWidget> target(modal);
    QTimer::singleShot(0, [this, step, target] {
      acting_ = false;
      if (target) step.act(target);
    });
  }

  static constexpr int kStepTimeoutMs = 20000;
  QTimer timer_;
  QElapsedTimer waiting_;
  std::deque<Step> steps_;
  std::vector<QString> seen_;
  bool acting_ = false;
};

}  // namespace kv::test
