/*
 * Carries one import line through the entry form in a round trip. The form's texts are collected,
 * the parser rewrites them in place using a few settings of the open job, and the boxes and lists
 * that now differ are set from the result. ImportLinePopulation wraps that trip into a hook that
 * holds the job and the import state by reference, so successive lines work on the same state.
 */
#include "main/import_line_population.h"

#include <QComboBox>
#include <QLineEdit>

#include "exchange/forms/sds2_import_options_form.h"
#include "main/material_entry_layouts.h"
#include "processing/material_entry_boxes.h"
#include "shared/forms/qt_text.h"

namespace kv {
namespace {

// Each field is shown as a text or as a list choice; a field for which the form returns no control
// is passed over.
void ShowTexts(TfrmEnterEditMaterialItem& form, TMaterialEntryTexts& texts) {
  for (const TEntryField field : AllEntryFields()) {
    if (const std::string* text = EntryBoxText(texts, field)) {
      QLineEdit* edit = form.Edit(field);
      // Setting a box clears its selection and undo history and moves its cursor, so a box that
      // already holds the text is left alone.
      if (edit && QStringToAnsi(edit->text()) != *text) edit->setText(AnsiToQString(*text));
    } else if (const TEntryChoice* choice = EntryListChoice(texts, field)) {
      QComboBox* list = form.List(field);
      if (!list ||
          (list->currentIndex() == choice->Index && QStringToAnsi(list->currentText()) == choice->Text))
        continue;
      // The placeholder is not yet an item of the list, so it is appended and selected by its new
      // position: in a list of 5 items it becomes index 5.
      if (choice->HasSelection() && choice->IsPlaceholder()) {
        list->addItem(AnsiToQString(choice->Text));
        list->setCurrentIndex(list->count() - 1);
      } else {
        list->setCurrentIndex(choice->Index);
      }
    }
  }
}

}  // namespace

void PopulateEntryFormFromImportLine(TfrmEnterEditMaterialItem& form, const OpenJob& openJob,
                                     TImportLineState& state) {
  TEntryField unstorable = TEntryField::None;
  TMaterialEntryTexts texts = form.CollectTexts(unstorable);
  TImportLineJob job;
  job.InchesJob = openJob.Settings.inchesOnly;
  job.MetricJob = openJob.Settings.metric;
  job.NormalPieceMarkScheme = openJob.Shipping.JobUsesNormalPieceMarkScheme;
  job.RedundantMajorPieceMarkToWatchFor = form.RedundantMajorPieceMarkToWatchFor;
  // The mode is read from the dialog after exec returns, however the user closed it.
  job.ChooseRepeatedMainMemberMarkMode = [&form] {
    TfrmSDS2ImportOptions options(&form);
    options.exec();
    return options.SDS2MajorMarkCorrectionMode;
  };
  PopulateEntryTextsFromImportLine(form.MaterialItem.MaterialType, state, job, texts);
  ShowTexts(form, texts);
  // Copied after the parser has run, so a mode set while this line was parsed reaches the form as
  // well.
  form.SDS2CorrectionMode = state.SDS2CorrectionMode;
}

std::function<void(TfrmEnterEditMaterialItem&)> ImportLinePopulation(const OpenJob& openJob,
                                                                     TImportLineState& state) {
  return [&openJob, &state](TfrmEnterEditMaterialItem& form) {
    PopulateEntryFormFromImportLine(form, openJob, state);
  };
}

}  // namespace kv
