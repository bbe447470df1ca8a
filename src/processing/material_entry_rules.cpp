/*
 * Turns the text of one entry box into integers, with lengths counted in sixteenths of an inch. A
 * decimal point selects the decimal parser, and without one the fraction parser is used.
 * ReadInchesOrFeetText first settles the unit from the punctuation and then hands the text to the
 * inches or the feet reader, while ReadCamberText puts an upper limit on the inches reader.
 * Failures come back as a code or as false, and nothing is kept between calls.
 */
#include "processing/material_entry_rules.h"

#include "dimensions/lengths.h"
#include "shared/string_routines.h"

namespace kv {

TMoneyReading ReadMoneyText(std::string_view text, int maxWhole) {
  TMoneyReading reading;
  const std::string trimmed = TrimSpaces(text);
  if (trimmed.empty()) return reading;
  const TWholeAndFractionParse parsed = ParseWholeAndHundredths(trimmed, maxWhole);
  if (parsed.invalid) {
    reading.failure = 1;
  } else if (parsed.tooBig) {
    reading.failure = 2;
  } else if (parsed.tooManyDecimals) {
    reading.failure = 3;
  } else {
    reading.whole = parsed.whole;
    reading.hundredths = parsed.fraction;
  }
  return reading;
}

bool ReadInchesText(std::string_view text, int& sixteenths) {
  bool error = false;
  if (text.find('.') == std::string_view::npos) {
    ParseInchesAndFractionToSixteenths(text, sixteenths, error);
  } else {
    ParseDecimalInchesToSixteenths(text, sixteenths, error);
  }
  if (!error && sixteenths < 0) error = true;
  // Zeroing on failure keeps a partial or negative result from reaching the caller.
  if (error) sixteenths = 0;
  return !error;
}

namespace {

bool ReadFeetText(std::string_view text, int& sixteenths) {
  bool error = false;
  if (text.find('.') == std::string_view::npos) {
    ParseFeetInchesToSixteenths(text, sixteenths, error);
  } else {
    ParseDecimalFeetToSixteenths(text, sixteenths, error);
  }
  if (!error && sixteenths < 0) error = true;
  if (error) sixteenths = 0;
  return !error;
}

}  // namespace

bool ReadInchesOrFeetText(std::string_view text, bool startInInches, int& sixteenths) {
  const std::string t = TrimSpaces(text);
  bool inches = startInInches;
  // A single character has no room for a number and a mark, so "5" keeps the starting unit.
  if (t.size() > 1) {
    if (inches && t.back() != '"') {
      const int apostrophes = CountCharacterOccurrences('\'', t);
      const int hyphens = CountCharacterOccurrences('-', t);
      const int blanks = CountCharacterOccurrences(' ', t);
      // 12-6 1/2 is feet, inches and a fraction; 6-1/2 stays inches.
      const bool feetWithDash = hyphens == 1 && blanks == 1 && t.find(' ') > t.find('-');
      if (apostrophes == 1 || feetWithDash) inches = false;
    } else if (!inches && t.back() == '"' && CountCharacterOccurrences('\'', t) == 0) {
      inches = true;
    }
  }
  return inches ? ReadInchesText(t, sixteenths) : ReadFeetText(t, sixteenths);
}

int ReadCamberText(std::string_view text, int& camber) {
  camber = 0;
  const std::string t = TrimSpaces(text);
  if (t.empty()) return 0;
  if (!ReadInchesText(t, camber)) return 2;
  // 255 sixteenths is 15 15/16 inches; 16 inches gives 102 while camber still holds 256.
  if (camber > 255) return 102;
  return 0;
}

}  // namespace kv
