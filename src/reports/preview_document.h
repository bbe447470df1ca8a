#pragma once
// The screen preview of a print file as styled text: the report's lines with
// their font face, colour, underline, italics and strike-out, and nothing of
// its page geometry (the preview is a text view, not a page view). The Qt
// preview (forms/preview_form.h) shows it; Save As writes it as plain text
// or as RTF (rtf_writer.h).
//
// What the preview does with the codes: a new page shows as a line break;
// the text of ignore-if-printing codes is shown; the face, colour and the
// three styles act; sizes, pitches, escapement, weight and brush colour do
// not. Label files are shown without their codes.
#include <string>
#include <string_view>
#include <vector>

namespace kv {

struct TPreviewStyle {
  std::string Face = "Courier New";
  int Color = 0;  // 0x00BBGGRR, as the print file gives it
  bool Underline = false;
  bool Italic = false;
  bool Strikeout = false;
  bool operator==(const TPreviewStyle&) const = default;
};

struct TPreviewRun {
  TPreviewStyle Style;
  std::string Text;  // Windows-1252
};

struct TPreviewParagraph {
  std::vector<TPreviewRun> Runs;
};

// Builds the preview line by line, so that a view can show the first page
// before the last line is read.
class TPreviewBuilder {
 public:
  explicit TPreviewBuilder(bool printingLabels) : printingLabels_(printingLabels) {}
  // Adds one line of the print file (without its line end). Paragraphs
  // completed or started by it are appended to paragraphs.
  void AddLine(std::string_view line, std::vector<TPreviewParagraph>& paragraphs);

 private:
  void AddText(std::string_view text, std::vector<TPreviewParagraph>& paragraphs);
  bool printingLabels_;
  TPreviewStyle style_;
};

std::vector<TPreviewParagraph> BuildPreviewDocument(const std::vector<std::string>& lines,
                                                    bool printingLabels);

// The text of the paragraphs, each ended by CR LF.
std::string PreviewToPlainText(const std::vector<TPreviewParagraph>& paragraphs);

}  // namespace kv
