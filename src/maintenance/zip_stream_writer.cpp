#include "maintenance/zip_stream_writer.h"

#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <system_error>
#include <tuple>

#include "files/file_folder_ops.h"
#include "maintenance/folder_archive.h"
#include "platform/posix_io.h"

namespace kv {
namespace {

constexpr std::uint32_t kLocalHeader = 0x04034b50;
constexpr std::uint32_t kCentralHeader = 0x02014b50;
constexpr std::uint32_t kEndRecord = 0x06054b50;
constexpr std::uint32_t kZip64EndRecord = 0x06064b50;
constexpr std::uint32_t kZip64EndLocator = 0x07064b50;
constexpr std::uint16_t kZip64ExtraId = 0x0001;
constexpr std::uint16_t kMadeByUnix = (3 << 8) | 45;
constexpr std::uint16_t kNeeds20 = 20;
constexpr std::uint16_t kNeedsZip64 = 45;
constexpr std::uint16_t kUtf8NameFlag = 1 << 11;
constexpr std::uint16_t kDeflated = 8;
constexpr std::uint16_t kStored = 0;
constexpr std::uint32_t kMax32 = 0xFFFFFFFFu;
constexpr std::uint16_t kMax16 = 0xFFFFu;
constexpr std::uint32_t kMsDosFolder = 0x10;
// Entries smaller than this are gathered before they are written. Every
// page of the buffer is fresh memory at its first use, which costs more than
// a write of the same bytes: a folder of small files makes few writes even so.
constexpr std::size_t kBufferBytes = std::size_t{1} << 15;
// How far before the end of its window deflate keeps looking for a match:
// a window of 2^bits bytes reaches back 2^bits less this, zlib's
// MIN_LOOKAHEAD (the longest match, the shortest and one).
constexpr std::size_t kWindowLookahead = 258 + 3 + 1;
// zlib's memory level when none is asked for.
constexpr int kDefaultMemoryLevel = 8;
// A batch goes to the writer's thread once it holds this many bytes or
// entries: each hand-over may wake the thread, and what the last batch holds
// is compressed after the caller has read everything.
constexpr std::size_t kBatchBytes = std::size_t{1} << 14;
constexpr std::size_t kBatchEntries = 32;
// A file larger than a batch goes over in pieces of this size, each a batch
// of its own.
constexpr std::size_t kPieceBytes = std::size_t{1} << 18;
// The budget of the bytes handed over and not yet written: the caller,
// reading faster than the thread compresses, waits rather than holds more,
// though a batch goes over alone whatever its size. Two pieces keep the
// thread busy while the caller copies the next.
constexpr std::size_t kBytesAhead = 2 * kPieceBytes;
// Batches handed over and not yet written, at most, however few their bytes
// (a run of folders).
constexpr std::size_t kBatchesAhead = 4;
// An emptied batch is kept for the next where its room is a small batch's
// (gathered files, each smaller than a batch, fill at most twice
// kBatchBytes): a piece's room is given back once it is written.
constexpr std::size_t kBatchRoomKept = 4 * kBatchBytes;
// The batches' room at most: each holds a piece at most, or small files of
// no more room, and there are never more than those ahead, the one being
// written and the one filling (an emptied one is taken before another is
// made).
static_assert(kBatchRoomKept <= kPieceBytes && kBytesAhead >= kPieceBytes);
static_assert((kBatchesAhead + 2) * kPieceBytes <= kZipBytesHeldAtMost);

void Put16(std::string& out, std::uint32_t value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>((value >> 8) & 0xFF);
}
void Put32(std::string& out, std::uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}
void Put64(std::string& out, std::uint64_t value) {
  Put32(out, static_cast<std::uint32_t>(value & kMax32));
  Put32(out, static_cast<std::uint32_t>(value >> 32));
}

// libzip's guess, which earlier archives followed: plain ASCII is stored
// unflagged, valid UTF-8 flagged, anything else unflagged as it is.
bool IsUtf8BeyondAscii(const std::string& name) {
  bool beyondAscii = false;
  for (std::size_t i = 0; i < name.size();) {
    const auto c = static_cast<unsigned char>(name[i]);
    std::size_t length = 1;
    if (c >= 0x80) {
      beyondAscii = true;
      if ((c & 0xE0) == 0xC0 && c >= 0xC2)
        length = 2;
      else if ((c & 0xF0) == 0xE0)
        length = 3;
      else if ((c & 0xF8) == 0xF0 && c <= 0xF4)
        length = 4;
      else
        return false;
      if (i + length > name.size()) return false;
      for (std::size_t k = 1; k < length; ++k)
        if ((static_cast<unsigned char>(name[i + k]) & 0xC0) != 0x80) return false;
    }
    i += length;
  }
  return beyondAscii;
}

void DosTime(std::int64_t seconds, std::uint16_t& time, std::uint16_t& date) {
  posix::LocalTime local;
  const std::int32_t packed =
      seconds > 0 && posix::LocalTimeOf(seconds, local)
          ? PackedFileDate(local.year, local.month, local.day, local.hour, local.minute, local.second)
          : -1;
  if (packed == -1) {
    time = 0;
    date = (1 << 5) | 1;  // 1 January 1980
    return;
  }
  time = static_cast<std::uint16_t>(static_cast<std::uint32_t>(packed) & 0xFFFF);
  date = static_cast<std::uint16_t>(static_cast<std::uint32_t>(packed) >> 16);
}

}  // namespace

ZipStreamWriter::ZipStreamWriter(int fd, std::string archivePath, int level, std::uint64_t zip64Threshold)
    : fd_(fd), archivePath_(std::move(archivePath)), level_(level), zip64Threshold_(zip64Threshold) {
  // The zone as it is now, once for the archive: the entries' local times
  // then need no look at the zone's files.
  posix::LoadLocalTimeZone();
  buffer_.reserve(kBufferBytes);
  try {
    thread_ = std::thread([this] { WriteHandedOver(); });
  } catch (const std::system_error& e) {
    throw ArchiveError("The archive " + archivePath_ +
                       " could not be written: no thread could be started for it (" + e.what() + ").");
  }
}

ZipStreamWriter::~ZipStreamWriter() {
  {
    const std::lock_guard lock(mutex_);
    ending_ = true;
    handedOver_.clear();
  }
  changed_.notify_all();
  thread_.join();
  for (z_stream* stream : compressors_) {
    if (stream == nullptr) continue;
    deflateEnd(stream);
    delete stream;
  }
}

std::uint32_t ZipStreamWriter::Field32(std::uint64_t value) const {
  return value >= zip64Threshold_ ? kMax32 : static_cast<std::uint32_t>(value);
}

void ZipStreamWriter::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    const posix::Result r = posix::Write(fd_, bytes.data(), bytes.size());
    if (!r.Ok())
      throw ArchiveError("The archive " + archivePath_ +
                         " could not be written: " + posix::ErrorText(r.error));
    if (r.value == 0)
      throw ArchiveError("The archive " + archivePath_ + " could not be written: nothing was written.");
    bytes.remove_prefix(static_cast<std::size_t>(r.value));
  }
}

