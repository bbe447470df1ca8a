#pragma once
// Pieces the job-wide conversion and standardizing dialogs share: wrapped
// labels, the scope group, and the Enter key that moves on instead of
// pressing the default button.
#include <QString>

class QGroupBox;
class QLabel;
class QRadioButton;
class QWidget;

namespace kv {

QLabel* WrappedLabel(const char* name, const QString& text, QWidget* parent);

// "Conversion Scope" with its description label and the two radio buttons
// rbLimitScopeToJustSelectedItems and rbBroadenScopeToAllItems.
QGroupBox* ConversionScopeGroup(QWidget* parent, QLabel*& description, QRadioButton*& limitToSelection,
                                QRadioButton*& broadenToAll);

// Enter and Return in the control move the focus to the next control (the
// previous one with Shift), as Tab does.
void MakeEnterMoveFocus(QWidget* control);

}  // namespace kv
