// Reading and cleaning an import file and finding its format from a line.
#include "exchange/import_format_detection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exchange/fixed_column_format.h"
#include "exchange/import_file_reading.h"

namespace kv {
namespace {

// A fixed-column line: mark, quantity and type code in their columns.
std::string FixedLine(const std::string& quantity, const std::string& code) {
  std::string line(40, ' ');
  line.replace(0, 3, "B12");
  line.replace(9, quantity.size(), quantity);
  line.replace(14, code.size(), code);
  line.replace(17, 2, "14");
  return line;
}

TEST(ImportFormatDetection, TableOfSampleLines) {
  struct Case {
    std::string line;
    int format;
    char delimiter;
    char qualifier;
  };
  const Case cases[] = {
      {"KISS,1.0,Tekla", kImportFormatKISS, ',', '\0'},
      {"kiss,1,x", kImportFormatKISS, ',', '\0'},
      // The comma must be the 5th character and "1." or "1," the 6th.
      {"KISS ,1.0,x", kImportFormatDelimited, ',', '\0'},
      {"KISS,2.0,x", kImportFormatDelimited, ',', '\0'},
      {"1A,2,W,14X22,20'-0", kImportFormatDelimited, ',', '\0'},
      {"1A;2;W;14X22", kImportFormatDelimited, ';', '\0'},
      {"1A~2~W~14X22", kImportFormatDelimited, '~', '\0'},
      {"1A\t2\tW\t14X22", kImportFormatDelimited, '\t', '\0'},
      // TAB is tried before the comma, whatever the line holds more of.
      {"1A,2,W,14X22\tx\ty", kImportFormatDelimited, '\t', '\0'},
      {"\"1A\",2,\"W\",\"14X22\"", kImportFormatDelimited, ',', '"'},
      {"\"1A\"\t2\t\"W\"", kImportFormatDelimited, '\t', '"'},
      // The first quote-TAB pair has no quote before it: the quote+TAB
      // candidate fails and the plain TAB wins.
      {"1A\"\t2\tW", kImportFormatDelimited, '\t', '\0'},
      // A single delimiter is not enough.
      {"1A,2", kImportFormatUnknown, '\0', '\0'},
      {"just some text", kImportFormatUnknown, '\0', '\0'},
      {FixedLine("2", "W"), kImportFormatFixedColumns, '\0', '\0'},
      // A comma line whose columns also read as fixed-column is fixed-column.
      {FixedLine("2", "PL") + ",a,b", kImportFormatFixedColumns, '\0', '\0'},
      // A TAB line never is.
      {FixedLine("2", "PL") + "\ta\tb", kImportFormatDelimited, '\t', '\0'},
  };
  for (const Case& c : cases) {
    TImportFileFormat format;
    DetectImportFileFormat(c.line, format);
    EXPECT_EQ(format.Format, c.format) << c.line;
    EXPECT_EQ(format.Delimiter, c.delimiter) << c.line;
    EXPECT_EQ(format.Qualifier, c.qualifier) << c.line;
  }
}

TEST(ImportFormatDetection, HeaderLines) {
  struct Case {
    std::string line;
    bool header;
    int format;
  };
  const Case cases[] = {
      {"KISS,1.0", true, kImportFormatKISS},
      {"Piece Mark,Quantity,Material Type,Description", true, kImportFormatDelimited},
      {"A1,2.5x,W,14X22", true, kImportFormatDelimited},
      {"A1,,W,14X22", true, kImportFormatDelimited},
      {"A1,2,XYZ,14X22", true, kImportFormatDelimited},
      {"A1,2,W,14X22", false, kImportFormatDelimited},
      {"A1,2,W14X22,20'-0", false, kImportFormatDelimited},
      {"Material list for job 12", true, kImportFormatUnknown},
      {FixedLine("2", "W"), false, kImportFormatFixedColumns},
  };
  for (const Case& c : cases) {
    TImportFileFormat format;
    EXPECT_EQ(IsImportHeaderLine(c.line, format), c.header) << c.line;
    EXPECT_EQ(format.Format, c.format) << c.line;
  }
}

TEST(ImportFileReading, LineEndsAndByteOrderMarks) {
  EXPECT_EQ(SplitImportFileText("a\r\nb\nc\rd"), (std::vector<std::string>{"a", "b", "c", "d"}));
  EXPECT_EQ(SplitImportFileText("a\r\n\r\nb\r\n"), (std::vector<std::string>{"a", "", "b"}));
  EXPECT_TRUE(SplitImportFileText("").empty());
  EXPECT_EQ(SplitImportFileText("\xEF\xBB\xBF"
                                "A1,2"),
            (std::vector<std::string>{"A1,2"}));
  // UTF-16 little-endian with an "e acute" the import cannot keep.
  const std::string utf16le(
      "\xFF\xFE"
      "A\0"
      "\xE9\0"
      "\r\0"
      "\n\0"
      "B\0",
      12);
  const std::vector<std::string> lines = SplitImportFileText(utf16le);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(CleanImportLine(lines[0], false), "A");
  EXPECT_EQ(lines[1], "B");
  const std::string utf16be(
      "\xFE\xFF"
      "\0A"
      "\0B",
      6);
  EXPECT_EQ(SplitImportFileText(utf16be), (std::vector<std::string>{"AB"}));
}

TEST(ImportFileReading, CleaningKeepsFixedColumnsInPlace) {
  EXPECT_EQ(CleanImportLine("A1,\xB0"
                            "2\t,x   ",
                            false),
            "A1,2\t,x");
  // In a fixed-column line the dropped byte becomes a blank, so the
  // quantity stays in columns 10-14.
  const std::string fixed = std::string("B\xE9") + "1      " + "2    W";
  const std::string clean = CleanImportLine(fixed, true);
  EXPECT_EQ(clean.size(), fixed.size());
  EXPECT_EQ(clean.substr(9, 1), "2");
  EXPECT_TRUE(IsFixedColumnImportLine(clean + " "));
}

}  // namespace
}  // namespace kv
