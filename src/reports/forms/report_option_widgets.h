#pragma once
// The small pieces the report option dialogs are built from: named check
// boxes and buttons, the Select All / Deselect All / Ok / Cancel row of the
// dialogs that choose material types, and the types-and-rounding row of the
// reports that open them.
#include <QCheckBox>
#include <QPushButton>
#include <functional>

class QDialog;
class QVBoxLayout;

namespace kv {

class TReportDialog;

QCheckBox* OptionBox(QWidget* parent, const char* name, const char* text, bool checked);
QPushButton* OptionButton(QWidget* parent, const char* name, const char* text);

// Adds the row to layout: the two selection buttons call selectAll with true
// or false, Ok (the default button) calls ok, Cancel rejects the dialog.
void AddSelectAllOkCancelRow(QDialog* dialog, QVBoxLayout* layout, std::function<void(bool)> selectAll,
                             std::function<void()> ok);

// Adds the row of a report's own options: "Material Types To Print" calls
// chooseTypes, "Rounding Options" edits the dialog's rounding.
void AddTypesAndRoundingButtons(TReportDialog* dialog, QWidget* options, QVBoxLayout* layout,
                                std::function<void()> chooseTypes);

}  // namespace kv
