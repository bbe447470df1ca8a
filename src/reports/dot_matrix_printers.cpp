/*
 * Decides from a queue name, and if need be from the names of its paper sources, whether a printer
 * is a dot-matrix one. Names are first cut into upper-case words, and the rules then compare whole
 * words or runs of neighbouring words. The name rules run before the paper sources are looked at.
 * No state is kept, so the answer depends on the arguments alone.
 */
#include "reports/dot_matrix_printers.h"

#include <algorithm>
#include <string>

namespace kv {
namespace {

bool IsAsciiLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsAsciiDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool IsAsciiUpper(unsigned char c) { return c >= 'A' && c <= 'Z'; }
bool IsAsciiLower(unsigned char c) { return c >= 'a' && c <= 'z'; }

std::vector<std::string> UpperCaseWords(std::string_view name) {
  std::vector<std::string> words;
  std::string word;
  auto flush = [&] {
    if (!word.empty()) words.push_back(std::move(word));
    // A moved-from string has no promised content, so it is cleared before the next word is built.
    word.clear();
  };
  for (std::size_t i = 0; i < name.size(); ++i) {
    const auto c = static_cast<unsigned char>(name[i]);
    const bool letter = IsAsciiLetter(c);
    const bool digit = IsAsciiDigit(c);
    if (!letter && !digit) {
      flush();
      continue;
    }
    // "FX80" gives FX and 80, so the rule for EPSON FX still meets a whole word.
    if (!word.empty() && IsAsciiDigit(static_cast<unsigned char>(word.back())) != digit) flush();
    // A capital after a small letter begins a word ("GenericTextOnly"), and
    // so does the last capital of a run that a small letter follows
    // ("OKIData", "GENERICText").
    if (i > 0 && IsAsciiUpper(c)) {
      const auto before = static_cast<unsigned char>(name[i - 1]);
      const bool smallAfter = i + 1 < name.size() && IsAsciiLower(static_cast<unsigned char>(name[i + 1]));
      if (IsAsciiLower(before) || (IsAsciiUpper(before) && smallAfter)) flush();
    }
    // Clearing bit 0x20 turns an ASCII small letter into its capital: 'm' 0x6D becomes 'M' 0x4D.
    word.push_back(letter ? static_cast<char>(c & ~0x20) : static_cast<char>(c));
  }
  flush();
  return words;
}

bool Has(const std::vector<std::string>& words, std::string_view w) {
  return std::find(words.begin(), words.end(), w) != words.end();
}

// The words of run in a row; with lastIsPrefix the last one need only begin
// the word it meets (MICRO in MICROLINE).
bool HasRun(const std::vector<std::string>& words, std::initializer_list<std::string_view> run,
            bool lastIsPrefix = false) {
  if (words.size() < run.size()) return false;
  auto matches = [&](std::size_t at) {
    std::size_t k = 0;
    for (std::string_view w : run) {
      const std::string& word = words[at + k];
      const bool last = ++k == run.size();
      if ((last && lastIsPrefix) ? !word.starts_with(w) : word != w) return false;
    }
    return true;
  };
  // The bound keeps at + k inside words: with three words, a run of two is tried at 0 and 1.
  for (std::size_t i = 0; i + run.size() <= words.size(); ++i)
    if (matches(i)) return true;
  return false;
}

}  // namespace

bool IsDotMatrixPrinterName(std::string_view queueName) {
  const std::vector<std::string> w = UpperCaseWords(queueName);
  if (Has(w, "GENERIC") && Has(w, "TEXT") && Has(w, "ONLY")) return true;
  if (Has(w, "PIN") && (Has(w, "9") || Has(w, "24"))) return true;
  return HasRun(w, {"EPSON", "FX"}) || HasRun(w, {"EPSON", "LQ"}) || HasRun(w, {"OKIDATA", "MICRO"}, true) ||
         HasRun(w, {"OKI", "DATA", "MICRO"}, true);
}

bool IsDotMatrixPrinterQueue(std::string_view queueName, const std::vector<TPrinterBin>& bins) {
  if (IsDotMatrixPrinterName(queueName)) return true;
  // STYLUS rules out the paper source test alone; a name that matched above has already returned
  // true.
  if (Has(UpperCaseWords(queueName), "STYLUS")) return false;
  return std::any_of(bins.begin(), bins.end(),
                     [](const TPrinterBin& bin) { return Has(UpperCaseWords(bin.Name), "TRACTOR"); });
}

}  // namespace kv
