/*
 * Pins an action or a widget to the disabled state for good: a dynamic property records the mark,
 * and a watcher attached with it undoes each later enabling.
 */
#include "main/command_availability.h"

#include <QAction>
#include <QEvent>
#include <QObject>
#include <QVariant>
#include <QWidget>

namespace kv {
namespace {

constexpr const char* kNotYetAvailableProperty = "kvCommandNotYetAvailable";

// Puts a control that something enabled straight back.
class KeepDisabled final : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override {
    // The event comes after the change, so isEnabled() already tells the new state. Disabling here
    // raises a second event, which finds the control disabled and ends the exchange.
    if (event->type() == QEvent::EnabledChange) {
      auto* control = qobject_cast<QWidget*>(watched);
      if (control && control->isEnabled()) control->setEnabled(false);
    }
    return false;
  }
};

}  // namespace

void MarkCommandNotYetAvailable(QAction* action) {
  // The property test keeps a second call from attaching a second watcher.
  if (!action || action->property(kNotYetAvailableProperty).toBool()) return;
  action->setProperty(kNotYetAvailableProperty, true);
  action->setEnabled(false);
  QObject::connect(action, &QAction::enabledChanged, action, [action](bool enabled) {
    if (enabled) action->setEnabled(false);
  });
}

void MarkCommandNotYetAvailable(QWidget* control) {
  if (!control || control->property(kNotYetAvailableProperty).toBool()) return;
  control->setProperty(kNotYetAvailableProperty, true);
  control->setEnabled(false);
  control->installEventFilter(new KeepDisabled(control));
}

bool CommandIsAvailable(const QObject* command) {
  return command && !command->property(kNotYetAvailableProperty).toBool();
}

}  // namespace kv
