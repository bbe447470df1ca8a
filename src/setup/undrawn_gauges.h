#pragma once
// The gauges of an installation that runs without a window: nothing is
// drawn, only the overall percentage is kept, as the installation reads it
// back.
#include <string>

#include "setup/system_files_installation.h"

namespace kv {

class UndrawnGauges : public TInstallationGauges {
 public:
  void Status(const std::string&) override {}
  void ActivateTaskGauge(const std::string&) override {}
  void ActivateOverallGauge(const std::string&) override { overall_ = 0; }
  void UpdateTaskGauge(int) override {}
  void UpdateOverallGauge(int percent) override { overall_ = percent; }
  int OverallGauge() const override { return overall_; }
  void DeactivateTaskGauge() override {}
  void DeactivateOverallGauge() override {}

 private:
  int overall_ = 0;
};

}  // namespace kv
