// The print file without printer: the text-file destination (write and
// append), the preview's styled text, and its plain-text and RTF saves.
#include <gtest/gtest.h>

#include <map>

#include "reports/preview_document.h"
#include "reports/print_codes.h"
#include "reports/rtf_writer.h"
#include "reports/text_file_renderer.h"
#include "support/fake_sleeper.h"
#include "support/temp_folder.h"

namespace kv {
namespace {

std::string Code(std::string_view keyword) { return PseudoCode(keyword); }
std::string Number(std::string_view keyword, int n) { return PseudoCode(keyword) + CodeNumberField(n); }
// Writes the text's length ahead of it, so a reader knows how many characters belong to the code:
// the five blanks after IGNRIFPRINT go in with the count 5.
std::string Text(std::string_view keyword, std::string_view text) {
  return PseudoCode(keyword) + CodeNumberField(static_cast<std::int64_t>(text.size())) + std::string(text);
}

// A small report: opening codes, a title with filler the printer skips, an
// underlined and a coloured run, a page break at the start of a line.
std::string SampleReport() {
  return Text("FACE", "Courier New") + Number("WEIGHT", 650) + Number("LPI", 5) + Number("CPL", 40) +
         "ACME STEEL" + Text("IGNRIFPRINT", "     ") + "Page 1\r\n" + "\r\n" + Code("UNDON") + "MARK" +
         Code("UNDOFF") + "  QTY  " + Number("COLOR", 0x0000FF) + "W8x31" + Number("COLOR", 0) + "\r\n" +
         Code("NEWPAGE") + "Caf\xE9 {1}\\\r\n";
}

class TextFileRendererTest : public ::testing::Test {
 protected:
  TextFileRendererTest() { test::WriteFileBytes(input, SampleReport()); }
  // Declared before input and output because their paths are built from it; members initialise in
  // this order, and all are ready when the constructor body writes the sample.
  test::TempFolder folder;
  test::FakeSleeper sleeper;
  std::string input = folder / "print.prn";
  std::string output = folder / "Printout.Txt";
  // The filler's five blanks stay, while NEWPAGE leaves no trace: the text file gets no extra line
  // where the preview gets one.
  const std::string stripped = "ACME STEEL     Page 1\r\n\r\nMARK  QTY  W8x31\r\nCaf\xE9 {1}\\\r\n";
};

TEST_F(TextFileRendererTest, WritesTheReportWithoutCodesAndReplacesAnOldFile) {
  // The old file has 61 bytes and the report 54, so a file overwritten but not cut short would
  // show a leftover tail.
  test::WriteFileBytes(output, "old content that is much longer than the report itself.....\r\n");
  EXPECT_EQ(WriteTextFile(input, output, false), "The printout data has been written to " + output + ".");
  EXPECT_EQ(test::ReadFileBytes(output), stripped);
  // Append asked but no file yet: written, and said so.
  const std::string fresh = folder / "new.txt";
  EXPECT_EQ(WriteTextFile(input, fresh, true), "The printout data has been written to " + fresh + ".");
  EXPECT_EQ(test::ReadFileBytes(fresh), stripped);
}

TEST_F(TextFileRendererTest, AppendsAfterTheOldContent) {
  test::WriteFileBytes(output, "earlier report\r\n");
  EXPECT_EQ(WriteTextFile(input, output, true),
            "The printout data has been appended to the existing " + output + " file.");
  EXPECT_EQ(test::ReadFileBytes(output), "earlier report\r\n" + stripped);
}

TEST_F(TextFileRendererTest, AnEmptyPrintFileGivesAnEmptyFile) {
  test::WriteFileBytes(input, "");
  WriteTextFile(input, output, false);
  EXPECT_EQ(test::ReadFileBytes(output), "");
}

// Text after the last line end is not returned, so samples must close with one; a blank line comes
// back as an empty string.
std::vector<std::string> Lines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(bytes.substr(start, end - start));
  return lines;
}

TEST(PreviewDocument, ShowsFillerTextStylesAndAPageBreakAsALineBreak) {
  const auto paragraphs = BuildPreviewDocument(Lines(SampleReport()), false);
  // Four report lines give five paragraphs, since NEWPAGE before the last one adds an empty
  // paragraph.
  ASSERT_EQ(paragraphs.size(), 5u);
  EXPECT_EQ(PreviewToPlainText(paragraphs),
            "ACME STEEL     Page 1\r\n\r\nMARK  QTY  W8x31\r\n\r\nCaf\xE9 {1}\\\r\n");
  const auto& runs = paragraphs[2].Runs;
  // The MARK line splits where the style changes: underlined, plain, coloured. Resetting the
  // colour at the line's end adds no empty fourth run.
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0].Text, "MARK");
  EXPECT_TRUE(runs[0].Style.Underline);
  EXPECT_FALSE(runs[1].Style.Underline);
  EXPECT_EQ(runs[2].Text, "W8x31");
  EXPECT_EQ(runs[2].Style.Color, 0x0000FF);
}

TEST(PreviewDocument, LabelFilesLoseTheirCodes) {
  const std::string line =
      Text("IGNRIFPRINT", "xx") + PseudoCode("DOUBLEON") + "M12" + PseudoCode("UNDON") + "A";
  // With the second argument true the codes set no style, so xx, M12 and A merge into one run.
  const auto paragraphs = BuildPreviewDocument({line}, true);
  ASSERT_EQ(paragraphs.size(), 1u);
  ASSERT_EQ(paragraphs[0].Runs.size(), 1u);
  EXPECT_EQ(paragraphs[0].Runs[0].Text, "xxM12A");
  EXPECT_FALSE(paragraphs[0].Runs[0].Style.Underline);
}

