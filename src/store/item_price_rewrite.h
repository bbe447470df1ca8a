#pragma once
// Rewriting the prices of an item file's records where they stand, for the
// pricing run: every other byte of the file stays as it was, so the
// entry-order file and the sorted copies still name the same records.
//
// A record's last eleven bytes are its whole price (two bytes, high byte
// first) and the nine one-byte hundredths and hours fields; only the whole
// price and the price hundredths (the first three of them) change. Records
// are stepped over by the lengths their two header bytes give (item codec).
//
// The file is read whole, changed in memory and saved crash-safe under the
// caller's job lock (atomic_file_save.h): a crash or a full disk leaves the
// old prices or the new ones, never a half-written file.
#include <optional>
#include <string>
#include <vector>

namespace kv {

struct TItemPrice {
  int Whole = 0;       // 0..9999 as the pricing run types them; the record holds 0..65535
  int Hundredths = 0;  // 0..99
  bool operator==(const TItemPrice&) const = default;
};

// Puts prices[k] into record k (counting from 0) of the item file's bytes;
// records without a value, and those past the end of prices, keep theirs.
// Stops at the first record the bytes cannot hold (a damaged header, a
// record cut short, or the count reached), leaving it and all after it
// untouched, and returns the number of records it could step over. Raises
// KvError, changing nothing, for a price a record cannot hold or bytes too
// short to hold the count (item_file_count.h); name is for messages.
int PatchItemFilePrices(std::string& bytes, int materialType,
                        const std::vector<std::optional<TItemPrice>>& prices, const std::string& name);

// The same on the file at path, one of a job's folder
// (<root>/Data/Data_0007/<name>): read, changed, and saved crash-safe when a
// byte changed, through that folder opened beneath the data tree for it.
// Raises the file layer's failures (the file is then as it was), and
// KvFolderMovedError, naming the folder, when it cannot be opened so or has
// left its name by the end of the save (nothing is written outside it).
int RewriteItemFilePrices(const std::string& path, int materialType,
                          const std::vector<std::optional<TItemPrice>>& prices);

}  // namespace kv
