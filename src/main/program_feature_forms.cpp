#include "main/program_feature_forms.h"

#include "nesting/forms/nest_material_form.h"

namespace kv {

void AddProgramFeatureForms(TfrmMain::Environment& environment) {
  environment.nestMaterialForm = [](OpenJob& openJob, TTypesToNest typesToNest, QWidget* parent) {
    ShowNestMaterialForm(openJob, typesToNest, parent, TNestMaterialServices{});
  };
}

}  // namespace kv
