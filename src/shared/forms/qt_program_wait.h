#pragma once
// The Qt side of the program launcher: the form a launcher hides while the
// program runs, and the event pump that keeps the windows alive meanwhile.
#include <string>
#include <vector>

#include "shared/run_program.h"

class QWidget;

namespace kv {

// A launcher form that hides and shows this widget's window (nothing once
// the widget is gone).
RunProgramForm RunProgramFormFor(QWidget* form);

// RunProgram on behalf of a form.
int RunProgramForForm(const std::string& programFile, const std::vector<std::string>& parameters,
                      const std::string& workingFolder, bool elevate, bool waitForExit, QWidget* form,
                      bool hideForm);

// Makes waiting launchers process pending events every 50 ms and stop
// waiting when the application is closing down. KvApplication installs it.
void InstallQtProgramWaitPump();

}  // namespace kv
