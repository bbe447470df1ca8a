#pragma once
// The check behind the form walks: does every label's and button's text fit
// in its widget, as the form is laid out now?
#include <QWidget>
#include <set>
#include <string>

namespace kv::test {

// What does not fit, one line per widget; empty when everything fits.
std::string TextThatDoesNotFit(QWidget* form);

// The form classes declared in the headers below src/<area> for each of
// the areas named: every class that derives from QDialog, QMainWindow or
// QWidget. A walk compares its forms with these, so a new form cannot be
// left out.
std::set<std::string> FormClassesInAreas(const std::set<std::string>& areas);

}  // namespace kv::test
