#pragma once
// Menu items and buttons of features that this build does not have yet stay
// visible and disabled: whatever the enabling rules or the busy state do,
// such a command is never enabled.
class QAction;
class QObject;
class QWidget;

namespace kv {

void MarkCommandNotYetAvailable(QAction* action);
void MarkCommandNotYetAvailable(QWidget* control);
bool CommandIsAvailable(const QObject* command);

}  // namespace kv
