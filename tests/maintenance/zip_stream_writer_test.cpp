// The streamed archive as zip readers take it: entries, bytes, times,
// permission bits and names come back as written, and an archive with more
// entries than the plain end record can count gets its zip64 records.
#include "maintenance/zip_stream_writer.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <cerrno>
#include <ctime>
#include <string>

#include "maintenance/folder_archive.h"
#include "platform/posix_io.h"
#include "support/temp_folder.h"

namespace kv {
namespace {

class ZipStreamWriterTest : public ::testing::Test {
 protected:
  std::string Path() const { return folder_.Path() + "/test.zip"; }

  template <class Fill>
  std::int64_t Write(Fill fill) {
    const posix::Result opened =
        posix::Open(Path(), posix::kOpenWrite | posix::kOpenCreate | posix::kOpenTruncate);
    EXPECT_TRUE(opened.Ok());
    const int fd = static_cast<int>(opened.value);
    ZipStreamWriter writer(fd, Path(), 1);
    fill(writer);
    const std::int64_t bytes = writer.Finish();
    posix::Close(fd);
    return bytes;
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
    if (!read.empty())
      EXPECT_EQ(zip_fread(file, read.data(), read.size()), static_cast<zip_int64_t>(read.size()));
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

}  // namespace
}  // namespace kv
