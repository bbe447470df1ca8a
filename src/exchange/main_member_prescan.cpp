/*
 * Walks the lines of a delimited file as a sequence of headings and the items beneath them, and
 * multiplies item quantities where the first item shows that they were given per assembly. The
 * file is tried with a strict notion of heading first and a looser one second. The user's answer
 * is shared by both passes and holds for the rest of the scan. Corrections go straight into the
 * caller's lines, so the scan has to run before those lines are imported.
 */
#include "exchange/main_member_prescan.h"

#include "exchange/delimited_format.h"
#include "exchange/import_file_reading.h"
#include "exchange/import_line_rules.h"
#include "shared/string_routines.h"
#include "shared/user_messages.h"
#include "store/piece_mark_scheme.h"

namespace kv {
namespace {

// A line the scan looks at: an item with a whole quantity of 1 or more and
// a known type.
struct ScannedLine {
  std::vector<std::string> fields;
  int quantity = 0;
  int type = 0;
};

// A line refused here is skipped without ending the current assembly, so a blank line between a
// heading and its first item does no harm.
bool ReadScannedLine(const std::string& raw, const TImportFileFormat& format, ScannedLine& line) {
  SplitDelimitedImportLine(CleanImportLine(raw, false), line.fields, format.Delimiter, format.Qualifier);
  if (line.fields.size() < 2) return false;
  if (!ReadImportWholeNumber(line.fields[kFieldQuantity], line.quantity) || line.quantity < 1) return false;
  std::string code;
  DelimitedTypeCodeToMaterialType(line.fields, line.type, code);
  return line.type != 0;
}

std::string JoinedLine(const std::vector<std::string>& fields, const TImportFileFormat& format) {
  std::string line;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) line += format.Delimiter;
    if (format.Qualifier != '\0') {
      line += format.Qualifier;
      line += DoubleQuoteCharacters(fields[i]);
      line += format.Qualifier;
    } else {
      line += fields[i];
    }
  }
  return line;
}

enum class PassEnd { EndOfFile, Asked, GaveUp };

PassEnd ScanPass(int pass, std::vector<std::string>& lines, const TImportFileFormat& format,
                 bool normalScheme, bool& asked, bool& correct) {
  std::string headingMark;
  int headingQuantity = 0;
  bool haveHeading = false;
  bool awaitingFirstItem = false;
  bool correcting = false;
  int checkedAssemblies = 0;
  for (std::string& raw : lines) {
    ScannedLine line;
    if (!ReadScannedLine(raw, format, line)) continue;
    const std::string& mark = line.fields[kFieldPieceMark];
    const bool heading = pass == 1 ? line.type == 24 : IsMajorPieceMark(mark, normalScheme);
    if (heading) {
      // Copied, not referenced, because the split line is gone after this round of the loop while
      // the mark is still needed.
      headingMark = mark;
      headingQuantity = line.quantity;
      haveHeading = true;
      awaitingFirstItem = true;
      correcting = false;
      continue;
    }
    if (!haveHeading) continue;
    if (awaitingFirstItem) {
      awaitingFirstItem = false;
      // Headings of 1 are not counted: no scanned item has a quantity below 1, so they cannot show
      // the error.
      if (headingQuantity >= 2) ++checkedAssemblies;
      // With a heading of 4, a first item of 1 marks the assembly as wrong, while a first item of
      // 4 leaves all of it alone.
      const bool wrong = line.quantity < headingQuantity && (pass == 2 || mark == headingMark);
      if (wrong) {
        correcting = true;
        if (!asked) {
          asked = true;
          correct = AskYesNo(MainMemberQuantityQuestion(headingMark, headingQuantity, line.quantity));
          // A No ends the scan before any line has been rewritten.
          if (!correct) return PassEnd::Asked;
        }
      }
    }
    if (correcting && correct) {
      // The product is formed in 64 bits, since two int quantities can exceed an int. Under a
      // heading of 4, items of 1 and 6 become 4 and 24.
      line.fields[kFieldQuantity] = std::to_string(static_cast<long long>(headingQuantity) * line.quantity);
      raw = JoinedLine(line.fields, format);
    }
    // Tested after the comparison, so the sixth counted assembly can still raise the question.
    // After a Yes this limit no longer applies.
    if (!correct && checkedAssemblies > 5) return PassEnd::GaveUp;
  }
  return asked ? PassEnd::Asked : PassEnd::EndOfFile;
}

}  // namespace

std::string MainMemberQuantityQuestion(const std::string& mark, int headingQuantity, int itemQuantity) {
  const std::string item = std::to_string(itemQuantity);
  return "The import file appears to have quantity errors in which Main Member quantities are not properly "
         "reflected in the quantities of the items that make up the assembly." +
         DoubleLineBreak + "For example, this job contains a Main Member heading with shipping mark " + mark +
         " and quantity " + std::to_string(headingQuantity) + ".  However, the first actual item beneath " +
         mark + " has a quantity of " + item + ".  That item quantity probably should be " +
         std::to_string(static_cast<long long>(headingQuantity) * itemQuantity) + " rather than " + item +
         "." + DoubleLineBreak +
         "Do you want the system to automatically correct this quantity error and further ones that occur "
         "during "
         "this import session?";
}

void ScanImportFileForMainMemberQuantityErrors(std::vector<std::string>& lines,
                                               const TImportFileFormat& format, bool normalPieceMarkScheme) {
  if (format.Format != kImportFormatDelimited) return;
  bool asked = false;
  bool correct = false;
  for (int pass = 1; pass <= 2; ++pass) {
    ScanPass(pass, lines, format, normalPieceMarkScheme, asked, correct);
    // A second pass after a Yes would correct further lines under the looser heading test without
    // asking. A first pass that gave up has not asked, so the second still runs.
    if (asked) break;
  }
}

}  // namespace kv
