/*
 * Scans the HTML with one regular expression and keeps each quoted src where it first appears, so
 * a.png, b.png, a.png gives a.png, b.png.
 */
#include "setup/user_guide_pictures.h"

#include <algorithm>
#include <regex>

namespace kv {

std::vector<std::string> UserGuidePictureNames(const std::string& guideHtml) {
  static const std::regex image(R"re(<img\b[^>]*?\bsrc="([^"]+)")re", std::regex::icase);
  std::vector<std::string> names;
  for (std::sregex_iterator m(guideHtml.begin(), guideHtml.end(), image), end; m != end; ++m) {
    const std::string name = (*m)[1].str();
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
  }
  return names;
}

}  // namespace kv
