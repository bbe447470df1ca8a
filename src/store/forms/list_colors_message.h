#pragma once
// The notice of the list-colour commands, shown by the forms that offer them.
#include <string>

namespace kv {

// Tells the user that list colours can be chosen only under the display
// style named "Windows"; styleName is the style in effect.
void ShowListColorsNeedWindowsStyleMessage(const std::string& styleName);

}  // namespace kv
