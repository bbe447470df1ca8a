// A job's item files, type-presence and entry-order files of older versions.
#include "maintenance/item_file_upgrade.h"

#include <gtest/gtest.h>

#include "job_fixture.h"
#include "old_data_builders.h"
#include "shared/kv_error.h"

namespace kv {
namespace {

using test::ItemFileBytes;
using test::OldLine;
using test::RecordBytes;
using test::RecordWidths;

// Widths from the layout tables: 8.0-12.4 and the current record.
constexpr RecordWidths kOldRolled{2, 2, 0, 0, 1, false};
constexpr RecordWidths kNowRolled{2, 2, 0, 12, 1, true};
constexpr RecordWidths kOldRoundTube{2, 2, 0, 0, 0, false};
constexpr RecordWidths kNowRoundTube{2, 2, 0, 12, 0, true};
constexpr RecordWidths kNowOther{1, 0, 0, 12, 1, true};  // main member, misc item

// Sets only the mark and Desc1; the other fields keep the defaults of OldLine. An expected line
// therefore has to clear by hand whatever the upgrade does not carry over.
OldLine Line(const std::string& mark, int desc1) {
  OldLine line;
  line.mark = mark;
  line.desc1 = desc1;
  return line;
}

// The current record of a line whose size fields after Desc1 the type drops.
OldLine Dropped(OldLine line) {
  // The line came in by value, so the caller's own copy keeps its sizes.
  line.desc2 = 0;
  line.desc3 = 0;
  return line;
}

// 21 bytes: dimension system and 20 flags by old number.
std::string OldTypes(char system, std::initializer_list<int> present) {
  // A type's number is also its index, since byte 0 holds the dimension system: OldTypes('E', {1,
  // 16}) puts '1' at bytes 1 and 16. Numbers must stay within 1 to 20, as nothing checks them
  // against the length.
  std::string bytes(21, '0');
  bytes[0] = system;
  for (int t : present) bytes[static_cast<std::size_t>(t)] = '1';
  return bytes;
}

std::string NewTypes(char system, std::initializer_list<int> present) {
  // Four flags more than the old file, so types 21 to 24 fit; number and index agree here too.
  std::string bytes(25, '0');
  bytes[0] = system;
  for (int t : present) bytes[static_cast<std::size_t>(t)] = '1';
  return bytes;
}

// Upgrades job 3 each time, which is why the tests' file names end in _0003.
class ItemFileUpgrade : public test::OldJobFixture {
 protected:
  void Upgrade(OldItemLayout layout) { UpgradeJobItemFiles(layout, Root(), kFolder, 3); }
};

// Only the number changes, from 16 to 17: the flag moves one byte on and 0x10 in the entry order
// becomes 0x11, while the records stay in Tr_0003 and type 1 keeps its number.
TEST_F(ItemFileUpgrade, RoundTubeOfVersion12KeepsItsFileAndBecomesType17) {
  Write("Types_0003", OldTypes('E', {1, 16}));
  Write("Unsort_0003", "\x01\x10\x01");
  Write("Ww_0003", ItemFileBytes({RecordBytes(Line("B1", 1200), kOldRolled),
                                  RecordBytes(Line("B2", 1201), kOldRolled)}));
  Write("Tr_0003", ItemFileBytes({RecordBytes(Line("T1", 600), kOldRoundTube)}));
  Upgrade(OldItemLayout::From80To124);
  EXPECT_EQ(Read("Tr_0003"), ItemFileBytes({RecordBytes(Line("T1", 600), kNowRoundTube)}));
  EXPECT_EQ(Read("Ww_0003"), ItemFileBytes({RecordBytes(Line("B1", 1200), kNowRolled),
                                            RecordBytes(Line("B2", 1201), kNowRolled)}));
  EXPECT_EQ(Read("Types_0003"), NewTypes('E', {1, 17}));
  EXPECT_EQ(Read("Unsort_0003"), "\x01\x11\x01");
}

TEST_F(ItemFileUpgrade, MainMembersAndMiscItemsLeaveTheHPAndMTFilesInEntryOrder) {
  // The n-th entry of a type stands for the n-th record of its file. The first 4 is MM1, which
  // becomes 24 (0x18), and the second is H1, which stays 4. The first 7 is misc, which becomes 23
  // (0x17), and the last is T1. The bolt's 20 (0x14) becomes 22 (0x16).
  Write("Types_0003", OldTypes('M', {4, 7, 20}));
  // Entry order: main member, HP, misc item, bolt, MT.
  Write("Unsort_0003", std::string("\x04\x04\x07\x14\x07", 5));
  Write("Hp_0003",
        ItemFileBytes({RecordBytes(Line("MM1", 100), kOldRolled), RecordBytes(Line("H1", 14), kOldRolled)}));
  Write("Mt_0003",
        ItemFileBytes({RecordBytes(Line("misc", 100), kOldRolled), RecordBytes(Line("T1", 9), kOldRolled)}));
  Write("Sb_0003", ItemFileBytes({RecordBytes(Line("bolt", 6), {1, 0, 0, 0, 0, false})}));
  Upgrade(OldItemLayout::From80To124);
  // Lines that move to another file lose Desc2 and Desc3; H1 and T1, which stay, are expected with
  // theirs.
  OldLine mainMember = Dropped(Line("MM1", 100));
  OldLine misc = Dropped(Line("misc", 100));
  EXPECT_EQ(Read("Ma_0003"), ItemFileBytes({RecordBytes(mainMember, kNowOther)}));
  EXPECT_EQ(Read("Hp_0003"), ItemFileBytes({RecordBytes(Line("H1", 14), kNowRolled)}));
  EXPECT_EQ(Read("Mi_0003"), ItemFileBytes({RecordBytes(misc, kNowOther)}));
  EXPECT_EQ(Read("Mt_0003"), ItemFileBytes({RecordBytes(Line("T1", 9), kNowRolled)}));
  OldLine bolt = Dropped(Line("bolt", 6));
  bolt.camber = 0;
  EXPECT_EQ(Read("Sb_0003"), ItemFileBytes({RecordBytes(bolt, {1, 0, 0, 12, 0, true})}));
  EXPECT_EQ(Read("Unsort_0003"), std::string("\x18\x04\x17\x16\x07", 5));
  // Flags 4 and 7 stay set because H1 and T1 remain in their files.
  EXPECT_EQ(Read("Types_0003"), NewTypes('M', {4, 7, 22, 23, 24}));
}

// When its last line moves out, the HP file must go and flag 4 with it, not stay behind empty.
TEST_F(ItemFileUpgrade, AJobWhoseOnlyHPLineIsAMainMemberHasNoHPFile) {
  Write("Types_0003", OldTypes('E', {4}));
  Write("Unsort_0003", "\x04");
  Write("Hp_0003", ItemFileBytes({RecordBytes(Line("MM1", 100), kOldRolled)}));
  Upgrade(OldItemLayout::From80To124);
  EXPECT_FALSE(Exists("Hp_0003"));
  EXPECT_TRUE(Exists("Ma_0003"));
  EXPECT_EQ(Read("Types_0003"), NewTypes('E', {24}));
}

TEST_F(ItemFileUpgrade, FilesThatDisagreeOrAreMissingAreRefusedBeforeAnythingIsWritten) {
  // Two HP records, so an entry order with one 4 is too short and one with three is too long.
  const std::string hp =
      ItemFileBytes({RecordBytes(Line("MM1", 100), kOldRolled), RecordBytes(Line("H1", 14), kOldRolled)});
  const std::string ww = ItemFileBytes({RecordBytes(Line("B1", 1200), kOldRolled)});
  struct Case {
    const char* name;
    std::string types, unsort;
    bool writeHp, writeWw;
    const char* says;
  } cases[] = {
      {"entry order leaves out an HP line", OldTypes('E', {1, 4}), "\x01\x04", true, true, "holds 2 lines"},
      {"entry order lists an HP line too many", OldTypes('E', {1, 4}), "\x01\x04\x04\x04", true, true,
       "more"},
      {"a listed file is missing", OldTypes('E', {1, 4}), "\x01\x04\x04", true, false, "missing"},
      {"entry order holds no material type", OldTypes('E', {1}), "\x01\x63", false, true, "entry-order"},
      {"type-presence file too short", "E1", "\x01", false, true, "holds 2 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this, the Ww file of the case before would still be there for the case that needs it
    // missing.
    std::filesystem::remove_all(Folder());
    std::filesystem::create_directories(Folder());
    Write("Types_0003", c.types);
    Write("Unsort_0003", c.unsort);
    if (c.writeHp) Write("Hp_0003", hp);
    if (c.writeWw) Write("Ww_0003", ww);
    try {
      Upgrade(OldItemLayout::From80To124);
      // Reached only when nothing was thrown; the checks below still run and show what was
      // changed.
      ADD_FAILURE() << "converted";
    } catch (const KvError& e) {
      EXPECT_NE(e.Message().find(c.says), std::string::npos) << e.Message();
    }
    // Every input must be unchanged byte for byte. In the case of the missing Ww file the HP file
    // is sound, so converting file by file without checking all of them first would show here.
    EXPECT_EQ(Read("Types_0003"), c.types);
    EXPECT_EQ(Read("Unsort_0003"), c.unsort);
    if (c.writeHp) {
      EXPECT_EQ(Read("Hp_0003"), hp);
    }
    if (c.writeWw) {
      EXPECT_EQ(Read("Ww_0003"), ww);
    }
    EXPECT_FALSE(Exists("Ma_0003"));
  }
  // Works on the folder the last case left; a later layout needs the type-presence file as well.
  std::filesystem::remove(File("Types_0003"));
  EXPECT_THROW(Upgrade(OldItemLayout::Of125), KvError);
}

TEST_F(ItemFileUpgrade, LaterLayoutsRewriteOnlyTheItemFiles) {
  OldLine line = Line("P1", 8);
  line.suffix = "GR50";
  Write("Types_0003", NewTypes('I', {10, 13}));
  // Two entries but only one record in the files, and the upgrade is still expected to succeed.
  Write("Unsort_0003", "\x0a\x0d");
  Write("Pl_0003", ItemFileBytes({RecordBytes(line, {1, 2, 0, 10, 0, false})}));
  // The explicit length keeps both zero bytes; a plain literal would end at the first.
  Write("Bb_0003", std::string("\0\0", 2));  // a file of no records
  Upgrade(OldItemLayout::From130To151);
  // Desc2 and the suffix survive; Desc3 and the camber are expected as 0.
  OldLine plate = line;
  plate.desc3 = 0;
  plate.camber = 0;
  EXPECT_EQ(Read("Pl_0003"), ItemFileBytes({RecordBytes(plate, {1, 2, 0, 12, 1, true})}));
  EXPECT_EQ(Read("Bb_0003"), std::string("\0\0", 2));
  EXPECT_EQ(Read("Types_0003"), NewTypes('I', {10, 13}));
  EXPECT_EQ(Read("Unsort_0003"), "\x0a\x0d");
}

}  // namespace
}  // namespace kv