void ZipStreamWriter::WriteBuffer() {
  Write(buffer_);
  buffer_.clear();
}

void ZipStreamWriter::Put(std::string_view bytes) {
  written_ += bytes.size();
  if (buffer_.size() + bytes.size() <= kBufferBytes) {
    buffer_ += bytes;
    return;
  }
  WriteBuffer();
  if (bytes.size() >= kBufferBytes)
    Write(bytes);
  else
    buffer_ += bytes;
}

void ZipStreamWriter::CheckName(const std::string& name) const {
  if (name.size() <= kZipNameLimit) return;
  constexpr std::size_t kShown = 200;
  throw ArchiveError("The archive " + archivePath_ + " could not be written: the name of the file " +
                     name.substr(0, kShown) + "... is " + std::to_string(name.size()) +
                     " bytes long, longer than the " + std::to_string(kZipNameLimit) +
                     " bytes a zip archive can hold.");
}

void ZipStreamWriter::AddFolder(const std::string& name, std::int64_t modificationTime) {
  Entry entry;
  entry.name = name.empty() || name.back() == '/' ? name : name + "/";
  CheckName(entry.name);
  entry.folder = true;
  DosTime(modificationTime, entry.dosTime, entry.dosDate);
  entry.externalAttributes = (static_cast<std::uint32_t>(S_IFDIR | 0755) << 16) | kMsDosFolder;
  Queue(std::move(entry), {});
}

