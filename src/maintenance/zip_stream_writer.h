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
//
// A compressor serves every entry of its size class, its window the smallest
// that spans the whole entry: deflate clears its tables for each entry, and
// a small file's window and tables cost a fraction of the largest's, in time
// and in fresh memory, for the same matches. Small entries are gathered in a
// buffer of a fixed size before they are written: a folder of many small
// files costs neither an allocation of a compressor's state nor a write per
// file.
//
// The entries are compressed and written on a thread of the writer's own,
// in the order they were added, while the caller reads the next files: the
// caller's part of an entry is a copy of its bytes into a batch, handed over
// a few files at a time. A file larger than a batch goes over in pieces,
// each deflated as it comes into the one stream of the entry, so the
// writer's memory does not grow with the files' sizes nor their number:
// the caller waits while the bytes handed over and not yet written fill
// their budget. A failure of that thread is raised by the next AddFile,
// AddFolder or Finish, and nothing is written after it.
#include <array>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

struct z_stream_s;

namespace kv {

// The largest name a zip entry can have, in bytes.
inline constexpr std::size_t kZipNameLimit = 0xFFFF;
// Sizes and offsets from this value on are kept in zip64 fields.
inline constexpr std::uint64_t kZip64Threshold = 0xFFFFFFFFu;
// The most room the entries' batches between the caller and the writer's
// thread take at once (MostBytesHeld), however many and however large the
// files: a file larger than a batch goes over in pieces, and the caller
// waits while the bytes handed over and not yet written fill their budget.
inline constexpr std::size_t kZipBytesHeldAtMost = std::size_t{3} << 19;

class ZipStreamWriter {
 public:
  // Writes to fd (open for writing, at its start); archivePath names the
  // archive in messages. level is zlib's deflate level. zip64Threshold is
  // lowered only by tests, so that small entries and archives take the
  // zip64 fields that otherwise only gigabytes need.
  ZipStreamWriter(int fd, std::string archivePath, int level, std::uint64_t zip64Threshold = kZip64Threshold);
  // Without Finish (a backup cancelled or failed), what was not written yet
  // is dropped; the writer's thread has ended once it returns.
  ~ZipStreamWriter();
  ZipStreamWriter(const ZipStreamWriter&) = delete;
  ZipStreamWriter& operator=(const ZipStreamWriter&) = delete;

  // A name longer than kZipNameLimit is refused with ArchiveError naming
  // it at once; nothing of that entry is written.
  void AddFolder(const std::string& name, std::int64_t modificationTime);
  void AddFile(const std::string& name, std::string_view bytes, std::int64_t modificationTime,
               unsigned permissions);
  // Writes the central directory and the end records; returns the archive's
  // size in bytes.
  std::int64_t Finish();

  // The most bytes the entries' batches between the caller and the thread
  // held at once so far, by their buffers' room: the filling one, those
  // handed over, the one being written and those emptied for reuse. For the
  // tests of the writer's bound.
  std::size_t MostBytesHeld() const;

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

  // A whole entry, or one piece of a file larger than a batch (the entry
  // with each), and where its bytes lie in the batch's.
  struct Piece {
    Entry entry;
    std::size_t at = 0;
    std::size_t size = 0;
    bool first = true;
    bool last = true;
  };
  // Pieces and their bytes for the thread.
  struct Batch {
    std::vector<Piece> pieces;
    std::string bytes;
  };

  void CheckName(const std::string& name) const;
  // The caller's side: adds the entry to the batch being filled, and hands
  // that over once it is full; a file larger than a batch, piece by piece.
  void Queue(Entry entry, std::string_view bytes);
  // Waits while the thread has enough ahead of it; raises its failure.
  void HandOver();
  // Under mutex_: notes the room the batches take now (MostBytesHeld).
  void NoteBytesHeld();
  // The thread's side: writes each batch handed over until the writer ends.
  void WriteHandedOver();
  void WriteBatch(Batch& batch);
  // The compressor for an entry of that size, made at its first use and
  // reset for each entry after.
  z_stream_s& CompressorFor(std::size_t size);
  // Deflates the piece into the entry's stream (begun with its first piece,
  // ended with its last) in compressed_, and adds it to the entry's crc.
  void Deflate(const Piece& piece, std::string_view bytes);
  void AddEntry(Entry entry, std::string_view data);
  // Appends to the buffer, written out once it is full.
  void Put(std::string_view bytes);
  void WriteBuffer();
  void Write(std::string_view bytes);
  // The value of a 32-bit field, or all ones when a zip64 field holds it.
  std::uint32_t Field32(std::uint64_t value) const;

  int fd_;
  std::string archivePath_;
  int level_;
  std::uint64_t zip64Threshold_;
  // By the base-2 logarithm of its window, from the smallest zlib makes.
  static constexpr int kSmallestWindowBits = 9;
  std::array<z_stream_s*, 7> compressors_{};
  std::uint64_t written_ = 0;  // bytes of the archive so far, the buffer's too
  std::vector<Entry> entries_;
  std::string compressed_;           // the entry's deflated bytes, kept between files for its room
  z_stream_s* deflating_ = nullptr;  // the compressor of the entry in pieces
  std::uint32_t crc_ = 0;            // of its bytes so far
  std::string buffer_;

  Batch filling_;  // the caller's
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  // Under mutex_: the batches to write, in order, and those written, kept
  // for their room where it is a small batch's; the bytes of the batches
  // handed over and not yet written; whether the thread is writing one, is
  // to end, or failed.
  std::deque<Batch> handedOver_;
  std::vector<Batch> emptied_;
  std::size_t bytesAhead_ = 0;
  bool writing_ = false;
  std::size_t writingRoom_ = 0;  // of the batch being written
  std::size_t mostBytesHeld_ = 0;
  bool ending_ = false;
  std::exception_ptr failure_;
  std::thread thread_;  // last: it starts once everything else is there
};

}  // namespace kv
