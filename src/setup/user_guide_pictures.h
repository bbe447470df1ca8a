#pragma once
// The pictures of the user's guide: the files its HTML shows with <img
// src="...">, which lie beside the guide, in the Document archive of the
// media as beside the source in docs/. A picture names a file of that one
// folder; a src with a folder or a scheme in it is no picture the media
// carry.
#include <string>
#include <vector>

namespace kv {

// The src of every <img> of the guide, in order, each once.
std::vector<std::string> UserGuidePictureNames(const std::string& guideHtml);

}  // namespace kv
