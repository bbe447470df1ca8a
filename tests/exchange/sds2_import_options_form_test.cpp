// The detailing-list options form: its preselected mode and what each of
// its buttons chooses.
#include "exchange/forms/sds2_import_options_form.h"

#include <gtest/gtest.h>

#include <QRadioButton>

namespace kv {
namespace {

TEST(SDS2ImportOptions, EachButtonChoosesItsMode) {
  TfrmSDS2ImportOptions options;
  EXPECT_EQ(options.SDS2MajorMarkCorrectionMode,
            TSDS2MajorMarkCorrectionMode::DeleteMajorMarkIfQuantitiesMatch);
  for (auto mode : {TSDS2MajorMarkCorrectionMode::DoNothing,
                    TSDS2MajorMarkCorrectionMode::ConvertMarkOfActualMarkToLowerCase,
                    TSDS2MajorMarkCorrectionMode::DeleteMajorMarkIfQuantitiesMatch}) {
    options.Button(mode)->click();
    EXPECT_EQ(options.SDS2MajorMarkCorrectionMode, mode);
  }
  EXPECT_EQ(options.findChild<QRadioButton*>("rbDoNothing")->text(),
            QStringLiteral("Make no adjustments; import the material list as-is."));
}

}  // namespace
}  // namespace kv
