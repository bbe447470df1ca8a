/*
 * Composes and shows a three-paragraph notice that list colors can't be chosen while a display
 * style other than "Windows" is in effect, naming the current style.
 */
#include "store/forms/list_colors_message.h"

#include "shared/user_messages.h"

namespace kv {

void ShowListColorsNeedWindowsStyleMessage(const std::string& styleName) {
  // The first line break ends the paragraph and the second leaves the empty line.
  const std::string blankLine = "\r\n\r\n";
  ShowInformationMessage(
      "The foregound and background colors of the list can take on user-selected values only under "
      "the default display style of \"Windows.\"  If any other style is in effect, the colors "
      "implemented by the style itself will override any user-selected values." +
      blankLine + "Since you currently have the display style set to \"" + styleName +
      ",\" this color-changing function is not available." + blankLine +
      "Most users prefer selecting a display style (as you have done) over specifying "
      "the list's colors.  If, however, you do want to choose specific foreground and "
      "background colors, simply switch the display style to \"Windows,\" and try again.");
}

}  // namespace kv
