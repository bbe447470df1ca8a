/*
 * Builds the installation media: files are staged in a work folder inside the media folder, each
 * staged folder is packed into an archive, and the version file and setup program are put beside
 * the archives. Sample material starts as the texts a user would type, passes the entry checks in
 * SampleLine, and is saved as jobs in a scratch data tree. That tree must be laid out before the
 * jobs are written, and the jobs must be there before the delimited example is exported. A thrown
 * error removes the work folder and goes on to the caller.
 */
#include "setup/media_payload.h"

#include "exchange/delimited_export.h"
#include "files/atomic_file_save.h"
#include "files/file_folder_ops.h"
#include "files/system_folder.h"
#include "maintenance/folder_archive.h"
#include "maintenance/new_system_folder.h"
#include "platform/posix_io.h"
#include "setup/setup_file_routines.h"
#include "setup/shortcuts.h"
#include "shared/kv_error.h"
#include "shared/string_routines.h"
#include "store/data_tree.h"
#include "store/job_files.h"
#include "store/job_lists.h"
#include "store/job_paths.h"
#include "store/job_save.h"

namespace kv {
namespace {

// Given to both WriteEmptyJobTypes and SaveJobMaterialFiles, so a sample job's empty files and its
// lines are written under one measure.
constexpr char kFeetAndInches = 'E';

// Index -1 with an empty text means nothing is chosen. A choice that is made keeps the same third
// number, as {4, "3/4\"", 11} in Bolt does.
TEntryChoice NoChoice(int builtIn) { return {-1, "", builtIn}; }

// The boxes of a line of the type, empty, with the lists unchosen.
TMaterialEntryTexts Line(int type, const std::string& mark, const std::string& quantity,
                         const std::string& length, const std::string& grade) {
  TMaterialEntryTexts t;
  t.MaterialType = type;
  t.PieceMark = mark;
  t.Quantity = quantity;
  t.Length = length;
  t.Grade = grade;
  // All the lists start unchosen, so a helper sets just the one its type needs: Pipe replaces
  // PipeStrength and Bolt replaces BoltDiameter.
  t.PriceUnit = NoChoice(5);
  t.MeshType = NoChoice(88);
  t.PipeStrength = NoChoice(14);
  t.RebarSize = NoChoice(12);
  t.BoltDiameter = NoChoice(11);
  return t;
}

// For W and C shapes: a W14x22 is passed as "14" and "22", a C8x11.5 as "8" and "11.5".
TMaterialEntryTexts Shape(int type, const std::string& mark, const std::string& quantity,
                          const std::string& depth, const std::string& weight, const std::string& length,
                          const std::string& grade) {
  TMaterialEntryTexts t = Line(type, mark, quantity, length, grade);
  t.BeamChannelDepth = depth;
  t.BeamChannelWeight = weight;
  return t;
}

// Serves plates, checkered plates and bars, told apart by type alone. Thickness comes before
// width, and since both are strings the compiler does not notice a swap.
TMaterialEntryTexts Plate(int type, const std::string& mark, const std::string& quantity,
                          const std::string& thickness, const std::string& width, const std::string& length,
                          const std::string& grade) {
  TMaterialEntryTexts t = Line(type, mark, quantity, length, grade);
  t.Thickness = thickness;
  t.Width = width;
  return t;
}

// The grade is fixed at A36. A 4x3x3/8 angle is passed as "4", "3", "3/8", the legs before the
// thickness.
TMaterialEntryTexts Angle(const std::string& mark, const std::string& quantity, const std::string& leg1,
                          const std::string& leg2, const std::string& thickness, const std::string& length) {
  TMaterialEntryTexts t = Line(kTypeAngle, mark, quantity, length, "A36");
  t.Leg1 = leg1;
  t.Leg2 = leg2;
  t.Thickness = thickness;
  return t;
}

// The wall goes into the Thickness box that plates and angles use too; the grade is fixed at A500.
TMaterialEntryTexts Hss(const std::string& mark, const std::string& quantity, const std::string& faceA,
                        const std::string& faceB, const std::string& wall, const std::string& length) {
  TMaterialEntryTexts t = Line(kTypeRectHSS, mark, quantity, length, "A500");
  t.FaceA = faceA;
  t.FaceB = faceB;
  t.Thickness = wall;
  return t;
}

// Gives no wall thickness: the Standard strength is chosen in its place. The grade is fixed at
// A53.
TMaterialEntryTexts Pipe(const std::string& mark, const std::string& quantity, const std::string& diameter,
                         const std::string& length) {
  TMaterialEntryTexts t = Line(kTypePipe, mark, quantity, length, "A53");
  t.PipeDiameter = diameter;
  t.PipeStrength = {0, "Standard", 14};
  return t;
}

// The diameter is fixed at 3/4 inch. Its index and its text name the same choice, so another
// diameter needs both changed.
TMaterialEntryTexts Bolt(const std::string& mark, const std::string& quantity, const std::string& length) {
  TMaterialEntryTexts t = Line(kTypeBolt, mark, quantity, length, "A325");
  t.BoltDiameter = {4, "3/4\"", 11};
  return t;
}

// Takes and returns the texts by value, so it can wrap another helper's result inside a braced
// list. An empty price leaves the box blank, as the in-house stock does while still giving its
// rack in the remarks.
TMaterialEntryTexts WithPrice(TMaterialEntryTexts t, const std::string& price,
                              const std::string& remarks = {}) {
  t.Price = price;
  t.Remarks = remarks;
  return t;
}

// Runs as an argument of WriteSampleJob, so a refused line throws before that job's list or files
// are touched.
TMaterialList Lines(std::initializer_list<TMaterialEntryTexts> texts) {
  TMaterialList lines;
  for (const TMaterialEntryTexts& t : texts) lines.push_back(SampleLine(t));
  return lines;
}

// Turns a false result into an exception, so that WriteInstallationMedia stops and clears its work
// folder.
void AddToArchive(const std::string& folder, const std::string& archivePath) {
  if (!WriteFolderArchive(folder, archivePath, {}))
    throw KvError("The archive " + archivePath + " was not written.");
}

// An empty source is refused first, with the target in the message because the source has no name
// to show. The mode is set on the copy whatever the build gave the original: everyone may run it,
// only the owner may write it.
void CopyProgram(const std::string& from, const std::string& to) {
  if (from.empty()) throw KvError("No program was given for " + to + ".");
  CopyFileWithRetries(from, to);
  posix::ChangeMode(to, 0755);
}

}  // namespace

// Puts the texts through ValidateMaterialEntry with the initial price units, so a sample that
// breaks the entry rules stops the media build. The inventory lines have no piece mark, so for
// them the error number is the only clue in the message.
TMaterialItem SampleLine(TMaterialEntryTexts texts) {
  TMaterialEntryContext context;
  context.PriceUnits = InitialPriceUnits();
  const TMaterialEntryResult result = ValidateMaterialEntry(texts, context);
  if (result.ErrorCode != 0)
    throw KvError("The sample line " + texts.PieceMark + " is refused by the entry checks (error " +
                  std::to_string(result.ErrorCode) + ").");
  return result.Item;
}

// The data tree must be laid out already, since the folder's job list is read first. Slots count
// from 1 and the list from 0, so slot 2 is jobs[1]; a slot must lie between 1 and the size of the
// list.
void WriteSampleJob(const std::string& dataRoot, int folder, int slot, const std::string& name,
                    TMaterialList lines) {
  FileVariable list(FileKind::Untyped);
  TJobList jobs;
  int used = 0;
  int free = 0;
  // The whole list is read, changed in one place and written back, so naming slot 2 keeps the name
  // slot 1 was given before. used and free are results this function has no use for.
  if (ReadJobDirectory(list, dataRoot, folder, jobs, used, free, true) != 0)
    throw KvError("The job list of folder " + std::to_string(folder) + " cannot be read.");
  jobs[static_cast<std::size_t>(slot - 1)].Name = name;
  if (WriteJobDirectory(list, jobs, dataRoot, folder, true, true) != 0)
    throw KvError("The job list of folder " + std::to_string(folder) + " cannot be written.");
  WriteEmptyJobTypes(dataRoot, folder, slot, kFeetAndInches);
  // The job has just been made with empty type files, so before starts with nothing present, while
  // all marks every type.
  TTypesPresent before{};
  TTypesPresent all;
  all.fill(true);
  SaveJobMaterialFiles(dataRoot, folder, slot, kFeetAndInches, lines, static_cast<int>(lines.size()), before,
                       all);
}

// Lengths are bare feet here, such as "40", where the sample jobs use the 24'-6 form; bolts carry
// an inch mark.
void WriteInventoryFolderJobs(const std::string& dataRoot) {
  // What a small shop keeps on its racks, by stock length.
  WriteSampleJob(dataRoot, kInventoryFolderNumber, 1, "IN-HOUSE STOCK",
                 Lines({
                     WithPrice(Shape(kTypeW, "", "4", "12", "26", "40", "A992"), "", "RACK 1"),
                     WithPrice(Shape(kTypeW, "", "6", "14", "22", "30", "A992"), "", "RACK 1"),
                     WithPrice(Shape(kTypeW, "", "3", "10", "33", "35", "A992"), "", "RACK 1"),
                     WithPrice(Shape(kTypeC, "", "5", "8", "11.5", "20", "A36"), "", "RACK 2"),
                     WithPrice(Angle("", "10", "4", "4", "3/8", "20"), "", "RACK 3"),
                     WithPrice(Angle("", "12", "3", "3", "1/4", "20"), "", "RACK 3"),
                     WithPrice(Hss("", "4", "6", "6", "1/4", "24"), "", "RACK 4"),
                     WithPrice(Pipe("", "6", "4", "21"), "", "RACK 4"),
                     WithPrice(Plate(kTypeBar, "", "8", "1/2", "3", "20", "A36"), "", "RACK 5"),
                 }));
  // A supplier's prices, one line per size at its stock length (the pricing
  // takes the shortest entry at least as long as a job's line, and for
  // plates at least as wide), in each type's price unit. Every size of the
  // sample jobs is here, so they can be priced from it.
  WriteSampleJob(dataRoot, kInventoryFolderNumber, 2, "MASTER PRICE LIST",
                 Lines({
                     WithPrice(Shape(kTypeW, "", "1", "12", "26", "40", "A992"), "48.50"),
                     WithPrice(Shape(kTypeW, "", "1", "14", "22", "40", "A992"), "48.50"),
                     WithPrice(Shape(kTypeW, "", "1", "10", "33", "40", "A992"), "49.25"),
                     WithPrice(Shape(kTypeC, "", "1", "8", "11.5", "40", "A36"), "52.00"),
                     WithPrice(Shape(kTypeC, "", "1", "12", "20.7", "40", "A36"), "52.00"),
                     WithPrice(Plate(kTypePlate, "", "1", "3/8", "96", "20", "A36"), "55.75"),
                     WithPrice(Plate(kTypePlate, "", "1", "1/2", "96", "20", "A36"), "55.75"),
                     WithPrice(Plate(kTypePlate, "", "1", "3/4", "96", "20", "A36"), "55.75"),
                     WithPrice(Plate(kTypeCheckeredPlate, "", "1", "1/4", "48", "10", "A36"), "61.00"),
                     WithPrice(Angle("", "1", "4", "4", "3/8", "20"), "50.50"),
                     WithPrice(Angle("", "1", "4", "3", "3/8", "20"), "50.50"),
                     WithPrice(Angle("", "1", "3", "3", "1/4", "20"), "50.50"),
                     WithPrice(Angle("", "1", "2", "2", "1/4", "20"), "51.25"),
                     WithPrice(Hss("", "1", "6", "6", "1/4", "24"), "9.80"),
                     WithPrice(Pipe("", "1", "4", "21"), "11.40"),
                     WithPrice(Pipe("", "1", "1 1/2", "21"), "4.15"),
                     WithPrice(Plate(kTypeBar, "", "1", "1/2", "3", "20", "A36"), "57.00"),
                     WithPrice(Plate(kTypeBar, "", "1", "3/8", "4", "20", "A36"), "57.00"),
                     WithPrice(Bolt("", "1", "2 1/4\""), "0.85"),
                 }));
}

void WriteSamplesFolderJobs(const std::string& dataRoot) {
  // Slot 1 is also the job WriteInstallationMedia exports as the delimited example, so changing
  // these lines changes that file. A new size needs a line in the master price list: B1, a W14x22
  // of 24'-6, is covered there by the 40-foot W14x22.
  WriteSampleJob(dataRoot, kSamplesFolderNumber, 1, "SAMPLE MEZZANINE",
                 Lines({
                     Shape(kTypeW, "B1", "6", "14", "22", "24'-6", "A992"),
                     Angle("a1", "12", "4", "3", "3/8", "0'-8 1/2"),
                     Bolt("h1", "48", "2 1/4\""),
                     Shape(kTypeW, "B2", "4", "12", "26", "18'-3", "A992"),
                     Angle("a2", "8", "3", "3", "1/4", "0'-5 1/2"),
                     Hss("C1", "6", "6", "6", "1/4", "14'-2 3/4"),
                     Plate(kTypePlate, "p1", "6", "3/4", "12", "1'-0", "A36"),
                     Plate(kTypePlate, "p2", "12", "3/8", "5", "0'-10", "A36"),
                     Plate(kTypeCheckeredPlate, "F1", "10", "1/4", "48", "10'-0", "A36"),
                 }));
  WriteSampleJob(dataRoot, kSamplesFolderNumber, 2, "SAMPLE STAIR",
                 Lines({
                     Shape(kTypeC, "S1", "2", "12", "20.7", "16'-4 1/2", "A36"),
                     Plate(kTypeCheckeredPlate, "t1", "14", "1/4", "11", "3'-6", "A36"),
                     Angle("a1", "28", "2", "2", "1/4", "0'-9"),
                     Pipe("R1", "2", "1 1/2", "17'-0"),
                     Pipe("r1", "8", "1 1/2", "3'-6"),
                     Plate(kTypeBar, "b1", "4", "3/8", "4", "0'-6", "A36"),
                 }));
}

// Lengths are in sixteenths of an inch, 192 to the foot, so the 60-foot limit is 11520 and the
// preferred 40 feet are 7680.
TLengthNestingValues ShopDefaultLengthNestingValues() {
  TLengthNestingValues values;
  values.AbsoluteLongestStock = 60 * kSixteenthsPerFoot;
  values.PreferredLongestStock = 40 * kSixteenthsPerFoot;
  // The type number is itself the index into the arrays. Types without a length nesting block are
  // skipped and keep the values the structure starts with.
  for (int type = 1; type <= 21; ++type) {
    if (!HasLengthNestingBlock(type)) continue;
    const bool rolled = IsRolledShape(type);
    // Rolled shapes come in 5-foot steps from 20 to 60 feet; bars, angles,
    // tubes, pipe, rod and rebar in the mill lengths of 20 to 48 feet.
    const int feet[kStandardStockLengthsPerType] = {20, 25, 30, 35, 40, 45, 50, 55, 60};
    const int millFeet[kStandardStockLengthsPerType] = {20, 21, 24, 40, 42, 48, 0, 0, 0};
    // The three zeros that fill up the mill lengths stay 0 after the multiplication, marking
    // unused places; 21 feet becomes 4032.
    for (int i = 0; i < kStandardStockLengthsPerType; ++i)
      values.StockLengths[static_cast<std::size_t>(type)][static_cast<std::size_t>(i)] =
          (rolled ? feet[i] : millFeet[i]) * kSixteenthsPerFoot;
    // Both preferred lengths, 40 feet and 20 feet, are among the stock lengths just set for the
    // type.
    values.PreferredStock[static_cast<std::size_t>(type)] = (rolled ? 40 : 20) * kSixteenthsPerFoot;
    values.CutWidth[static_cast<std::size_t>(type)] = 2;  // an eighth of an inch
    values.MillingClearance[static_cast<std::size_t>(type)] = 2;
    // Four sixteenths, a quarter of an inch, twice the cut width.
    values.SquaringClearance[static_cast<std::size_t>(type)] = 4;
    values.SafetyBuffer[static_cast<std::size_t>(type)] = 0;
    values.NestCamberedItems[static_cast<std::size_t>(type)] = false;
  }
  return values;
}

// The stock sheets are written as entry texts and go through SampleLine like job lines, so their
// descriptions, lengths and grades take the form the entry checks give to material. The records
// keep the order of the table.
TPlateNestingValues ShopDefaultPlateNestingValues() {
  TPlateNestingValues values;
  values.AbsoluteLongestStock = 40 * kSixteenthsPerFoot;
  values.PreferredLongestStock = 20 * kSixteenthsPerFoot;
  const TMaterialEntryTexts sheets[] = {
      Plate(kTypePlate, "", "20", "1/4", "96", "20'-0", "A36"),
      Plate(kTypePlate, "", "20", "3/8", "96", "20'-0", "A36"),
      Plate(kTypePlate, "", "20", "1/2", "96", "20'-0", "A36"),
      Plate(kTypePlate, "", "10", "3/4", "96", "20'-0", "A36"),
      Plate(kTypePlate, "", "10", "1", "96", "20'-0", "A36"),
      Plate(kTypeCheckeredPlate, "", "10", "1/4", "48", "10'-0", "A36"),
  };
  for (const TMaterialEntryTexts& sheet : sheets) {
    const TMaterialItem item = SampleLine(sheet);
    StockPlateRecord plate;
    plate.mattype = item.MaterialType;
    plate.quantity = item.Quantity;
    plate.descrip1 = item.Desc1;
    plate.descrip2 = item.Desc2;
    plate.descrip3 = item.Desc3;
    plate.length = item.ItemLength;
    plate.grade_prefix = item.GradePrefix;
    plate.grade = item.Grade;
    plate.grade_suffix = item.GradeSuffix;
    plate.cut_or_kerf = 2;
    values.Plates.push_back(plate);
  }
  return values;
}

// "2024-03-05" gives "March 5, 2024", the day without its leading zero; "2023-02-29" throws, as
// that year has no such day.
std::string ReleaseDateText(const std::string& isoDate) {
  static const char* const kMonths[] = {"January",   "February", "March",    "April",
                                        "May",       "June",     "July",     "August",
                                        "September", "October",  "November", "December"};
  // Gives -1 at the first character that is no digit, which the range tests below refuse. The
  // range asked for must lie inside the text.
  const auto digits = [&](std::size_t from, std::size_t count) {
    int value = 0;
    for (std::size_t i = from; i < from + count; ++i) {
      const char c = isoDate[i];
      if (c < '0' || c > '9') return -1;
      value = value * 10 + (c - '0');
    }
    return value;
  };
  // Length and dashes are tested before any digit is read, so a short text is not read past its
  // end; a wrong shape leaves year, month and day at -1.
  const bool shaped = isoDate.size() == 10 && isoDate[4] == '-' && isoDate[7] == '-';
  const int year = shaped ? digits(0, 4) : -1;
  const int month = shaped ? digits(5, 2) : -1;
  const int day = shaped ? digits(8, 2) : -1;
  // February stands at 29 for every year; the last condition of the test below takes that day away
  // in common years, so 1900-02-29 is refused and 2000-02-29 passes.
  static const int kDaysInMonth[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
  // The month's range has to be tested before kDaysInMonth is indexed with it: for month 13 the
  // test ends early and the array is not read.
  if (year < 1 || month < 1 || month > 12 || day < 1 || day > kDaysInMonth[month - 1] ||
      (month == 2 && day == 29 && !leap))
    throw KvError("The release date \"" + isoDate + "\" is not a date of the form YYYY-MM-DD.");
  return std::string(kMonths[month - 1]) + " " + std::to_string(day) + ", " + std::to_string(year);
}

void WriteInstallationMedia(const TMediaPrograms& programs, const TUserGuideFiles& guide,
                            const std::string& iconSvg, const std::string& releaseDate,
                            const std::string& mediaFolder) {
  // Done first, so that a bad date throws before the media folder is made or its old archives are
  // deleted.
  const std::string releaseText = ReleaseDateText(releaseDate);
  ForceDirectoriesWithRetries(mediaFolder);
  // Clears the archives of an earlier run, so those found afterwards come from this one. The mask
  // does not match the version file or Quillet.
  DeleteFilesByMask(mediaFolder, "*.Morvane");
  const std::string work = UniqueSubfolderPath(mediaFolder);
  try {
    // One: the programs at the system folder's root and the templates.
    const std::string one = work + "/One";
    ForceDirectoriesWithRetries(one);
    CopyProgram(programs.Launcher, one + "/Oru.Exe");
    CopyProgram(programs.Uninstaller, one + "/Remove.Exe");
    CopyProgram(programs.Remover, one + "/Dravik.Exe");
    CopyProgram(programs.Main32, one + "/Oru32.Exe");
    CopyProgram(programs.Main64, one + "/Oru64.Exe");
    // The files of the first archive must all be saved before AddToArchive packs the folder below;
    // one saved later would be missing from it.
    SaveFileAtomically(one + "/Length.Tmp", EncodeLengthNestingValues(ShopDefaultLengthNestingValues()));
    SaveFileAtomically(one + "/Plate.Tmp",
                       PlateNestingValuesBytes(ShopDefaultPlateNestingValues(), "Plate.Tmp"));
    SaveFileAtomically(one + "/MkScheme.Tmp", "N");
    AddToArchive(one, mediaFolder + "/One.Morvane");

    // The sample jobs, written into a data tree of their own.
    const std::string data = work + "/Data";
    // Has to come before the sample jobs, because WriteSampleJob reads the job list of its folder
    // and throws when it cannot.
    LayOutNewSystemFolder(data, ThisBuildsSystemVersion());
    WriteInventoryFolderJobs(data);
    WriteSamplesFolderJobs(data);
    // Only the two job folders are packed, each into its own archive; the rest of the scratch tree
    // goes with the work folder.
    AddToArchive(GetFolderDirectory(data, kInventoryFolderNumber), mediaFolder + "/Sample-I.Morvane");
    AddToArchive(GetFolderDirectory(data, kSamplesFolderNumber), mediaFolder + "/Sample-S.Morvane");

    // Two: an example of the import's delimited format, from a sample job.
    const std::string two = work + "/Two";
    ForceDirectoriesWithRetries(two);
    TExportJobSettings settings;
    // The same price units SampleLine used when it checked the lines.
    settings.PriceUnits = InitialPriceUnits();
    TExportOptions options;
    // A quote inside a field is doubled: a text of 3/4" is written as "3/4""" between its
    // encapsulating quotes.
    options.DelimitingMethod = TExportDelimitingMethod::CommaDelimitedQuoteEncapsulatorWithQuoteDoubling;
    ExportJobToDelimitedFile(data, kSamplesFolderNumber, 1, settings, two + "/DelimitedExampleStandard.Csv",
                             options);
    AddToArchive(two, mediaFolder + "/Two.Morvane");

    const std::string document = work + "/Document";
    ForceDirectoriesWithRetries(document);
    SaveFileAtomically(document + "/UserGuide.Htm", guide.Html);
    SaveFileAtomically(document + "/UserGuide.Pdf", guide.Pdf);
    // Pictures go directly beside the HTML under the names it uses. Each name must be a plain file
    // name, since no subfolder is made for one.
    for (const auto& [name, bytes] : guide.Pictures) SaveFileAtomically(document + "/" + name, bytes);
    SaveFileAtomically(document + "/" + kSystemIconFileName, iconSvg);
    AddToArchive(document, mediaFolder + "/Document.Morvane");

    const TSystemVersion version = ThisBuildsSystemVersion();
    // Three CRLF lines: version number, version text, and the date as ReleaseDateText wrote it.
    // The file lies beside the archives, so it can be read without opening one.
    SaveFileAtomically(
        mediaFolder + "/" + kVersionFileName,
        std::to_string(version.Version) + "\r\n" + version.VersionText + "\r\n" + releaseText + "\r\n");
    // Goes to the media's root beside the archives, because the setup program takes the folder it
    // is started from as its source when it gets no folders as arguments.
    CopyProgram(programs.Setup, mediaFolder + "/Quillet");
  } catch (...) {
    // Catches every exception, not just KvError, so no failure above skips this removal, and the
    // bare throw passes the same exception on. Archives already finished stay in the media folder.
    DeleteFolderTree(work);
    throw;
  }
  DeleteFolderTree(work);
}

}  // namespace kv
