#pragma once
// Rich text (RTF 1.x) of the preview, for its Save As Rich Text: one
// paragraph per report line, the runs' faces in a font table, their colours
// in a colour table, underline, italics and strike-out as RTF's own styles,
// at 10 points. Text is Windows-1252 (\ansicpg1252); bytes above 127 are
// written as \'hh escapes, so the file is plain ASCII.
#include <string>
#include <vector>

#include "reports/preview_document.h"

namespace kv {

std::string PreviewToRtf(const std::vector<TPreviewParagraph>& paragraphs);

}  // namespace kv
