// The streamed archive as zip readers take it: entries, bytes, times,
// permission bits and names come back as written; an archive with more
// entries than the plain end record can count, and (with the threshold
// lowered) entries and offsets past the 32-bit fields, get their zip64
// records; entries of every size, each deflated with a window that spans it,
// come back and pack as with the largest window; names longer than a zip
// holds are refused; entry times are local times of the zone as it is when
// the archive starts; a write that fails on the writer's thread is raised.
#include "maintenance/zip_stream_writer.h"

#include <gtest/gtest.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "maintenance/folder_archive.h"
#include "platform/posix_io.h"
#include "platform/posix_process.h"
#include "support/scoped_environment.h"
#include "support/temp_folder.h"

namespace kv {
namespace {

class ZipStreamWriterTest : public ::testing::Test {
 protected:
  std::string Path() const { return folder_.Path() + "/test.zip"; }

  template <class Fill>
  std::int64_t Write(Fill fill, std::uint64_t zip64Threshold = kZip64Threshold) {
    const posix::Result opened =
        posix::Open(Path(), posix::kOpenWrite | posix::kOpenCreate | posix::kOpenTruncate);
    EXPECT_TRUE(opened.Ok());
    const int fd = static_cast<int>(opened.value);
    ZipStreamWriter writer(fd, Path(), 1, zip64Threshold);
    fill(writer);
    const std::int64_t bytes = writer.Finish();
    posix::Close(fd);
    return bytes;
  }

  // What `unzip -t` says of the archive; empty when it finds it sound.
  std::string UnzipTestProblem() const {
    const std::string unzip = posix::FindExecutable("unzip");
    if (unzip.empty()) return "unzip is not installed";
    std::string output;
    int exitCode = 0;
    if (posix::RunAndCaptureOutput(unzip, {"-t", Path()}, 60000, 1 << 16, output, exitCode) != 0)
      return "unzip did not run";
    return exitCode == 0 ? std::string() : output;
  }

