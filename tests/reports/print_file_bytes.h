#pragma once
// Print-file bytes in tests: writing through a real print file in a fresh
// folder, reading golden files, and showing codes readably when two print
// files differ ("<WEIGHT 650>", "<FACE 'Courier New'>", line ends as "|").
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "reports/print_code_parser.h"
#include "reports/print_file.h"
#include "support/temp_folder.h"

namespace kv::test {

// The bytes a run of writers leaves in a new print file.
inline std::string PrintFileBytes(const std::function<void(TPrintFile&)>& write) {
  TempFolder folder;
  TPrintFile f;
  f.Create(folder / "print.prn");
  write(f);
  f.Close();
  return ReadFileBytes(folder / "print.prn");
}

inline std::string GoldenPrintFile(const std::string& name) {
  return ReadFileBytes(std::string(KV_TEST_SOURCE_DIR) + "/reports/golden/" + name);
}

// One line per line of the file; codes in angle brackets, other control
// characters as <0xNN>, each line end as "|".
inline std::string ShowPrintCodes(const std::string& bytes) {
  std::string shown;
  std::size_t start = 0;
  while (start <= bytes.size()) {
    std::size_t end = bytes.find("\r\n", start);
    const bool last = end == std::string::npos;
    if (last) end = bytes.size();
    TPrintLineParser parser(std::string_view(bytes).substr(start, end - start));
    TPrintToken t;
    while (parser.Next(t)) {
      if (t.kind == TPrintToken::Kind::Text) {
        for (unsigned char c : t.text) {
          if (c < 32) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "<0x%02X>", c);
            shown += hex;
          } else {
            shown += static_cast<char>(c);
          }
        }
        continue;
      }
      shown += "<" + std::string(t.keyword);
      if (t.argument == TCodeArgument::Number) shown += " " + std::to_string(t.number);
      if (t.argument == TCodeArgument::Text) shown += " '" + std::string(t.text) + "'";
      if (!t.wellFormed) shown += " DAMAGED";
      shown += ">";
    }
    if (last) break;
    shown += "|\n";
    start = end + 2;
  }
  return shown;
}

// Byte-for-byte equality, shown readably (and at the first difference) when it fails.
inline ::testing::AssertionResult SamePrintBytes(const std::string& actual, const std::string& expected) {
  if (actual == expected) return ::testing::AssertionSuccess();
  std::size_t at = 0;
  while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
  return ::testing::AssertionFailure() << "first difference at byte " << at << "\n--- expected\n"
                                       << ShowPrintCodes(expected) << "\n--- actual\n"
                                       << ShowPrintCodes(actual);
}

}  // namespace kv::test
