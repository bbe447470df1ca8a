#pragma once
// A zip archive written front to back through one open file: for each entry
// its local header and its deflated data, then the central directory and the
// end record, with the zip64 records only where sizes, offsets or the number
// of entries need them. Every write goes through the platform's file calls,
// so that a test can make any of them fail.
//
// Entries as a Unix zip tool writes them: "made by" Unix, the permission bits
// in the external attributes, the time as local DOS time, a name flagged as
// UTF-8 only when it is UTF-8 and not plain ASCII (other bytes are kept as
// they are). Failures raise ArchiveError naming the archive.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kv {

class ZipStreamWriter {
 public:
  // Writes to fd (open for writing, at its start); archivePath names the
  // archive in messages. level is zlib's deflate level.
  ZipStreamWriter(int fd, std::string archivePath, int level);

  void AddFolder(const std::string& name, std::int64_t modificationTime);
  void AddFile(const std::string& name, std::string_view bytes, std::int64_t modificationTime,
               unsigned permissions);
  // Writes the central directory and the end records; returns the archive's
  // size in bytes.
  std::int64_t Finish();

 private:
  struct Entry {
    std::string name;
    bool folder = false;
    std::uint32_t crc = 0;
    std::uint64_t compressedSize = 0;
    std::uint64_t size = 0;
    std::uint64_t offset = 0;
    std::uint16_t dosTime = 0;
    std::uint16_t dosDate = 0;
    std::uint32_t externalAttributes = 0;
  };

  void AddEntry(Entry entry, std::string_view data);
  void Write(std::string_view bytes);

  int fd_;
  std::string archivePath_;
  int level_;
  std::uint64_t written_ = 0;
  std::vector<Entry> entries_;
  std::string compressed_;  // kept between files for its room
};

}  // namespace kv