  test::TempFolder folder_;
};

TEST_F(ZipStreamWriterTest, EntriesComeBackAsWritten) {
  std::string big;
  for (int i = 0; i < 300000; ++i) big += static_cast<char>((i % 4096) * 7919 >> 5);
  const std::int64_t when = 1767225600;  // 2026-01-01 00:00 UTC
  const std::int64_t bytes = Write([&](ZipStreamWriter& writer) {
    writer.AddFile("Ww_0012", big, when, 0640);
    writer.AddFile("Empty", "", when, 0600);
    writer.AddFolder("Sub", when);
    writer.AddFile("Sub/Caf\xC3\xA9.Txt", "utf-8 name", when, 0755);
    writer.AddFile("Sub/Caf\xE9.Txt", "other name", when, 0644);
  });
  EXPECT_EQ(bytes, static_cast<std::int64_t>(test::ReadFileBytes(Path()).size()));

  int error = 0;
  zip_t* archive = zip_open(Path().c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
  ASSERT_NE(archive, nullptr) << error;
  ASSERT_EQ(zip_get_num_entries(archive, 0), 5);
  const char* names[] = {"Ww_0012", "Empty", "Sub/", "Sub/Caf\xC3\xA9.Txt", "Sub/Caf\xE9.Txt"};
  const std::string contents[] = {big, "", "", "utf-8 name", "other name"};
  const unsigned modes[] = {0640, 0600, 0755, 0755, 0644};
  for (zip_uint64_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(names[i]);
    EXPECT_STREQ(zip_get_name(archive, i, ZIP_FL_ENC_RAW), names[i]);
    zip_stat_t stat;
    ASSERT_EQ(zip_stat_index(archive, i, 0, &stat), 0);
    EXPECT_EQ(stat.size, contents[i].size());
    std::tm local{};
    const std::time_t t = static_cast<std::time_t>(when);
    localtime_r(&t, &local);
    EXPECT_EQ(stat.mtime, std::mktime(&local));
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    ASSERT_EQ(zip_file_get_external_attributes(archive, i, 0, &system, &attributes), 0);
    EXPECT_EQ(system, ZIP_OPSYS_UNIX);
    EXPECT_EQ((attributes >> 16) & 0777, modes[i]);
    std::string read(contents[i].size(), '\0');
    zip_file_t* file = zip_fopen_index(archive, i, 0);
    ASSERT_NE(file, nullptr);
    if (!read.empty()) {
      EXPECT_EQ(zip_fread(file, read.data(), read.size()), static_cast<zip_int64_t>(read.size()));
    }
    zip_fclose(file);
    EXPECT_EQ(read, contents[i]);
  }
  zip_discard(archive);
  // Deflated: the repeating bytes take a fraction of their size.
  EXPECT_LT(bytes, static_cast<std::int64_t>(big.size()) / 4);
}

TEST_F(ZipStreamWriterTest, MoreEntriesThanTheEndRecordCountsMakeAZip64Archive) {
  constexpr int kEntries = 70000;
  Write([&](ZipStreamWriter& writer) {
    for (int i = 0; i < kEntries; ++i) writer.AddFolder("F" + std::to_string(i), 0);
    writer.AddFile("Last", "the last file", 0, 0644);
  });
  FolderArchiveReader reader(Path());
  reader.CheckEntries();
  ASSERT_EQ(reader.Entries().size(), static_cast<std::size_t>(kEntries + 1));
  EXPECT_EQ(reader.Entries().back().Path, "Last");
  EXPECT_TRUE(reader.Test());
}

std::uint32_t Le16(const std::string& bytes, std::size_t at) {
  return static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8;
}
std::uint32_t Le32(const std::string& bytes, std::size_t at) {
  return Le16(bytes, at) | Le16(bytes, at + 2) << 16;
}

// The start of each local header of the archive, in order, as its sizes lead
// from one to the next.
std::vector<std::size_t> LocalHeaderStarts(const std::string& archive, int entries) {
  std::vector<std::size_t> starts;
  std::size_t at = 0;
  for (int i = 0; i < entries; ++i) {
    if (at + 30 > archive.size() || Le32(archive, at) != 0x04034b50) break;
    starts.push_back(at);
    std::uint64_t compressed = Le32(archive, at + 18);
    const std::size_t extra = at + 30 + Le16(archive, at + 26);
    if (compressed == 0xFFFFFFFFu)
      compressed = Le32(archive, extra + 12) | std::uint64_t{Le32(archive, extra + 16)} << 32;
    at = extra + Le16(archive, at + 28) + compressed;
  }
  return starts;
}

std::string RandomBytes(std::size_t size) {
  std::mt19937 random(12);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

// With the threshold lowered to 4 KiB: an entry whose size alone passes it,
// one whose compressed size passes it too (and is too large to be gathered
// in the writer's buffer), entries that start past it, and a directory
// that starts past it.
TEST_F(ZipStreamWriterTest, SizesAndOffsetsPastTheZip64ThresholdComeBack) {
  constexpr std::uint64_t kThreshold = 4096;
  std::string repeating;
  while (repeating.size() < 20000) repeating += "W12x26 A992 20'-0\" shop weld both ends\n";
  const char* names[] = {"First", "Repeating", "Random", "Late", "Sub/", "Sub/Last"};
  const std::string contents[] = {"the first file",      repeating, RandomBytes(300000),
                                  "after the threshold", "",        "the last file"};
  const std::int64_t when = 1767225600;
  Write(
      [&](ZipStreamWriter& writer) {
        writer.AddFile(names[0], contents[0], when, 0644);
        writer.AddFile(names[1], contents[1], when, 0644);
        writer.AddFile(names[2], contents[2], when, 0644);
        writer.AddFile(names[3], contents[3], when, 0644);
        writer.AddFolder("Sub", when);
        writer.AddFile(names[5], contents[5], when, 0600);
      },
      kThreshold);

  // The zip64 fields were taken: sizes in the local headers of the two large
  // entries, and the zip64 end record for the directory's offset.
  const std::string archive = test::ReadFileBytes(Path());
  const std::vector<std::size_t> starts = LocalHeaderStarts(archive, 6);
  ASSERT_EQ(starts.size(), 6u);
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(names[i]);
    const bool zip64Sizes = i == 1 || i == 2;
    EXPECT_EQ(Le32(archive, starts[i] + 22) == 0xFFFFFFFFu, zip64Sizes);
    EXPECT_EQ(starts[i] >= kThreshold, i >= 3);
  }
  ASSERT_GE(archive.size(), 22u);
  EXPECT_EQ(Le32(archive, archive.size() - 22), 0x06054b50u);
  EXPECT_EQ(Le32(archive, archive.size() - 22 + 16), 0xFFFFFFFFu);
  EXPECT_NE(archive.find("PK\x06\x06"), std::string::npos);

  int error = 0;
  zip_t* reader = zip_open(Path().c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
  ASSERT_NE(reader, nullptr) << error;
  ASSERT_EQ(zip_get_num_entries(reader, 0), 6);
  for (zip_uint64_t i = 0; i < 6; ++i) {
    SCOPED_TRACE(names[i]);
    EXPECT_STREQ(zip_get_name(reader, i, ZIP_FL_ENC_RAW), names[i]);
    zip_stat_t stat;
    ASSERT_EQ(zip_stat_index(reader, i, 0, &stat), 0);
    EXPECT_EQ(stat.size, contents[i].size());
    EXPECT_EQ(stat.crc, crc32(0, reinterpret_cast<const Bytef*>(contents[i].data()),
                              static_cast<uInt>(contents[i].size())));
    std::string read(contents[i].size() + 1, '\0');
    zip_file_t* file = zip_fopen_index(reader, i, 0);
    ASSERT_NE(file, nullptr);
    read.resize(
        static_cast<std::size_t>(std::max<zip_int64_t>(0, zip_fread(file, read.data(), read.size()))));
    zip_fclose(file);
    EXPECT_TRUE(read == contents[i]);
  }
  zip_discard(reader);
  EXPECT_EQ(UnzipTestProblem(), "");
}

// Each entry is deflated with a window as small as spans it whole: entries
// of sizes on both sides of each window's reach, interleaved so that each
// compressor serves entries between those of others, come back byte for
// byte. Each is some random bytes twice over, so it packs to about half its
// size only where its second half finds its first, the whole of it back.
TEST_F(ZipStreamWriterTest, EntriesOfEverySizeComeBackAndFindRepeatsAcrossTheirWholeLength) {
  // The halves of the entries (a window of 2^b bytes reaches 2^b - 262
  // back): around 250, 762, 1786, 3834, 7930, 16122 and 32506 bytes; then
  // entries no window spans, which pack as well as zlib's largest allows.
  const std::size_t halves[] = {0,    1,    60,   125,  126,  381,   382,   893,   894,   1917, 1918,
                                3965, 3966, 8061, 8062, 9000, 16253, 16254, 20000, 70000, 3};
  // The largest window's reach: a repeat further back than this is not found.
  constexpr std::size_t kLargestReach = 32768 - 262;
  const std::string random = RandomBytes(200000);
  std::vector<std::string> contents;
  for (std::size_t i = 0; i < std::size(halves); ++i) {
    const std::string half = random.substr(i * 1000, halves[i]);
    contents.push_back(half + half);
  }
  Write([&](ZipStreamWriter& writer) {
    for (std::size_t i = 0; i < contents.size(); ++i)
      writer.AddFile("F" + std::to_string(i), contents[i], 0, 0644);
  });

  int error = 0;
  zip_t* reader = zip_open(Path().c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
  ASSERT_NE(reader, nullptr) << error;
  ASSERT_EQ(zip_get_num_entries(reader, 0), static_cast<zip_int64_t>(contents.size()));
  for (std::size_t i = 0; i < contents.size(); ++i) {
    SCOPED_TRACE("an entry of " + std::to_string(contents[i].size()) + " bytes");
    const auto index = static_cast<zip_uint64_t>(i);
    zip_stat_t stat;
    ASSERT_EQ(zip_stat_index(reader, index, 0, &stat), 0);
    EXPECT_EQ(stat.size, contents[i].size());
    std::string read(contents[i].size() + 1, '\0');
    zip_file_t* file = zip_fopen_index(reader, index, 0);
    ASSERT_NE(file, nullptr);
    read.resize(
        static_cast<std::size_t>(std::max<zip_int64_t>(0, zip_fread(file, read.data(), read.size()))));
    zip_fclose(file);
    EXPECT_TRUE(read == contents[i]);
    // Random bytes take a byte each and a little for the block; the repeat
    // takes a few bytes for each match of at most 258.
    const std::size_t half = halves[i];
    if (half >= 125 && half <= kLargestReach) {
      EXPECT_LT(stat.comp_size, half + half / 20 + 80);
    }
  }
  zip_discard(reader);
  EXPECT_EQ(UnzipTestProblem(), "");
}

// A zip entry's name has a 16-bit length: the longest fits, a longer one is
// refused whole, naming the file, and the archive stays sound without it.
TEST_F(ZipStreamWriterTest, ANameLongerThanAZipHoldsIsRefused) {
  const std::string longest = "Sub/" + std::string(kZipNameLimit - 4, 'n');
  const std::string tooLong = "Sub/" + std::string(kZipNameLimit - 3, 'n');
  std::string refusal;
  Write([&](ZipStreamWriter& writer) {
    writer.AddFile(longest, "fits", 0, 0644);
    try {
      writer.AddFile(tooLong, "does not fit", 0, 0644);
    } catch (const ArchiveError& e) {
      refusal = e.what();
    }
    try {
      writer.AddFolder(tooLong.substr(0, kZipNameLimit), 0);  // the slash makes it one too long
    } catch (const ArchiveError& e) {
      refusal += e.what();
    }
    writer.AddFile("After", "after", 0, 0644);
  });
  EXPECT_NE(refusal.find(Path()), std::string::npos) << refusal;
  EXPECT_NE(refusal.find("Sub/nnnn"), std::string::npos) << refusal;
  EXPECT_NE(refusal.find("65536 bytes long"), std::string::npos) << refusal;
  EXPECT_NE(refusal.find("65536 bytes long", refusal.find("65536 bytes long") + 1), std::string::npos)
      << "the folder was not refused";

  FolderArchiveReader reader(Path());
  reader.CheckEntries();
  ASSERT_EQ(reader.Entries().size(), 2u);
  EXPECT_EQ(reader.Entries()[0].Path, longest);
  EXPECT_EQ(reader.Entries()[1].Path, "After");
  EXPECT_TRUE(reader.Test());
}

// The zone is taken when the archive starts, not when the process did, and
// each entry gets the local time of its own moment: two files on either
// side of the change to summer time (29 March 2026, 01:00 UTC, Central
// Europe) are an hour and two apart from UTC.
TEST_F(ZipStreamWriterTest, EntryTimesAreLocalTimesOfTheZoneAtTheArchivesStart) {
  const std::int64_t beforeChange = 1774744200;  // 00:30 UTC, 01:30 CET
  const std::int64_t afterChange = 1774747800;   // 01:30 UTC, 03:30 CEST
  {
    test::ScopedEnvironment zone("TZ", "UTC0");
    posix::LoadLocalTimeZone();
    zone.Set("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
    Write([&](ZipStreamWriter& writer) {
      writer.AddFile("Before", "before", beforeChange, 0644);
      writer.AddFile("After", "after", afterChange, 0644);
    });
  }
  posix::LoadLocalTimeZone();

  const std::string archive = test::ReadFileBytes(Path());
  const std::vector<std::size_t> starts = LocalHeaderStarts(archive, 2);
  ASSERT_EQ(starts.size(), 2u);
  const std::uint32_t date = (46u << 9) | (3u << 5) | 29u;  // 2026-03-29
  EXPECT_EQ(Le16(archive, starts[0] + 10), (1u << 11) | (30u << 5));
  EXPECT_EQ(Le16(archive, starts[0] + 12), date);
  EXPECT_EQ(Le16(archive, starts[1] + 10), (3u << 11) | (30u << 5));
  EXPECT_EQ(Le16(archive, starts[1] + 12), date);
}

// The batches between the caller and the writer's thread hold no more room
// for six large files than for one, and less than one of them: each goes
// over in pieces, the caller waiting while its budget is full. The entries
// come back whole, each one deflate stream of the whole file, as one call
// over all of it makes.
TEST_F(ZipStreamWriterTest, LargeFilesGoOverInPiecesWithinTheWritersBudget) {
  constexpr std::size_t kFileBytes = std::size_t{4} << 20;
  // Packs well, as job files do, with repeats far apart.
  std::string file = RandomBytes(kFileBytes / 8);
  while (file.size() < kFileBytes) file += file.substr(0, std::min(file.size(), kFileBytes - file.size()));
  std::vector<std::string> files;
  for (char c = 'a'; c < 'a' + 6; ++c) files.push_back(std::string(1, c) + file.substr(1));
  for (const std::size_t count : {std::size_t{1}, files.size()}) {
    SCOPED_TRACE(std::to_string(count) + " files");
    const posix::Result opened =
        posix::Open(Path(), posix::kOpenWrite | posix::kOpenCreate | posix::kOpenTruncate);
    ASSERT_TRUE(opened.Ok());
    std::size_t held = 0;
    {
      ZipStreamWriter writer(static_cast<int>(opened.value), Path(), 1);
      for (std::size_t i = 0; i < count; ++i) writer.AddFile("Big" + std::to_string(i), files[i], 0, 0644);
      writer.AddFile("Small", "a small file after them", 0, 0644);
      writer.Finish();
      held = writer.MostBytesHeld();
    }
    posix::Close(static_cast<int>(opened.value));
    EXPECT_LE(held, kZipBytesHeldAtMost);
    EXPECT_LT(held, kFileBytes);
    EXPECT_EQ(UnzipTestProblem(), "");
    int error = 0;
    zip_t* archive = zip_open(Path().c_str(), ZIP_RDONLY, &error);
    ASSERT_NE(archive, nullptr);
    for (std::size_t i = 0; i < count; ++i) {
      zip_stat_t stat;
      ASSERT_EQ(zip_stat_index(archive, i, 0, &stat), 0);
      // The entry's deflated bytes, as stored, against one deflate of the whole file.
      zip_file_t* raw = zip_fopen_index(archive, i, ZIP_FL_COMPRESSED);
      ASSERT_NE(raw, nullptr);
      std::string stored(stat.comp_size, '\0');
      EXPECT_EQ(zip_fread(raw, stored.data(), stored.size()), static_cast<zip_int64_t>(stored.size()));
      zip_fclose(raw);
      z_stream stream{};
      ASSERT_EQ(deflateInit2(&stream, 1, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
      std::string whole(deflateBound(&stream, files[i].size()), '\0');
      stream.next_in = reinterpret_cast<Bytef*>(files[i].data());
      stream.avail_in = static_cast<uInt>(files[i].size());
      stream.next_out = reinterpret_cast<Bytef*>(whole.data());
      stream.avail_out = static_cast<uInt>(whole.size());
      ASSERT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
      whole.resize(stream.total_out);
      deflateEnd(&stream);
      EXPECT_TRUE(stored == whole) << "entry " << i << ": " << stored.size()
                                   << " bytes stored, one deflate makes " << whole.size();
    }
    zip_close(archive);
  }
}

TEST_F(ZipStreamWriterTest, AFailedWriteNamesTheArchive) {
  posix::FaultInjector faults;
  faults.Fail(posix::Call::Write, ENOSPC);
  try {
    Write([](ZipStreamWriter& writer) { writer.AddFile("Ww_0012", "bytes", 0, 0644); });
    ADD_FAILURE() << "no error";
  } catch (const ArchiveError& e) {
    EXPECT_NE(std::string(e.what()).find(Path()), std::string::npos) << e.what();
  }
}

// The entries are written on the writer's own thread while more are added: a
// write of it that fails, first, part way or last (the end records'), is
// raised by a later AddFile or by Finish, naming the archive, and nothing is
// written after it.
TEST_F(ZipStreamWriterTest, AWriteThatFailsOnTheWritersThreadIsRaisedAndEndsTheArchive) {
  const std::string random = RandomBytes(200000);
  const auto fill = [&](ZipStreamWriter& writer) {
    for (std::size_t i = 0; i < 600; ++i)
      writer.AddFile("Ww_" + std::to_string(i), random.substr(i * 300, 1 + i * 7 % 3000), 0, 0644);
  };
  int writes = 0;
  {
    posix::FaultInjector counter;
    Write(fill);
    writes = counter.Calls(posix::Call::Write);
  }
  ASSERT_GT(writes, 10);
  for (const int failing : {0, writes / 2, writes - 1}) {
    SCOPED_TRACE("write " + std::to_string(failing) + " of " + std::to_string(writes) + " fails");
    posix::FaultInjector faults;
    faults.Fail(posix::Call::Write, ENOSPC, 1, failing);
    try {
      Write(fill);
      ADD_FAILURE() << "no error";
    } catch (const ArchiveError& e) {
      EXPECT_NE(std::string(e.what()).find(Path()), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(posix::ErrorText(ENOSPC)), std::string::npos) << e.what();
    }
    EXPECT_EQ(faults.Calls(posix::Call::Write), failing + 1);
  }
}

}  // namespace
}  // namespace kv
