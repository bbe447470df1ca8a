// A report's remembered printer: the 172-byte record, capture and apply
// through a print system in memory, the fall-backs, and which queues take labels.
#include "reports/printer_control.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "fake_printer_device.h"
#include "reports/dot_matrix_printers.h"
#include "shared/kv_error.h"
#include "support/error_message_of.h"
#include "support/fake_sleeper.h"
#include "support/scripted_user_messages.h"
#include "support/temp_folder.h"

namespace kv {
namespace {

using test::FakePrinter;
using test::FakePrinterDevice;

// The starting point that the later tests compare against. Bin, paper width, paper length and
// scale are left at their defaults, so a test can tell whether applying a file touched them.
TDeviceModeFields LaserSettings() {
  TDeviceModeFields f;
  f.Orientation = 1;
  f.PaperSize = 1;
  f.DuplexMode = 1;
  f.Collation = 0;
  f.ColorSetting = 2;
  f.PrintQuality = 600;
  f.YResolution = 600;
  return f;
}

// The order matters, since the tests use the indexes: 0 is current at the start, 1 is the
// dot-matrix queue, and 2 is the one that gets captured, restored or made unreachable.
FakePrinterDevice ThreePrinters() {
  return FakePrinterDevice({{"Office_Laser", LaserSettings(), {}},
                            {"Epson_LQ-590", {}, {{"Tractor", 8}}},
                            {"Plotter", LaserSettings(), {}}});
}

// Pins the byte layout, since a round trip alone would also pass if encoder and decoder changed
// together. The name takes 64 UTF-16 units, low byte first, in bytes 0 to 127; eleven 4-byte
// integers follow, which makes 128 + 44 = 172.
TEST(PrinterSettingsRecord, HasTheLayoutOfTheFileByteForByte) {
  TPrinterSettingsRecord r;
  r.PrinterName = "Lab\xC3\xA9l";  // "Labél" in UTF-8
  r.Orientation = 2;
  r.BinNum = -1;
  r.PaperSize = 1;
  r.PaperWidth = 2159;
  r.PaperLength = 2794;
  r.PrintQuality = -4;
  const std::string bytes = EncodePrinterSettingsRecord(r);
  // An assertion that stops the test, because substr on a shorter string would throw below.
  ASSERT_EQ(bytes.size(), 172u);
  // The two UTF-8 bytes of the accented letter become the single unit E9 00. The length of 10 is
  // given because the literal contains zero bytes.
  EXPECT_EQ(bytes.substr(0, 10), std::string("L\0a\0b\0\xE9\0l\0", 10));
  // Units 5 to 63 are blanks, not zeros: the name is padded to its full width.
  for (std::size_t k = 5; k < 64; ++k) EXPECT_EQ(bytes.substr(2 * k, 2), std::string(" \0", 2)) << k;
  EXPECT_EQ(bytes.substr(128, 4), std::string("\x02\0\0\0", 4));
  EXPECT_EQ(bytes.substr(132, 4), "\xFF\xFF\xFF\xFF");
  // Low byte first: 2159 is 0x086F and gives 6F 08, 2794 is 0x0AEA and gives EA 0A.
  EXPECT_EQ(bytes.substr(140, 8), std::string("\x6F\x08\0\0\xEA\x0A\0\0", 8));
  // Negative values are stored in two's complement, so -4 becomes FC FF FF FF.
  EXPECT_EQ(bytes.substr(164, 4), "\xFC\xFF\xFF\xFF");

  TPrinterSettingsRecord back;
  ASSERT_TRUE(DecodePrinterSettingsRecord(bytes, back));
  // Also shows that decoding drops the padding blanks, as the name has to equal the short one.
  EXPECT_EQ(back, r);
}

// All 64 units may hold name characters, with no terminator kept back: of 70 letters, 64 return.
// The size must be exactly 172 bytes, so one byte less, one more and none at all are refused.
TEST(PrinterSettingsRecord, CutsALongNameAtSixtyFourUnitsAndRefusesOtherSizes) {
  TPrinterSettingsRecord r;
  r.PrinterName = std::string(70, 'Q');
  TPrinterSettingsRecord back;
  ASSERT_TRUE(DecodePrinterSettingsRecord(EncodePrinterSettingsRecord(r), back));
  EXPECT_EQ(back.PrinterName, std::string(64, 'Q'));

  const std::string bytes = EncodePrinterSettingsRecord(r);
  for (const std::string& damaged : {bytes.substr(0, 171), bytes + "x", std::string()})
    EXPECT_FALSE(DecodePrinterSettingsRecord(damaged, back)) << damaged.size();
}

// Gives the tests a settings folder of their own, with one path for a report's own file and one
// for the default file. Neither file exists until a test writes it.
class PrinterControlTest : public ::testing::Test {
 protected:
  test::TempFolder folder;
  test::FakeSleeper sleeper;
  // The user's settings folder, a folder of the test's below its own.
  bool made = std::filesystem::create_directory(folder / "Settings");
  std::string own = folder / "Settings/Nested.Rec";
  std::string deflt = folder / "Settings/DefReprt.Rec";
};

TEST_F(PrinterControlTest, CapturedSettingsComeBackThroughTheFile) {
  FakePrinterDevice device = ThreePrinters();
  ASSERT_TRUE(ChangePrinterIndex(device, 2, true));
  SetOrientation(device, 2);
  SetBinNumAndPaperSize(device, 3, 0, 2100, 2970);
  SavePrinterSettings(device, own, deflt);
  EXPECT_EQ(test::ReadFileBytes(own), test::ReadFileBytes(deflt));
  const TDeviceModeFields saved = device.DeviceMode();

  // Puts the printer's settings back and makes another printer current, so what is found after
  // loading can only come from the file.
  device.Printer(2).Settings = LaserSettings();
  ChangePrinterIndex(device, 0, true);
  ASSERT_TRUE(LoadPrinterSettings(device, own, deflt));
  EXPECT_EQ(device.PrinterIndex(), 2);
  EXPECT_EQ(device.DeviceMode(), saved);
  EXPECT_EQ(CurrentOrientation(device), 2);
  std::int32_t size, width, length;
  GetPaperSize(device, size, width, length);
  // In the order size, width, length, bin, whereas the setter above took the bin first.
  EXPECT_EQ(std::vector<int>({size, width, length, CurrentBinNum(device)}),
            std::vector<int>({0, 2100, 2970, 3}));
}

TEST_F(PrinterControlTest, AMissingQueueFallsBackToTheDefaultFileAndADamagedFileIsNotApplied) {
  FakePrinterDevice device = ThreePrinters();
  TPrinterSettingsRecord gone;
  // No printer of the device has this name, so applying the own file returns false and leaves
  // index 0 current. LoadPrinterSettings then goes on to the default file.
  gone.PrinterName = "Removed_Queue";
  WritePrinterSettingsRecordFile(own, gone);
  TPrinterSettingsRecord plotter;
  plotter.PrinterName = "Plotter";
  plotter.Orientation = 2;
  WritePrinterSettingsRecordFile(deflt, plotter);

  EXPECT_FALSE(ApplyPrinterSettingsFile(device, own));
  EXPECT_EQ(device.PrinterIndex(), 0);
  EXPECT_TRUE(LoadPrinterSettings(device, own, deflt));
  EXPECT_EQ(device.PrinterIndex(), 2);
  EXPECT_EQ(CurrentOrientation(device), 2);

  // Only 100 of the 172 bytes: a cut record is refused just like the file that does not exist.
  test::WriteFileBytes(own, test::ReadFileBytes(deflt).substr(0, 100));
  EXPECT_FALSE(ApplyPrinterSettingsFile(device, own));
  EXPECT_FALSE(ApplyPrinterSettingsFile(device, folder / "none.Rec"));
}

TEST_F(PrinterControlTest, OnlyTheValuesTheFileCarriesAreApplied) {
  struct Case {
    const char* what;
    TPrinterSettingsRecord record;
    TDeviceModeFields expected;
  };
  // The cases start from this record, whose untouched fields must change nothing on the printer.
  // Quality is set to 0 here, the value that leaves the printer's 600 in place.
  TPrinterSettingsRecord base;
  base.PrinterName = "Office_Laser";
  base.PrintQuality = 0;
  std::vector<Case> cases;
  {
    Case c{"orientation -1 and quality 0 leave both alone", base, LaserSettings()};
    cases.push_back(c);
  }
  {
    Case c{"no paper and bin 3 sets the bin alone", base, LaserSettings()};
    c.record.BinNum = 3;
    c.expected.BinNum = 3;
    cases.push_back(c);
  }
  {
    // Size 9 comes with a width and length of 0, and these are applied too, so no measurements
    // from an earlier paper stay behind with the new size.
    Case c{"paper without a bin sets size, width and length together", base, LaserSettings()};
    c.record.PaperSize = 9;
    c.expected.PaperSize = 9;
    c.expected.PaperWidth = 0;
    c.expected.PaperLength = 0;
    cases.push_back(c);
  }
  {
    // Zero is what marks the quality as not carried, not the sign: -1 replaces the printer's 600.
    Case c{"a negative quality level is applied", base, LaserSettings()};
    c.record.PrintQuality = -1;
    c.record.Collation = 1;
    c.record.Scale = 90;
    c.expected.PrintQuality = -1;
    c.expected.Collation = 1;
    c.expected.Scale = 90;
    cases.push_back(c);
  }
  for (const Case& c : cases) {
    // A fresh device for each case, so that a value applied by one cannot show in the next.
    FakePrinterDevice device = ThreePrinters();
    WritePrinterSettingsRecordFile(own, c.record);
    EXPECT_TRUE(ApplyPrinterSettingsFile(device, own)) << c.what;
    EXPECT_EQ(device.DeviceMode(), c.expected) << c.what;
  }
}

TEST_F(PrinterControlTest, SavingWithoutADefaultNameWritesTheOwnFileOnly) {
  FakePrinterDevice device = ThreePrinters();
  SavePrinterSettings(device, own, "");
  TPrinterSettingsRecord r;
  ASSERT_TRUE(ReadPrinterSettingsFile(own, r));
  EXPECT_EQ(r.PrinterName, "Office_Laser");
  // The printer's settings name neither a bin nor a paper width. The record then holds -1 for the
  // bin and 0 for the width.
  EXPECT_EQ(r.BinNum, -1);
  EXPECT_EQ(r.PaperWidth, 0);
  EXPECT_FALSE(ReadPrinterSettingsFile(deflt, r));
}

TEST_F(PrinterControlTest, AnUnreachablePrinterLeavesTheDefaultCurrentAndAnInvalidIndexRaises) {
  FakePrinterDevice device = ThreePrinters();
  device.Printer(2).Unreachable = true;
  // Three printers make 0 to 2 the valid indexes. Both -1 and 3 raise, whatever the last argument
  // says.
  EXPECT_EQ(test::MessageOf([&] { ChangePrinterIndex(device, -1, true); }),
            "ChangePrinterIndex called with invalid printer index.");
  EXPECT_THROW(ChangePrinterIndex(device, 3, false), KvError);

  test::ScriptedUserMessages messages;
  messages.Answer(MessageButton::Ok);
  // With true the user gets a message, and with false, further down, the count of messages stays
  // at 1. Either way the result is false and the printer at index 0 is current afterwards.
  EXPECT_FALSE(ChangePrinterIndex(device, 2, true));
  EXPECT_EQ(device.PrinterIndex(), 0);
  ASSERT_EQ(messages.Texts().size(), 1u);
  EXPECT_EQ(messages.Texts()[0].substr(0, 60),
            "A handle to the requested printer, Plotter, could not be obt");
  EXPECT_FALSE(ChangePrinterIndex(device, 2, false));
  EXPECT_EQ(messages.Texts().size(), 1u);
}

TEST_F(PrinterControlTest, GettersAndSettersRaiseTheirOwnTextWithoutAPrinter) {
  // A device with no printers at all. Getters and setters raise, each with its own wording, while
  // the selection just returns false.
  FakePrinterDevice none({});
  EXPECT_EQ(test::MessageOf([&] { CurrentOrientation(none); }),
            "CurrentOrientation could not get a handle to the printer.");
  EXPECT_EQ(test::MessageOf([&] { SetColorMode(none, 2); }),
            "SetColorMode could not get a handle to printer.");
  EXPECT_FALSE(SelectDotMatrixPrinter(none));
}

// A name is cut into words at separators and changes of case. So "GenericTextOnly" matches, but
// "GenericTextonly" does not, as "Textonly" stays one word. "Shipping_9" and "Spin24" contain
// "pin" inside a word and are refused. Order counts as well: the last case has its two words the
// wrong way round.
TEST(DotMatrixPrinters, AreRecognisedByWholeWordsOfTheQueueName) {
  struct Case {
    const char* name;
    bool dotMatrix;
  };
  const Case cases[] = {
      {"Generic-Text-Only", true},
      {"generic text only", true},
      {"Epson_LQ-590", true},
      {"EPSON FX-890", true},
      {"Oki-Data Micro 320", true},
      {"Okidata_Micro_390", true},
      {"Panasonic 24-pin", true},
      {"Star 9pin", true},
      {"Shipping_9", false},
      {"Spin24", false},
      {"Office_Laser", false},
      {"Textonly", false},
      {"Epson_Stylus", false},
      // A change of case begins a word, as a space would.
      {"GenericTextOnly", true},
      {"GENERICTextONLY", true},
      {"EpsonLQ", true},
      {"EpsonLQ590", true},
      {"Star9Pin", true},
      {"OKIDataMicroline", true},
      {"OkidataMicroline320", true},
      {"sHIPPINg_9", false},
      {"HPLaserJet", false},
      {"GenericTextonly", false},
      {"GenericText", false},
      // The Microline product line: MICRO begins the word.
      {"Okidata Microline 320", true},
      {"Okidata_Microline_320_Turbo", true},
      {"OKI DATA MICROLINE 390", true},
      {"OKI_DATA_MICROLINE", true},
      {"Okidata_ML320", false},
      {"Oki Microline 320", false},
      {"Okidata C532 Micro", false},
      {"MicroOkidata", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsDotMatrixPrinterName(c.name), c.dotMatrix) << c.name;

  // For a name that says nothing, a bin with the whole word Tractor decides; "Tractors-Sheet" is
  // not enough. The second check uses the same bins with a name that rules the queue out, so there
  // the name wins over the bins.
  const std::vector<TPrinterBin> tractor{{"Upper", 1}, {"Tractor Feed", 8}};
  EXPECT_TRUE(IsDotMatrixPrinterQueue("Shop_Printer", tractor));
  EXPECT_FALSE(IsDotMatrixPrinterQueue("Epson_Stylus_Photo", tractor));
  EXPECT_FALSE(IsDotMatrixPrinterQueue("Shop_Printer", {{"Tractors-Sheet", 1}}));
}

TEST(DotMatrixPrinters, SelectionTriesTheDefaultFirstThenTheListInOrder) {
  FakePrinterDevice device = ThreePrinters();
  EXPECT_TRUE(SelectDotMatrixPrinter(device));
  EXPECT_EQ(device.PrinterIndex(), 1);

  // The last argument makes B, at index 1, the default. B is tried first and then A, which is why
  // the search ends on index 0; trying B again from the list would end on 1.
  FakePrinterDevice lasers({{"A", LaserSettings(), {}}, {"B", LaserSettings(), {}}}, 1);
  EXPECT_FALSE(SelectDotMatrixPrinter(lasers));
  EXPECT_EQ(lasers.PrinterIndex(), 0);  // the last printer tried
}

TEST(DotMatrixPrinters, AreListedWithoutChangingTheCurrentPrinter) {
  // Index 1 qualifies by its name, 2 by its tractor bin alone, and 3 by a name whose words are
  // marked by case changes.
  FakePrinterDevice device({{"Office_Laser", LaserSettings(), {}},
                            {"Epson_LQ-590", {}, {}},
                            {"Shop", LaserSettings(), {{"Tractor", 8}}},
                            {"GenericTextOnly", {}, {}}});
  ASSERT_TRUE(ChangePrinterIndex(device, 0, false));
  EXPECT_EQ(DotMatrixPrinterIndexes(device), (std::vector<int>{1, 2, 3}));
  // The listing looks at names and bins of all queues, yet the printer selected before it must
  // still be current.
  EXPECT_EQ(device.PrinterIndex(), 0);

  FakePrinterDevice none({}, 0);
  EXPECT_TRUE(DotMatrixPrinterIndexes(none).empty());
}

}  // namespace
}  // namespace kv