void ZipStreamWriter::Queue(Entry entry, std::string_view bytes) {
  if (bytes.size() <= kBatchBytes) {
    const std::size_t size = bytes.size();
    filling_.pieces.push_back({std::move(entry), filling_.bytes.size(), size, true, true});
    filling_.bytes += bytes;
    if (filling_.bytes.size() >= kBatchBytes || filling_.pieces.size() >= kBatchEntries) HandOver();
    return;
  }
  if (!filling_.pieces.empty()) HandOver();
  for (std::size_t at = 0; at < bytes.size(); at += kPieceBytes) {
    const std::size_t size = std::min(kPieceBytes, bytes.size() - at);
    filling_.pieces.push_back({entry, 0, size, at == 0, at + size == bytes.size()});
    filling_.bytes.assign(bytes.substr(at, size));
    HandOver();
  }
}

std::size_t ZipStreamWriter::MostBytesHeld() const {
  const std::lock_guard lock(mutex_);
  return mostBytesHeld_;
}

void ZipStreamWriter::NoteBytesHeld() {
  std::size_t held = filling_.bytes.capacity() + writingRoom_;
  for (const Batch& batch : handedOver_) held += batch.bytes.capacity();
  for (const Batch& batch : emptied_) held += batch.bytes.capacity();
  mostBytesHeld_ = std::max(mostBytesHeld_, held);
}

void ZipStreamWriter::HandOver() {
  {
    std::unique_lock lock(mutex_);
    NoteBytesHeld();
    changed_.wait(lock, [&] {
      return failure_ || (handedOver_.size() < kBatchesAhead &&
                          (bytesAhead_ == 0 || bytesAhead_ + filling_.bytes.size() <= kBytesAhead));
    });
    if (failure_) std::rethrow_exception(failure_);
    bytesAhead_ += filling_.bytes.size();
    handedOver_.push_back(std::move(filling_));
    filling_ = Batch();
    if (!emptied_.empty()) {
      filling_ = std::move(emptied_.back());
      emptied_.pop_back();
    }
    NoteBytesHeld();
  }
  changed_.notify_all();
}

void ZipStreamWriter::WriteHandedOver() {
  std::unique_lock lock(mutex_);
  while (true) {
    changed_.wait(lock, [&] { return ending_ || !handedOver_.empty(); });
    if (ending_) return;
    Batch batch = std::move(handedOver_.front());
    handedOver_.pop_front();
    // After a failure the archive is not written on; the caller is told.
    if (!failure_) {
      writing_ = true;
      writingRoom_ = batch.bytes.capacity();
      lock.unlock();
      std::exception_ptr failure;
      try {
        WriteBatch(batch);
      } catch (...) {
        failure = std::current_exception();
      }
      lock.lock();
      writing_ = false;
      writingRoom_ = 0;
      failure_ = failure;
    }
    bytesAhead_ -= batch.bytes.size();
    batch.pieces.clear();
    if (batch.bytes.capacity() <= kBatchRoomKept) {
      batch.bytes.clear();
      emptied_.push_back(std::move(batch));
    }
    changed_.notify_all();
  }
}

void ZipStreamWriter::WriteBatch(Batch& batch) {
  for (Piece& piece : batch.pieces) {
    if (piece.entry.folder) {
      AddEntry(std::move(piece.entry), {});
      continue;
    }
    Deflate(piece, std::string_view(batch.bytes).substr(piece.at, piece.size));
    if (!piece.last) continue;
    piece.entry.crc = crc_;
    AddEntry(std::move(piece.entry),
             std::string_view(compressed_.data(), static_cast<std::size_t>(deflating_->total_out)));
    deflating_ = nullptr;
  }
}

