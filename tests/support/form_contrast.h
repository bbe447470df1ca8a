#pragma once
// The check behind the style walks: does every list, table, tree, preview
// and text view of a form show its text readably on its background, in the
// display style in effect?
#include <QWidget>
#include <string>

namespace kv::test {

// One line per view and pair of colours whose contrast is below 4.5:1;
// empty when everything reads. The view's own colours (text on base, on the
// alternate rows and selected), the colours its items carry and, for text
// views, the colours of the document's text are all measured.
std::string TextThatIsHardToRead(QWidget* form);

}  // namespace kv::test
