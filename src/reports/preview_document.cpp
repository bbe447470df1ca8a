/*
 * Turns print file lines into paragraphs of styled runs. AddLine opens a paragraph, splits the
 * line into text and codes, lets style codes change the current style and passes text to AddText,
 * which stores it under that style. The style belongs to the builder and carries over from line to
 * line, so lines must be added in order to one builder.
 */
#include "reports/preview_document.h"

#include "reports/print_code_parser.h"

namespace kv {

void TPreviewBuilder::AddText(std::string_view text, std::vector<TPreviewParagraph>& paragraphs) {
  if (text.empty()) return;
  // Needs at least one paragraph in the vector; AddLine adds one before any text.
  std::vector<TPreviewRun>& runs = paragraphs.back().Runs;
  // Text in an unchanged style extends the last run, so a code without effect here does not split
  // it.
  if (!runs.empty() && runs.back().Style == style_)
    runs.back().Text.append(text);
  else
    runs.push_back({style_, std::string(text)});
}

void TPreviewBuilder::AddLine(std::string_view line, std::vector<TPreviewParagraph>& paragraphs) {
  // Every line is a paragraph of its own (the first one too: the view starts
  // empty).
  paragraphs.emplace_back();
  // Declared outside the block because line, and the parser's tokens, go on viewing its characters
  // until the loop ends.
  std::string stripped;
  if (printingLabels_) {
    stripped.assign(line);
    StripPrinterCodes(stripped);
    line = stripped;
  }
  TPrintLineParser parser(line);
  TPrintToken token;
  while (parser.Next(token)) {
    if (token.kind == TPrintToken::Kind::Text) {
      AddText(token.text, paragraphs);
      continue;
    }
    switch (token.code) {
      case TPrintCode::StartNewPage:
        // Text after the code goes to the new paragraph, so one print line can give several.
        paragraphs.emplace_back();
        break;
      case TPrintCode::IgnoreIfRenderingToPrinter:
        AddText(token.text, paragraphs);
        break;
      case TPrintCode::SetFontFace:
        style_.Face = std::string(token.text);
        break;
      case TPrintCode::SetColor:
        style_.Color = static_cast<int>(token.number);
        break;
      case TPrintCode::StartUnderline:
        // Stays set past the end of the line until the stop code, which may come on a later line.
        style_.Underline = true;
        break;
      case TPrintCode::StopUnderline:
        style_.Underline = false;
        break;
      case TPrintCode::StartItalics:
        style_.Italic = true;
        break;
      case TPrintCode::StopItalics:
        style_.Italic = false;
        break;
      case TPrintCode::StartStrikeout:
        style_.Strikeout = true;
        break;
      case TPrintCode::StopStrikeout:
        style_.Strikeout = false;
        break;
      default:
        break;
    }
  }
}

std::vector<TPreviewParagraph> BuildPreviewDocument(const std::vector<std::string>& lines,
                                                    bool printingLabels) {
  std::vector<TPreviewParagraph> paragraphs;
  TPreviewBuilder builder(printingLabels);
  for (const std::string& line : lines) builder.AddLine(line, paragraphs);
  return paragraphs;
}

std::string PreviewToPlainText(const std::vector<TPreviewParagraph>& paragraphs) {
  std::string out;
  for (const TPreviewParagraph& p : paragraphs) {
    for (const TPreviewRun& r : p.Runs) out += r.Text;
    out += "\r\n";
  }
  return out;
}

}  // namespace kv
