/*
 * Builds the rich text in two passes over the runs. The first gathers every face and colour,
 * because both tables must stand in the header before the text; the second writes the text and
 * refers to the tables by index. Style codes are written only where a run differs from the one
 * before, across paragraph ends too.
 */
#include "reports/rtf_writer.h"

#include <algorithm>
#include <cstdio>

namespace kv {
namespace {

// Appends a missing value and returns its place; in the second pass every value is already there,
// so the tables written in the header stay complete.
template <typename T>
int IndexOf(std::vector<T>& table, const T& value) {
  auto it = std::find(table.begin(), table.end(), value);
  if (it != table.end()) return static_cast<int>(it - table.begin());
  table.push_back(value);
  return static_cast<int>(table.size()) - 1;
}

void AppendEscaped(std::string& out, const std::string& text) {
  char hex[8];
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '\\' || c == '{' || c == '}') {
      out.push_back('\\');
      out.push_back(ch);
    } else if (c == '\t') {
      out += "\\tab ";
    } else if (c < 0x20 || c >= 0x80) {
      std::snprintf(hex, sizeof hex, "\\'%02x", c);
      out += hex;
    } else {
      out.push_back(ch);
    }
  }
}

}  // namespace

std::string PreviewToRtf(const std::vector<TPreviewParagraph>& paragraphs) {
  std::vector<std::string> faces{"Courier New"};
  std::vector<int> colors{0};
  for (const TPreviewParagraph& p : paragraphs)
    for (const TPreviewRun& r : p.Runs) {
      IndexOf(faces, r.Style.Face);
      IndexOf(colors, r.Style.Color & 0xFFFFFF);
    }

  std::string out = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl";
  for (std::size_t i = 0; i < faces.size(); ++i) {
    out += "{\\f" + std::to_string(i) + "\\fmodern\\fprq1\\fcharset0 ";
    AppendEscaped(out, faces[i]);
    out += ";}";
  }
  out += "}\r\n{\\colortbl ;";
  for (const int c : colors)  // 0x00BBGGRR
    out += "\\red" + std::to_string(c & 0xFF) + "\\green" + std::to_string((c >> 8) & 0xFF) + "\\blue" +
           std::to_string((c >> 16) & 0xFF) + ";";
  out += "}\r\n\\viewkind4\\uc1\\pard\\f0\\fs20\\cf1 ";

  // Its default values must agree with the header's \f0 and \cf1, since the first run is compared
  // with them.
  TPreviewStyle current;
  for (const TPreviewParagraph& p : paragraphs) {
    for (const TPreviewRun& r : p.Runs) {
      const TPreviewStyle& s = r.Style;
      std::string change;
      if (s.Face != current.Face) change += "\\f" + std::to_string(IndexOf(faces, s.Face));
      // Index 0 of the colour table is the empty automatic entry, hence the + 1: black, first in
      // colors, is \cf1.
      if ((s.Color & 0xFFFFFF) != (current.Color & 0xFFFFFF))
        change += "\\cf" + std::to_string(IndexOf(colors, s.Color & 0xFFFFFF) + 1);
      if (s.Underline != current.Underline) change += s.Underline ? "\\ul" : "\\ulnone";
      if (s.Italic != current.Italic) change += s.Italic ? "\\i" : "\\i0";
      if (s.Strikeout != current.Strikeout) change += s.Strikeout ? "\\strike" : "\\strike0";
      // The space ends the last control word; without it \f1 before the text "25" would read as
      // \f125.
      if (!change.empty()) out += change + " ";
      current = s;
      AppendEscaped(out, r.Text);
    }
    out += "\\par\r\n";
  }
  out += "}\r\n";
  return out;
}

}  // namespace kv
