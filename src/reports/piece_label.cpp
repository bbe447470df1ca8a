/*
 * Cuts the fields out of a rendered material line by its column positions and writes them as one
 * label of fixed height. LabelWriter counts the line ends, and the optional fields leave empty
 * lines when absent, so that what follows keeps its place. The label is then filled up to its full
 * height, which keeps the next one aligned on continuous stock.
 */
#include "reports/piece_label.h"

#include <string>

#include "reports/print_codes.h"
#include "reports/print_writers.h"
#include "store/material_item.h"

namespace kv {
namespace {

bool IsBlank(const std::string& s) { return s.find_first_not_of(' ') == std::string::npos; }

std::string TrimmedBlanks(const std::string& s) {
  const std::size_t first = s.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// For other types the camber columns are not read as camber, whatever text stands there.
bool TypeHasCamberColumns(int materialType) {
  return (materialType >= kTypeW && materialType <= kTypeCheckeredPlate) || materialType == kTypeMiscItem ||
         materialType == kTypeMainMember;
}

// Counts the label's lines so that it always ends at line 18.
class LabelWriter {
 public:
  explicit LabelWriter(TPrintFile& f) : f_(f) {}
  void Text(std::string_view s) { WriteToPrintFile(f_, s); }
  void End() {
    EndPrintFileLine(f_);
    ++lines_;
  }
  void Line(std::string_view s) {
    Text(s);
    End();
  }
  // The caption and the field, or an empty line when the field is blank or left out.
  void FieldLine(std::string_view caption, const std::string& field, bool shown) {
    if (shown && !IsBlank(field)) Text(std::string(caption) + field);
    End();
  }
  // Only adds lines; a label already longer than the target is not cut.
  void FillTo(int lines) {
    while (lines_ < lines) End();
  }

 private:
  TPrintFile& f_;
  int lines_ = 0;
};

}  // namespace

void PrintPieceLabel(TPrintFile& f, const TPrintoutInfo& info, const TOruSystemInfo& site, int materialType,
                     const TLabelItemLine& itemLine, double weight, bool printSequence, bool assemblyLabel) {
  const RenderedLine& line = itemLine.Line;
  const TItemLineColumns& c = itemLine.Columns;
  const TEpsonPrinterControlCodes& epson = EpsonControlCodes();
  const std::string camber = line.Columns(c.CamberStart, c.CamberEnd);
  const bool hasCamber = TypeHasCamberColumns(materialType) && !IsBlank(camber) && !assemblyLabel;

  LabelWriter w(f);
  w.End();
  w.Line(site.CompanyName);
  w.End();

  const std::string mark = TrimmedBlanks(line.Columns(5, 23));
  // A double-width character takes two places, so the caption's 12 and a mark of 10 make 32. A
  // longer mark stands without the caption to save room.
  if (mark.size() <= 10) w.Text("PIECE MARK: ");
  w.Line(epson.StartDoubleWidth + (mark.empty() ? std::string("(NO MARK)") : mark) + epson.StopDoubleWidth);
  w.End();

  const std::string length = line.Columns(c.LengthStart, c.LengthEnd);
  w.Line("LENGTH: " + epson.StartDoubleWidth + (IsBlank(length) ? std::string("(NO LENGTH)") : length) +
         epson.StopDoubleWidth);
  w.End();

  w.Line("DESCRIPTION: " + line.Columns(31, c.DescriptionEnd));
  if (!hasCamber) w.End();
  w.FieldLine("GRADE: ", line.Columns(c.GradeStart, c.GradeEnd), !assemblyLabel);
  w.FieldLine("MILL MARK: ", line.Columns(c.MillMarkStart, c.MillMarkEnd), !assemblyLabel);
  w.FieldLine("Rem: ", line.Columns(c.RemarksStart, c.RemarksEnd), !assemblyLabel);
  w.FieldLine("SEQUENCE: ", line.Columns(c.SequenceStart, c.SequenceEnd), printSequence);
  if (hasCamber) w.Line("CAMBER: " + camber);

  w.Text(assemblyLabel ? "ASSEMBLY WEIGHT: " : "WEIGHT: ");
  // Goes straight to the file, past the line counter, which is harmless because the line is ended
  // by the writer below.
  WriteRealToPrintFile(f, weight, 9, info.DecimalPlaces);
  w.Line(" LBS.");
  w.End();

  // Dropping the blank at 32 characters keeps the line at 40: 8 + 1 + 31 or 8 + 32.
  w.Line("PROJECT:" + std::string(info.Project.size() < 32 ? " " : "") + info.Project);
  w.Line("CONTRACT: " + info.Contract);
  w.FillTo(kPieceLabelLines);
}

}  // namespace kv