z_stream& ZipStreamWriter::CompressorFor(std::size_t size) {
  static_assert(kSmallestWindowBits + std::tuple_size_v<decltype(compressors_)> - 1 == MAX_WBITS);
  // The smallest window that reaches from the entry's end back to its start,
  // so that every match the largest finds is within reach; a hash table of
  // twice as many heads as the window has bytes, and room for as many
  // symbols as the entry has bytes, so that the entry makes one block as
  // with the largest (zlib's memory level sets both; the largest windows
  // keep its default).
  int bits = kSmallestWindowBits;
  while (bits < MAX_WBITS && (std::size_t{1} << bits) < size + kWindowLookahead) ++bits;
  const int memoryLevel = std::min(bits - 6, kDefaultMemoryLevel);
  z_stream*& stream = compressors_[static_cast<std::size_t>(bits - kSmallestWindowBits)];
  if (stream == nullptr) {
    auto made = std::make_unique<z_stream>();
    if (deflateInit2(made.get(), level_, Z_DEFLATED, -bits, memoryLevel, Z_DEFAULT_STRATEGY) != Z_OK)
      throw ArchiveError("The archive " + archivePath_ +
                         " could not be written: the compressor did not start.");
    stream = made.release();
  } else if (deflateReset(stream) != Z_OK) {
    throw ArchiveError("The archive " + archivePath_ + " could not be written: the compressor failed.");
  }
  return *stream;
}

void ZipStreamWriter::Deflate(const Piece& piece, std::string_view bytes) {
  if (piece.first) {
    deflating_ = &CompressorFor(piece.entry.size);
    crc_ = static_cast<std::uint32_t>(crc32(0L, Z_NULL, 0));
    // Room for what the entry's first pieces deflate to, grown as it fills
    // and never shrunk: a growth is zero-filled, and the next large file
    // would fill it again. It holds the entry's deflated bytes whole, as
    // its local header, written first, gives their size and checksum.
    const std::size_t first = std::min<std::size_t>(piece.entry.size, kPieceBytes);
    const std::size_t bound = deflateBound(deflating_, static_cast<uLong>(first)) + first / 1000 + 64;
    if (compressed_.size() < bound) compressed_.resize(bound);
  }
  z_stream& stream = *deflating_;
  // A piece is never larger than zlib's counts hold.
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  stream.avail_in = static_cast<uInt>(bytes.size());
  crc_ = static_cast<std::uint32_t>(crc32(crc_, stream.next_in, stream.avail_in));
  constexpr std::size_t kMostOut = std::size_t{1} << 30;
  while (true) {
    if (stream.total_out + 64 > compressed_.size()) compressed_.resize(compressed_.size() * 2);
    stream.next_out = reinterpret_cast<Bytef*>(compressed_.data() + stream.total_out);
    stream.avail_out =
        static_cast<uInt>(std::min<std::size_t>(compressed_.size() - stream.total_out, kMostOut));
    const int status = deflate(&stream, piece.last ? Z_FINISH : Z_NO_FLUSH);
    if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR)
      throw ArchiveError("The archive " + archivePath_ + " could not be written: the compressor failed.");
    // Until the entry's end, a piece is done once deflate took all of it
    // with room to spare: nothing of it is left to put out.
    if (piece.last ? status == Z_STREAM_END : stream.avail_in == 0 && stream.avail_out != 0) return;
  }
}

void ZipStreamWriter::AddFile(const std::string& name, std::string_view bytes, std::int64_t modificationTime,
                              unsigned permissions) {
  CheckName(name);
  Entry entry;
  entry.name = name;
  DosTime(modificationTime, entry.dosTime, entry.dosDate);
  entry.externalAttributes = static_cast<std::uint32_t>(S_IFREG | (permissions & 0777)) << 16;
  entry.size = bytes.size();
  Queue(std::move(entry), bytes);
}

