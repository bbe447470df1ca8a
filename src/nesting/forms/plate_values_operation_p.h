#pragma once
// Private to the plate-nesting values editor: marks one command as
// running, so every other command is refused meanwhile.
#include "nesting/forms/plate_nesting_values_form.h"

namespace kv {

class PlateValuesOperation {
 public:
  explicit PlateValuesOperation(TfrmPlateNestingValues* form) : form_(form), was_(form->operationRunning_) {
    form_->operationRunning_ = true;
  }
  ~PlateValuesOperation() { form_->operationRunning_ = was_; }
  PlateValuesOperation(const PlateValuesOperation&) = delete;
  PlateValuesOperation& operator=(const PlateValuesOperation&) = delete;

 private:
  TfrmPlateNestingValues* form_;
  bool was_;
};

}  // namespace kv
