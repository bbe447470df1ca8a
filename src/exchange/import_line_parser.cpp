/*
 * Fills the entry form's texts from the current import line, whichever of the three formats it is
 * in. A small reader object picks values by field number or column range, and helpers work out the
 * mark, length, sizes, camber and grade from them. The import state is both input and output: it
 * carries answers given earlier in the run and the last assembly mark, and the camber text and
 * delimited fields are rewritten in it. Order matters: sizes are filled before thickness and width
 * can be exchanged, and older delimited fields are renumbered before the last values are read.
 */
#include "exchange/import_line_parser.h"

#include <array>

#include "dimensions/lengths.h"
#include "exchange/fixed_column_format.h"
#include "exchange/import_description_split.h"
#include "exchange/import_line_fields.h"
#include "exchange/import_line_rules.h"
#include "processing/material_entry_boxes.h"
#include "shared/ansi_codec.h"
#include "shared/string_routines.h"
#include "shared/user_messages.h"
#include "store/material_item.h"
#include "store/piece_mark_scheme.h"

namespace kv {
namespace {

using F = TEntryField;

// Where the values of the current line come from, by format.
class LineSource {
 public:
  // Whatever is neither KISS nor delimited is read as fixed columns, an unknown format included.
  explicit LineSource(const TImportLineState& state)
      : format_(state.ImportFileFormat == kImportFormatKISS        ? Format::KISS
                : state.ImportFileFormat == kImportFormatDelimited ? Format::Delimited
                                                                   : Format::FixedColumns),
        state_(state) {}

  bool IsKISS() const { return format_ == Format::KISS; }
  bool IsDelimited() const { return format_ == Format::Delimited; }
  bool IsFixedColumns() const { return format_ == Format::FixedColumns; }

  // Field n of a KISS or delimited line; empty when the line has no field n.
  std::string KISS(int n) const { return Field(state_.KISSFields, n); }
  std::string Delimited(int n) const { return Field(state_.DelimitedFields, n); }
  // Tells a line without field n from one whose field n is empty, which the text alone cannot
  // show.
  bool HasDelimited(int n) const { return n < static_cast<int>(state_.DelimitedFields.size()); }
  bool HasKISS(int n) const { return n < static_cast<int>(state_.KISSFields.size()); }
  // Columns first..last (from 1) of a fixed-column line, trimmed: what the
  // line holds of them.
  std::string Columns(int first, int last) const {
    // A line that ends before the first column gives an empty text; one that ends inside the range
    // gives the columns it has, because substr stops at the end. Columns 10 to 14 are offset 9,
    // length 5.
    const std::string& line = state_.CurrentImportLine;
    if (static_cast<int>(line.size()) < first) return {};
    return TrimSpaces(std::string_view(line).substr(static_cast<std::size_t>(first - 1),
                                                    static_cast<std::size_t>(last - first + 1)));
  }
  std::size_t LineLength() const { return state_.CurrentImportLine.size(); }

  // The same value of each format; for fixed columns the trimmed columns.
  std::string Pick(int kissField, int delimitedField, int firstColumn, int lastColumn) const {
    // A negative field or column says that the format does not carry the value, and gives an empty
    // text.
    switch (format_) {
      case Format::KISS:
        return kissField < 0 ? std::string() : KISS(kissField);
      case Format::Delimited:
        return delimitedField < 0 ? std::string() : Delimited(delimitedField);
      case Format::FixedColumns:
        return firstColumn < 0 ? std::string() : Columns(firstColumn, lastColumn);
    }
    return {};
  }

