#include "store/item_price_rewrite.h"

#include "files/atomic_file_save.h"
#include "files/retrying_file_ops.h"
#include "shared/kv_error.h"
#include "store/item_file_count.h"
#include "store/item_record_codec.h"
#include "store/opened_job_folder.h"

namespace kv {
namespace {

// The whole price and the nine one-byte fields that end every record.
constexpr std::size_t kPriceAndHoursBytes = 11;
// An item file of 65535 records of the longest kind is under 7 MB.
constexpr std::int64_t kLargestItemFile = 16 * 1024 * 1024;

}  // namespace

int PatchItemFilePrices(std::string& bytes, int materialType,
                        const std::vector<std::optional<TItemPrice>>& prices, const std::string& name) {
  for (const auto& price : prices) {
    if (!price) continue;
    if (price->Whole < 0 || price->Whole > 0xFFFF || price->Hundredths < 0 || price->Hundredths > 99)
      throw KvError("A price of " + std::to_string(price->Whole) + "." + std::to_string(price->Hundredths) +
                    " cannot be stored in an item record.");
  }
  const int count = ReadItemFileCount(bytes, name);
  std::size_t position = kItemFileCountBytes;
  int stepped = 0;
  while (stepped < count && bytes.size() - position >= 2) {
    ItemRecordHeader header;
    if (!DecodeItemRecordHeaderBytes(static_cast<unsigned char>(bytes[position]),
                                     static_cast<unsigned char>(bytes[position + 1]), header))
      break;
    const auto length = static_cast<std::size_t>(ItemRecordLength(materialType, header));
    if (length < kPriceAndHoursBytes || bytes.size() - position < length) break;
    const auto k = static_cast<std::size_t>(stepped);
    if (k < prices.size() && prices[k]) {
      const std::size_t at = position + length - kPriceAndHoursBytes;
      bytes[at] = static_cast<char>((prices[k]->Whole >> 8) & 0xFF);
      bytes[at + 1] = static_cast<char>(prices[k]->Whole & 0xFF);
      bytes[at + 2] = static_cast<char>(prices[k]->Hundredths);
    }
    position += length;
    ++stepped;
  }
  return stepped;
}

int RewriteItemFilePrices(const std::string& path, int materialType,
                          const std::vector<std::optional<TItemPrice>>& prices) {
  // Read and saved through the job's folder opened once for the rewrite: a
  // member's link at its name gets nothing of theirs read as the job's
  // prices, and nothing of the job written there.
  const OpenedJobFolder folder(JobFolderOfFile(path));
  return NamingTheJobFolder(folder, [&] {
    const std::string through = folder.PathOf(path);
    std::string bytes;
    if (!ReadFileStartWithRetries(through, -1, bytes, kLargestItemFile))
      throw KvError("The file " + path + " is too large to be an item file.");
    std::string patched = bytes;
    const int stepped = PatchItemFilePrices(patched, materialType, prices, path);
    if (patched != bytes) {
      SaveFileAtomically(through, patched);
      LookLastAtJobFolder(folder);
    }
    return stepped;
  });
}

}  // namespace kv