void ZipStreamWriter::AddEntry(Entry entry, std::string_view data) {
  entry.compressedSize = data.size();
  entry.offset = written_;
  const bool zip64Sizes = entry.size >= zip64Threshold_ || entry.compressedSize >= zip64Threshold_;
  std::string header;
  Put32(header, kLocalHeader);
  Put16(header, zip64Sizes ? kNeedsZip64 : kNeeds20);
  Put16(header, IsUtf8BeyondAscii(entry.name) ? kUtf8NameFlag : 0);
  Put16(header, entry.folder ? kStored : kDeflated);
  Put16(header, entry.dosTime);
  Put16(header, entry.dosDate);
  Put32(header, entry.crc);
  Put32(header, zip64Sizes ? kMax32 : static_cast<std::uint32_t>(entry.compressedSize));
  Put32(header, zip64Sizes ? kMax32 : static_cast<std::uint32_t>(entry.size));
  Put16(header, static_cast<std::uint32_t>(entry.name.size()));
  Put16(header, zip64Sizes ? 20 : 0);
  header += entry.name;
  if (zip64Sizes) {
    Put16(header, kZip64ExtraId);
    Put16(header, 16);
    Put64(header, entry.size);
    Put64(header, entry.compressedSize);
  }
  Put(header);
  Put(data);
  entries_.push_back(std::move(entry));
}

std::int64_t ZipStreamWriter::Finish() {
  if (!filling_.pieces.empty()) HandOver();
  {
    // Once the thread has written every entry, the rest is the caller's.
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return failure_ || (handedOver_.empty() && !writing_); });
    if (failure_) std::rethrow_exception(failure_);
  }
  const std::uint64_t directoryOffset = written_;
  for (const Entry& entry : entries_) {
    std::string extra;
    if (entry.size >= zip64Threshold_) Put64(extra, entry.size);
    if (entry.compressedSize >= zip64Threshold_) Put64(extra, entry.compressedSize);
    if (entry.offset >= zip64Threshold_) Put64(extra, entry.offset);
    if (!extra.empty()) {
      std::string field;
      Put16(field, kZip64ExtraId);
      Put16(field, static_cast<std::uint32_t>(extra.size()));
      extra = field + extra;
    }
    std::string header;
    Put32(header, kCentralHeader);
    Put16(header, kMadeByUnix);
    Put16(header, extra.empty() ? kNeeds20 : kNeedsZip64);
    Put16(header, IsUtf8BeyondAscii(entry.name) ? kUtf8NameFlag : 0);
    Put16(header, entry.folder ? kStored : kDeflated);
    Put16(header, entry.dosTime);
    Put16(header, entry.dosDate);
    Put32(header, entry.crc);
    Put32(header, Field32(entry.compressedSize));
    Put32(header, Field32(entry.size));
    Put16(header, static_cast<std::uint32_t>(entry.name.size()));
    Put16(header, static_cast<std::uint32_t>(extra.size()));
    Put16(header, 0);  // comment
    Put16(header, 0);  // disk
    Put16(header, 0);  // internal attributes
    Put32(header, entry.externalAttributes);
    Put32(header, Field32(entry.offset));
    header += entry.name;
    header += extra;
    Put(header);
  }
  const std::uint64_t directorySize = written_ - directoryOffset;
  const std::uint64_t count = entries_.size();
  std::string end;
  if (count >= kMax16 || directorySize >= zip64Threshold_ || directoryOffset >= zip64Threshold_) {
    const std::uint64_t zip64EndOffset = written_;
    Put32(end, kZip64EndRecord);
    Put64(end, 44);
    Put16(end, kMadeByUnix);
    Put16(end, kNeedsZip64);
    Put32(end, 0);
    Put32(end, 0);
    Put64(end, count);
    Put64(end, count);
    Put64(end, directorySize);
    Put64(end, directoryOffset);
    Put32(end, kZip64EndLocator);
    Put32(end, 0);
    Put64(end, zip64EndOffset);
    Put32(end, 1);
  }
  Put32(end, kEndRecord);
  Put16(end, 0);
  Put16(end, 0);
  Put16(end, static_cast<std::uint32_t>(std::min<std::uint64_t>(count, kMax16)));
  Put16(end, static_cast<std::uint32_t>(std::min<std::uint64_t>(count, kMax16)));
  Put32(end, Field32(directorySize));
  Put32(end, Field32(directoryOffset));
  Put16(end, 0);
  Put(end);
  WriteBuffer();
  return static_cast<std::int64_t>(written_);
}

}  // namespace kv
