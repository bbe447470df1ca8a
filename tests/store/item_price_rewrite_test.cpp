// Prices rewritten in an item file where they stand: only the three price
// bytes of each record change, whatever the record's length, and a damaged
// record stops the walk with everything from it on left alone.
#include "store/item_price_rewrite.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <vector>

#include "shared/kv_error.h"
#include "store/item_files.h"
#include "store/job_paths.h"
#include "support/temp_folder.h"

namespace kv {
namespace {

TMaterialItem Item(int type, const std::string& mark, int quantity, const std::string& mill,
                   const std::string& remarks) {
  TMaterialItem item;
  item.MaterialType = type;
  item.PieceMark = mark;
  item.Quantity = quantity;
  item.Desc1 = 8;
  item.Desc2 = 40;
  item.ItemLength = 3840;
  item.GradePrefix = 'A';
  item.Grade = 36;
  item.MillMark = mill;
  item.Remarks = remarks;
  item.Sequence = "S001";
  item.WholePrice = 1;
  item.DecimalPrice = 2;
  item.WholeShop = 3;
  item.DecimalShop = 4;
  item.WholeCrane = 5;
  item.DecimalCrane = 6;
  return item;
}

// Records of differing lengths: short and long texts, one- and two-byte quantities.
std::vector<TMaterialItem> Items(int type) {
  return {Item(type, "A1", 3, "", ""),
          Item(type, "LONGPIECEMARK123456", 300, "MILL1234", std::string(30, 'r')),
          Item(type, "", 70000 % 65536, "H", "SHORT")};
}

TEST(PatchItemFilePrices, ChangesOnlyThePriceBytesOfTheChosenRecords) {
  for (int type :
       {kTypeW, kTypePlate, kTypeBarGrating, kTypeAngle, kTypeBolt, kTypeMiscItem, kTypeMainMember}) {
    SCOPED_TRACE(type);
    std::vector<TMaterialItem> items = Items(type);
    const std::string before = EncodeMaterialItemFile(type, items);
    std::string bytes = before;
    const std::vector<std::optional<TItemPrice>> prices = {TItemPrice{9999, 99}, std::nullopt,
                                                           TItemPrice{258, 7}};
    EXPECT_EQ(PatchItemFilePrices(bytes, type, prices, "Ww_0001"), 3);

    std::vector<TMaterialItem> expected = items;
    expected[0].WholePrice = 9999;
    expected[0].DecimalPrice = 99;
    expected[2].WholePrice = 258;
    expected[2].DecimalPrice = 7;
    EXPECT_EQ(bytes, EncodeMaterialItemFile(type, expected));
    int differing = 0;
    for (std::size_t k = 0; k < bytes.size(); ++k) differing += bytes[k] != before[k];
    EXPECT_LE(differing, 6);
  }
}

TEST(PatchItemFilePrices, StopsAtARecordItCannotStepOver) {
  std::vector<TMaterialItem> items = Items(kTypeW);
  const std::string whole = EncodeMaterialItemFile(kTypeW, items);
  std::vector<TMaterialItem> first = {items[0]};
  const std::size_t firstEnd = EncodeMaterialItemFile(kTypeW, first).size();
  const std::vector<std::optional<TItemPrice>> prices(3, TItemPrice{7, 7});

  std::string damaged = whole;
  damaged[firstEnd] = static_cast<char>(0xFF);  // a mark longer than any record's
  std::string patched = damaged;
  EXPECT_EQ(PatchItemFilePrices(patched, kTypeW, prices, "Ww_0001"), 1);
  EXPECT_EQ(patched.substr(firstEnd), damaged.substr(firstEnd));
  EXPECT_NE(patched.substr(0, firstEnd), damaged.substr(0, firstEnd));

  // A file cut short inside its last record.
  std::vector<TMaterialItem> firstTwo = {items[0], items[1]};
  const std::size_t secondEnd = EncodeMaterialItemFile(kTypeW, firstTwo).size();
  std::string cut = whole.substr(0, whole.size() - 1);
  EXPECT_EQ(PatchItemFilePrices(cut, kTypeW, prices, "Ww_0001"), 2);
  EXPECT_EQ(cut.substr(secondEnd), whole.substr(secondEnd, whole.size() - 1 - secondEnd));
}

TEST(PatchItemFilePrices, RefusesAPriceARecordCannotHold) {
  std::vector<TMaterialItem> items = Items(kTypeW);
  const std::string before = EncodeMaterialItemFile(kTypeW, items);
  for (TItemPrice bad : {TItemPrice{-1, 0}, TItemPrice{65536, 0}, TItemPrice{1, 100}, TItemPrice{1, -1}}) {
    std::string bytes = before;
    EXPECT_THROW(PatchItemFilePrices(bytes, kTypeW, {TItemPrice{5, 5}, bad}, "Ww_0001"), KvError);
    EXPECT_EQ(bytes, before);
  }
}

TEST(RewriteItemFilePrices, SavesTheFileWholeAndLeavesNothingBehind) {
  test::TempFolder root;
  // A job's folder, where the reader opens the folder that holds the file.
  const std::string folder = GetFolderDirectory(root.Path(), 1);
  std::filesystem::create_directories(folder);
  const std::string path = folder + "/Ww_0001";
  std::vector<TMaterialItem> items = Items(kTypeW);
  test::WriteFileBytes(path, EncodeMaterialItemFile(kTypeW, items));
  EXPECT_EQ(RewriteItemFilePrices(path, kTypeW, {TItemPrice{12, 50}}), 3);
  const TMaterialItemFile read = ReadMaterialItemFile(path, kTypeW, true);
  ASSERT_EQ(read.Items.size(), 3u);
  EXPECT_EQ(read.Items[0].WholePrice, 12);
  EXPECT_EQ(read.Items[0].DecimalPrice, 50);
  EXPECT_EQ(read.Items[1].WholePrice, 1);
  int entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++entries;
  EXPECT_EQ(entries, 1);
}

// A file too short to hold its count is damaged: the pricing run is told so,
// not answered "no records" as if the file were empty and its prices kept.
TEST(RewriteItemFilePrices, RefusesAFileTooShortToHoldItsCount) {
  test::TempFolder root;
  const std::string folder = GetFolderDirectory(root.Path(), 1);
  std::filesystem::create_directories(folder);
  const std::string path = folder + "/Ww_0001";
  test::WriteFileBytes(path, std::string(1, '\x01'));
  try {
    RewriteItemFilePrices(path, kTypeW, {TItemPrice{12, 50}});
    ADD_FAILURE() << "a file without its count was priced";
  } catch (const KvError& e) {
    EXPECT_EQ(e.Message(),
              "The following file is too short to hold its count of items and is damaged:\r\n" + path);
  }
  EXPECT_EQ(test::ReadFileBytes(path), std::string(1, '\x01'));
}

}  // namespace
}  // namespace kv