 private:
  enum class Format { KISS, Delimited, FixedColumns };
  static std::string Field(const std::vector<std::string>& fields, int n) {
    return n >= 0 && n < static_cast<int>(fields.size()) ? fields[static_cast<std::size_t>(n)]
                                                         : std::string();
  }
  Format format_;
  // Held by reference, so fields renumbered in the state while a line is being read are what later
  // reads see.
  const TImportLineState& state_;
};

// The mark the line gives, after the two corrections for lists written by
// detailing systems.
std::string PieceMark(const LineSource& line, TImportLineState& state, const TImportLineJob& job) {
  std::string mark;
  if (line.IsKISS()) {
    mark = line.KISS(4);
    const std::string assembly = line.KISS(3);
    // Only a line on which the assembly mark changes is examined. The new mark is remembered at
    // once, so the following lines of the same assembly keep their own marks.
    if (assembly != state.LastAssemblyMark) {
      state.LastAssemblyMark = assembly;
      if (IsMajorPieceMark(assembly, job.NormalPieceMarkScheme) &&
          !IsMajorPieceMark(mark, job.NormalPieceMarkScheme)) {
        // -1 means not asked yet. The answer is kept as 1 or 0 and serves the rest of the import.
        if (state.AssemblyMarkCorrectionAnswer == -1) {
          const MessageRequest question{MessageKind::Confirmation,
                                        AssemblyMarkQuestionText(assembly, mark),
                                        {MessageButton::Yes, MessageButton::No},
                                        {},
                                        MessageButton::Yes};
          MessageButton answer = MessageButton::Cancel;
          // Closing the question answers nothing: it is asked again.
          while (answer != MessageButton::Yes && answer != MessageButton::No)
            answer = Messages().Show(question);
          state.AssemblyMarkCorrectionAnswer = answer == MessageButton::Yes ? 1 : 0;
        }
        if (state.AssemblyMarkCorrectionAnswer == 1) mark = assembly;
      }
    }
  } else {
    mark = line.Pick(-1, 0, 1, 9);
  }
  mark = TrimSpaces(mark);
  // An empty mark to watch for turns this check off, as a blank piece mark would otherwise match
  // it. The mark is trimmed beforehand so that blanks do not hide a repeat.
  if (!job.RedundantMajorPieceMarkToWatchFor.empty() && job.RedundantMajorPieceMarkToWatchFor == mark) {
    if (state.SDS2CorrectionMode == TSDS2MajorMarkCorrectionMode::NotYetDecided &&
        job.ChooseRepeatedMainMemberMarkMode)
      state.SDS2CorrectionMode = job.ChooseRepeatedMainMemberMarkMode();
    // Only the lower-case choice changes the mark here; under another choice, or while none has
    // been made, it goes on as it stands.
    if (state.SDS2CorrectionMode == TSDS2MajorMarkCorrectionMode::ConvertMarkOfActualMarkToLowerCase)
      mark = AnsiLowerCase(mark);
  }
  return mark;
}

void Length(const LineSource& line, int type, const std::array<std::string, 4>& parts,
            const TImportLineJob& job, TMaterialEntryTexts& t) {
  if (line.IsKISS()) {
    t.Length = KISSLengthInJobUnits(line.KISS(9), job.InchesJob, job.MetricJob);
    // A bolt's length may stand in its description ("3/4X2 1/2").
    if (type == kTypeBolt && t.Length.empty() && !parts[1].empty()) {
      const std::string& length = parts[1];
      // A length with a foot or inch mark is complete. A bare 2 1/2 is taken as inches: it becomes
      // 2 1/2" in an inches job and 0'-2 1/2 otherwise.
      if (length.find_first_of("'\"") != std::string::npos)
        t.Length = length;
      else
        t.Length = job.InchesJob ? length + "\"" : "0'-" + length;
    }
  } else if (line.IsDelimited()) {
    t.Length = line.Delimited(4);
  } else {
    const std::string sixteenths = line.Columns(36, 40);
    int value = 0;
    std::string text;
    // error stays true unless a conversion clears it, so columns that are no whole number reach
    // the form as written. A value of 1920 sixteenths is 120 inches, or 10 feet.
    bool error = true;
    if (ReadImportWholeNumber(sixteenths, value)) {
      if (job.InchesJob)
        SixteenthsToInchesText(value, false, text, error);
      else
        SixteenthsToFeetInchesText(value, text, error);
    }
    t.Length = error ? sixteenths : text;
  }
}

// The first, second and third size values and a grating's mesh.
void Sizes(const LineSource& line, int type, const std::array<std::string, 4>& parts,
           TMaterialEntryTexts& t) {
  const bool fixed = line.IsFixedColumns();
  const std::string c1 = fixed ? line.Columns(18, 23) : std::string();
  const std::string c2 = fixed ? line.Columns(24, 29) : std::string();
  const std::string c3 = fixed ? line.Columns(30, 35) : std::string();
  // A size of sixteenths, or a thickness that may be a gauge code.
  auto inches = [&](const std::string& part, const std::string& columns) {
    return fixed ? FixedColumnInchesText(columns) : part;
  };
  auto thickness = [&](const std::string& part, const std::string& columns) {
    return fixed ? FixedColumnThicknessText(columns) : part;
  };
  // Depth and weight are taken as they stand in every format, with no conversion from sixteenths.
  if (IsRolledShape(type)) {
    t.BeamChannelDepth = fixed ? c1 : parts[0];
    t.BeamChannelWeight = fixed ? c2 : parts[1];
    return;
  }
  switch (type) {
    case kTypePlate:
    case kTypeCheckeredPlate:
      // Plates give thickness first and bars width first: "1/2X12" as a plate is 1/2 thick and 12
      // wide, "4X1/2" as a bar is 4 wide and 1/2 thick.
      t.Thickness = thickness(parts[0], c1);
      t.Width = inches(parts[1], c2);
      break;
    case kTypeBarGrating:
      if (fixed) break;  // the fixed-column format has no bar grating
      t.BearingBarDepthHeight = parts[0];
      t.BearingBarWidthThickness = parts[1];
      t.GratingWidth = parts[2];
      break;
    case kTypeBar:
      t.Width = inches(parts[0], c1);
      t.Thickness = thickness(parts[1], c2);
      break;
    case kTypeAngle:
      t.Leg1 = inches(parts[0], c1);
      t.Leg2 = inches(parts[1], c2);
      t.Thickness = thickness(parts[2], c3);
      break;
    case kTypeTube:
    case kTypeRectHSS:
      t.FaceA = inches(parts[0], c1);
      t.FaceB = inches(parts[1], c2);
      t.Thickness = thickness(parts[2], c3);
      break;
    case kTypeRoundTube:
      if (fixed) break;  // no round tube sizes in fixed columns: shown for the user to type
      t.TubeDiameter = parts[0];
      t.TubeWall = parts[1];
      break;
    case kTypeRoundHSS:
      t.TubeDiameter = inches(parts[0], c1);
      t.TubeWall = inches(parts[1], c2);
      break;
    case kTypePipe:
      t.PipeDiameter = inches(parts[0], c1);
      // Without a description field the strength is left untouched; a description that is there
      // but gives no second part is still converted, as an empty text.
      if (fixed)
        t.PipeStrength = PipeStrengthFromFixedColumns(c2);
      else if (line.IsKISS() ? line.HasKISS(7) : line.HasDelimited(3))
        t.PipeStrength = PipeStrengthFromDescription(parts[1]);
      break;
    case kTypeRod:
      t.RodDiameter = inches(parts[0], c1);
      break;
    case kTypeRebar:
      t.RebarSize = fixed ? RebarSizeFromFixedColumns(c1) : RebarSizeFromDescription(parts[0]);
      break;
    case kTypeBolt:
      t.BoltDiameter =
          fixed ? BoltDiameterFromFixedColumns(c1) : BoltDiameterFromDescription(parts[0], line.IsKISS());
      break;
    default:
      break;
  }
}

// Plates and checkered plates thickness first, bars width first, when the
// import asks for it: a gauge belongs in the thickness, and of two inch
// sizes the smaller is the plate's thickness and the bar's thickness.
void StandardizePlateAndBar(int type, const TImportLineState& state, const TImportLineJob& job,
                            TMaterialEntryTexts& t) {
  const bool wanted =
      (type == kTypePlate && state.AttemptToPlacePlateThicknessBeforeWidth) ||
      (type == kTypeCheckeredPlate && state.AttemptToPlaceCheckeredPlateThicknessBeforeWidth) ||
      (type == kTypeBar && state.AttemptToPlaceBarWidthBeforeThickness);
  if (!wanted) return;
  const bool thicknessIsGauge = AnsiUpperCase(t.Thickness).find('G') != std::string::npos;
  const bool widthIsGauge = AnsiUpperCase(t.Width).find('G') != std::string::npos;
  // A gauge in the width alone settles it: thickness "12" with width "10GA" is exchanged without
  // comparing numbers.
  bool exchange = !thicknessIsGauge && widthIsGauge;
  // The comparison reads inches and fractions, so metric jobs skip it. Thickness "12" and width
  // "1/2" are 192 and 8 sixteenths and change places; equal values, or one that cannot be read,
  // leave both where they are.
  if (!exchange && !job.MetricJob) {
    int thickness = 0;
    int width = 0;
    bool thicknessError = false;
    bool widthError = false;
    ParseInchesAndFractionToSixteenths(t.Thickness, thickness, thicknessError);
    ParseInchesAndFractionToSixteenths(t.Width, width, widthError);
    exchange = !thicknessError && !widthError && width < thickness;
  }
  if (exchange) std::swap(t.Thickness, t.Width);
}

void Camber(const LineSource& line, TImportLineState& state, const TImportLineJob& job,
            TMaterialEntryTexts& t) {
  if (line.IsKISS()) {
    // The KISS camber is not read from the line's fields: the caller must have put it into the
    // state beforehand. The converted text replaces it there, so it has to be set anew for each
    // line.
    state.KISSCamberText = KISSCamberInJobUnits(state.KISSCamberText, job.MetricJob);
    t.Camber = state.KISSCamberText;
  } else if (line.IsDelimited()) {
    t.Camber = ReplaceUntilStable(line.Delimited(7), "c=", "", kIgnoreCase);
  } else {
    t.Camber = FixedColumnInchesText(line.Columns(83, 85));
  }
}

std::string Grade(const LineSource& line) {
  if (line.IsKISS()) {
    const std::string grade = line.KISS(8);
    // The bare word GRADE counts as no grade, so that it does not displace a grade already among
    // the entry texts.
    return AnsiUpperCase(TrimSpaces(grade)) == "GRADE" ? std::string() : grade;
  }
  if (line.IsDelimited()) return line.Delimited(6);
  // The prefix letter when column 41 is not blank, then the number.
  return line.Columns(41, 41) + line.Columns(42, 45);
}

}  // namespace

// Call this before the first line of each import, or the previous run's answers and last assembly
// mark carry over. Other members, such as the default sequence and the ordering options, are left
// as they are.
void TImportLineState::StartImport() {
  LastAssemblyMark.clear();
  AssemblyMarkCorrectionAnswer = -1;
  SDS2CorrectionMode = TSDS2MajorMarkCorrectionMode::NotYetDecided;
}

std::string AssemblyMarkQuestionText(const std::string& assemblyMark, const std::string& pieceMark) {
  std::string text = "The first item of an assembly has just been imported.  It has assembly mark " +
                     assemblyMark + " which is a major piece mark (a shipping mark).  However, ";
  if (TrimSpaces(pieceMark).empty()) {
    text +=
        "that item's actual piece mark is blank.  This is a non-standard method of structural detailing.  "
        "Normally, the first item of an assembly is expected to carry a major piece mark matching the "
        "assembly "
        "mark." +
        DoubleLineBreak +
        "Kelvatro can automatically correct this situation during import.  In this case, the blank piece "
        "mark "
        "will be replaced by the the assembly mark, " +
        assemblyMark + ".";
  } else {
    text +=
        "that item carries an actual piece mark of " + pieceMark +
        " which is a detail-item mark.  This is a non-standard method of structural detailing.  Normally, "
        "the "
        "first item of an assembly is expected to carry a major piece mark matching the assembly mark." +
        DoubleLineBreak +
        "Kelvatro can automatically correct this situation during import.  In this case, the detail mark " +
        pieceMark + " will be discarded, and the piece mark will become the assembly mark, " + assemblyMark +
        ", instead.";
  }
  return text + DoubleLineBreak +
         "Would you like to apply this adjustment to this item and all further instances of this issue that "
         "occur "
         "during this import session?";
}

// t may hold texts beforehand: size fields of other types and a grade the line does not give stay
// untouched, while mark, quantity, price and hours are overwritten even with nothing. Call it once
// per line with freshly split fields, since it renumbers older delimited ones in the state.
void PopulateEntryTextsFromImportLine(int materialType, TImportLineState& state, const TImportLineJob& job,
                                      TMaterialEntryTexts& t) {
  const int type = materialType;
  const LineSource line(state);
  // 1. The size description of a KISS or delimited line, cut into its parts.
  std::array<std::string, 4> parts;
  // The last argument splits off a bolt's length, which leaves the diameter alone in part 1 and
  // gives Length a fallback when a KISS line has no length field.
  if (!line.IsFixedColumns())
    parts = SplitImportDescription(line.IsKISS() ? line.KISS(7) : line.Delimited(3), type, true);

  t.PieceMark = PieceMark(line, state, job);
  t.Quantity = TrimSpaces(line.Pick(5, 1, 10, 14));

  if (type == kTypeMainMember) {
    t.MainMemberDescription = line.IsFixedColumns() ? line.Columns(46, 75) : TrimSpaces(parts[0]);
  } else if (type == kTypeMiscItem) {
    // The text ends at column 69 here, not 75, because the item's weight takes columns 70 to 76.
    t.MiscItemDescription = line.IsFixedColumns() ? line.Columns(46, 69) : TrimSpaces(parts[0]);
    t.MiscWeight = TrimSpaces(line.Pick(14, 18, 70, 76));
  } else {
    t.Remarks = TrimSpaces(line.Pick(11, 8, 46, 75));
  }

  if (type != kTypeMainMember) Length(line, type, parts, job, t);
  Sizes(line, type, parts, t);
  StandardizePlateAndBar(type, state, job, t);

  if (type == kTypeBarGrating && !line.IsFixedColumns()) {
    std::string mesh = parts[3];
    if (TrimSpaces(mesh).empty() && line.IsKISS()) {
      const std::string remarks = line.KISS(11);
      // Remarks stand in for a missing mesh only when they have at least three characters and
      // begin with 1 to 9: "19W4" is taken, "GALV" is not.
      if (remarks.size() >= 3 && remarks[0] >= '1' && remarks[0] <= '9') mesh = remarks;
    }
    t.MeshType = MeshTypeFromImport(mesh);
  }

  if (type >= kTypeW && type <= kTypeCheckeredPlate) Camber(line, state, job, t);

  if (type == kTypeMiscItem || type == kTypeMainMember) {
    std::string unit;
    // In fixed columns, column 83 is the unit for these two types but the start of the camber for
    // shapes and plates, so the type decides its meaning. A KISS line leaves the unit empty.
    if (line.IsDelimited())
      unit = AnsiUpperCase(line.Delimited(10));
    else if (line.IsFixedColumns() && line.LineLength() > 82)
      unit = AnsiUpperCase(line.Columns(83, 83));
    t.PriceUnit = PriceUnitFromImport(unit);
  }

  const std::string grade = Grade(line);
  if (!grade.empty()) t.Grade = grade;

  t.MillMark = TrimSpaces(line.Pick(-1, 5, 77, 82));
  std::string price = line.Pick(-1, 9, 86, 92);
  if (line.IsDelimited() && !price.empty() && price.front() == '$') price.erase(0, 1);
  t.Price = TrimSpaces(price);
  t.ShopHours = TrimSpaces(line.Pick(-1, 11, 93, 97));
  t.FieldHours = TrimSpaces(line.Pick(-1, 12, 98, 102));

  // An older delimited line has no equipment and crane hours: its later
  // fields move two places on, so its sequence is read from field 15 too.
  if (line.IsDelimited()) state.DelimitedFields = DelimitedFieldsInCurrentLayout(state.DelimitedFields);
  // The reader sees the moved fields. For a 14-field line, 13 and 14 are now empty and the
  // sequence stands at 15; fields up to 12, read above, kept their numbers.
  t.EquipmentHours = TrimSpaces(line.Pick(-1, 13, -1, -1));
  t.CraneHours = TrimSpaces(line.Pick(-1, 14, -1, -1));

  t.Sequence = AnsiUpperCase(TrimSpaces(line.Pick(-1, 15, 103, 106)));
  // A KISS line gives no sequence here and so takes the default one.
  if (t.Sequence.empty()) t.Sequence = state.ImportDefaultSequence;
}

}  // namespace kv