// Reads RTF back as (text, style) runs: the control words the preview's
// writer uses, groups of the header skipped, \'hh escapes decoded.
struct ParsedRun {
  std::string text;
  std::string face;
  int color = 0;  // colour table entry
  bool underline = false, italic = false, strike = false;
};

// Fills the font and colour tables from the header first, then walks the body from \viewkind4 with
// the current style kept in state. Control words it does not know are skipped without changing
// that style.
std::vector<ParsedRun> ParseRtf(const std::string& rtf, std::map<int, std::string>& fonts,
                                std::vector<std::string>& colors) {
  std::vector<ParsedRun> runs;
  ParsedRun state;
  std::size_t i = rtf.find("\\viewkind4");
  // Header tables.
  for (std::size_t p = rtf.find("{\\f", rtf.find("\\fonttbl")); p < i; p = rtf.find("{\\f", p + 1)) {
    const std::size_t blank = rtf.find(' ', p), semi = rtf.find(';', p);
    fonts[std::stoi(rtf.substr(p + 3))] = rtf.substr(blank + 1, semi - blank - 1);
  }
  const std::size_t ct = rtf.find("{\\colortbl ;");
  // The 12 skips the table's opening together with its empty entry 0, so colors[0] holds entry 1.
  for (std::size_t p = ct + 12, e; (e = rtf.find(';', p)) < rtf.find('}', ct); p = e + 1)
    colors.push_back(rtf.substr(p, e - p));
  auto emit = [&](char c) {
    // A run opens only when a character arrives in a different style, so codes with no text
    // between them leave no empty runs.
    if (runs.empty() || runs.back().face != state.face || runs.back().color != state.color ||
        runs.back().underline != state.underline || runs.back().italic != state.italic ||
        runs.back().strike != state.strike) {
      runs.push_back(state);
      runs.back().text.clear();
    }
    runs.back().text.push_back(c);
  };
  while (i < rtf.size()) {
    const char c = rtf[i];
    if (c == '\\') {
      const char n = rtf[i + 1];
      if (n == '\\' || n == '{' || n == '}') {
        emit(n);
        i += 2;
        continue;
      }
      if (n == '\'') {
        // Two hex digits after the quote make one byte: \'bd becomes 0xBD, and four characters are
        // consumed.
        emit(static_cast<char>(std::stoi(rtf.substr(i + 2, 2), nullptr, 16)));
        i += 4;
        continue;
      }
      std::size_t j = i + 1;
      while (j < rtf.size() && std::isalpha(static_cast<unsigned char>(rtf[j]))) ++j;
      const std::string word = rtf.substr(i + 1, j - i - 1);
      std::size_t k = j;
      while (k < rtf.size() && (std::isdigit(static_cast<unsigned char>(rtf[k])) || rtf[k] == '-')) ++k;
      // A word without a number gets -1, so a bare \i or \strike switches on, while \i0 switches
      // off.
      const int arg = k > j ? std::stoi(rtf.substr(j, k - j)) : -1;
      // One blank ends a control word and is not text: "\cf2 green" gives cf, 2 and then green. A
      // second blank would count as text.
      if (k < rtf.size() && rtf[k] == ' ') ++k;
      if (word == "f") state.face = fonts[arg];
      if (word == "cf") state.color = arg;
      if (word == "ul") state.underline = true;
      if (word == "ulnone") state.underline = false;
      if (word == "i") state.italic = arg != 0;
      if (word == "strike") state.strike = arg != 0;
      if (word == "par") emit('\n');
      i = k;
      continue;
    }
    // Raw line ends in RTF carry no text, and an unescaped closing brace only ends a group.
    if (c != '\r' && c != '\n' && c != '}') emit(c);
    ++i;
  }
  return runs;
}

TEST(PreviewRtf, ReadsBackWithItsFacesColoursAndStyles) {
  const std::string lines = Text("FACE", "DejaVu Sans Mono") + "plain " + Code("ITALICSON") + "slanted" +
                            Code("ITALICSOFF") + Code("STRKOUTON") + "gone" + Code("STRKOUTOFF") + "\r\n" +
                            Number("COLOR", 0x00FF00) + Code("UNDON") + "green\xBD" + "\r\n";
  const std::string rtf = PreviewToRtf(BuildPreviewDocument(Lines(lines), false));
  EXPECT_EQ(rtf.rfind("{\\rtf1\\ansi\\ansicpg1252", 0), 0u);
  for (const char ch : rtf) EXPECT_LT(static_cast<unsigned char>(ch), 0x80);

  std::map<int, std::string> fonts;
  std::vector<std::string> colors;
  const std::vector<ParsedRun> runs = ParseRtf(rtf, fonts, colors);
  ASSERT_EQ(runs.size(), 4u);
  EXPECT_EQ(runs[0].text, "plain ");
  EXPECT_EQ(runs[0].face, "DejaVu Sans Mono");
  EXPECT_EQ(runs[1].text, "slanted");
  EXPECT_TRUE(runs[1].italic);
  // The break belongs to the struck run although STRKOUTOFF comes before it: no text follows on
  // that line to open another run.
  EXPECT_EQ(runs[2].text, "gone\n");
  EXPECT_TRUE(runs[2].strike);
  EXPECT_EQ(runs[3].text, "green\xBD\n");
  EXPECT_TRUE(runs[3].underline);
  // Table entries count from 1, hence the minus 1; entry 0 would turn into a huge index and make
  // at() throw.
  EXPECT_EQ(colors.at(runs[3].color - 1), "\\red0\\green255\\blue0");
  EXPECT_EQ(colors.at(runs[0].color - 1), "\\red0\\green0\\blue0");
}

}  // namespace
}  // namespace kv
