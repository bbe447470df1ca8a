// Conversion of production-control histories written by older data versions.
#include "store/shipping_history_conversion.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <map>

#include "platform/posix_io.h"
#include "shared/kv_error.h"
#include "shipping_history_fixture.h"

namespace kv {
namespace {

using test::AsciiCells;
using test::Cells;
using test::FolderNames;
using test::RepeatedCells;

// Signed 16-bit little-endian cells of the oldest layout.
std::string ShortCells(std::initializer_list<int> values) {
  std::string bytes;
  for (int v : values) {
    const auto u = static_cast<std::uint16_t>(v);
    bytes += {static_cast<char>(u & 0xFF), static_cast<char>(u >> 8)};
  }
  return bytes;
}

class ShippingHistoryConversion : public test::OpenJobFixture {
 protected:
  std::string PrintoutPath() const { return PrintoutInfoFileNameInFolder(FolderPath(), 12); }

  bool Convert(int dataVersion) {
    return ConvertShippedHistoryFile(HistoryPath(), FolderPath(), 12, dataVersion, reader_);
  }

  // Stands in for the reports' reader of printout options files; readerFault_,
  // when set, is what it raises.
  PrintoutTicketTextsReader reader_ = [this](const std::string& name, TTicketSpecificInformation& texts) {
    readerCalls_.push_back(name);
    if (readerFault_) readerFault_();
    texts.Contract = "K-1";
    texts.Project = "Mill";
    texts.CustomerPo = "PO9";
    texts.ShipVia = "never taken";
  };
  std::vector<std::string> readerCalls_;
  std::function<void()> readerFault_;
};

// Two tickets of the 16-bit layout: marks of 9 characters, no header.
const std::string kShortHistory = ShortCells({1, 1998, 5, 4}) +
                                  ShortCells({'A', 'B', '1', '2', ' ', ' ', ' ', ' ', 0xE9, -2}) +
                                  ShortCells({0, 1999, 12, 31});

TEST_F(ShippingHistoryConversion, SixteenBitHistoryGetsWideCellsLongMarksAndHeadersFromThePrintoutOptions) {
  test::WriteFileBytes(HistoryPath(), kShortHistory);
  test::WriteFileBytes(PrintoutPath(), "2.3\r\n");
  ASSERT_TRUE(Convert(100));
  EXPECT_EQ(readerCalls_, std::vector<std::string>{PrintoutPath()});
  const std::string header = AsciiCells("K-1", 40) + AsciiCells("Mill", 40) + RepeatedCells(32, 75) +
                             AsciiCells("PO9", 40) + RepeatedCells(32, 400) + Cells({0});
  const std::string expected = Cells({1, 1998, 5, 4}) +
                               Cells({'A', 'B', '1', '2', ' ', ' ', ' ', ' ', 0xE9}) + RepeatedCells(32, 10) +
                               Cells({-2}) + header +  //
                               Cells({0, 1999, 12, 31}) + header;
  EXPECT_EQ(test::ReadFileBytes(HistoryPath()), expected);
  EXPECT_EQ(FolderNames(FolderPath()), (std::vector<std::string>{"PrntInfo._0012", "Shipped_0012"}));

  // The converted history reads as any other.
  UseRecords(test::RecordsOf({"AB12    \xE9"}));
  int lineCount = 0;
  TTicketLineIntegers positions, quantities;
  TTicketSpecificInformation info;
  ReadShippingTicket(openJob_, records_, positions, quantities, lineCount, 1, info);
  EXPECT_EQ(lineCount, 1);
  EXPECT_EQ(positions[0], 1);
  EXPECT_EQ(quantities[0], -2);
  EXPECT_EQ(info.Contract, "K-1");
  EXPECT_EQ(info.ShipVia, "");
}

TEST_F(ShippingHistoryConversion, WithoutPrintoutOptionsEveryHeaderCellIsABlank) {
  test::WriteFileBytes(HistoryPath(), kShortHistory);
  ASSERT_TRUE(Convert(80));
  EXPECT_TRUE(readerCalls_.empty());
  const std::string bytes = test::ReadFileBytes(HistoryPath());
  ASSERT_EQ(bytes.size(), 4u * (620 + 600));
  EXPECT_EQ(bytes.substr(4 * 24, 4 * 596), RepeatedCells(32, 596));
  EXPECT_EQ(bytes.substr(4 * 624), RepeatedCells(32, 596));
}

// Printout options that cannot be read as such are dropped and the tickets
// get blank headers; a failure of the file layer while reading them is no
// verdict on their content: the conversion fails and both files stay.
TEST_F(ShippingHistoryConversion, OnlyPrintoutOptionsThatCannotBeReadAsSuchAreDropped) {
  struct Case {
    const char* name;
    std::function<void()> fault;
    bool contentDamaged;
  };
  const Case cases[] = {
      {"no layout number", [] { throw KvError("Its first line is no layout number."); }, true},
      {"damaged data", [] { throw KvDamagedDataError("The record is cut off.", EIO); }, true},
      {"a read failing", [] { throw KvInOutError("Input/output error", EIO); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::WriteFileBytes(HistoryPath(), kShortHistory);
    test::WriteFileBytes(PrintoutPath(), "2.3\r\n");
    readerFault_ = c.fault;
    if (c.contentDamaged) {
      ASSERT_TRUE(Convert(123));
      EXPECT_FALSE(FileExists(PrintoutPath()).Present());
      EXPECT_EQ(test::ReadFileBytes(HistoryPath()).substr(4 * 24, 4 * 596), RepeatedCells(32, 596));
      continue;
    }
    try {
      Convert(123);
      ADD_FAILURE() << "the conversion went on without the printout options";
    } catch (const KvInOutError& e) {
      EXPECT_NE(e.Message().find(PrintoutPath()), std::string::npos) << e.Message();
    }
    EXPECT_EQ(test::ReadFileBytes(PrintoutPath()), "2.3\r\n");
    EXPECT_EQ(test::ReadFileBytes(HistoryPath()), kShortHistory);
    EXPECT_EQ(FolderNames(FolderPath()), (std::vector<std::string>{"PrntInfo._0012", "Shipped_0012"}));
  }
}

TEST_F(ShippingHistoryConversion, ThirtyTwoBitHistoryKeepsItsCellsAndGetsHeaders) {
  const std::string line = AsciiCells("LONGMARK-123456789", 19) + Cells({7});
  test::WriteFileBytes(HistoryPath(), Cells({1, 2005, 6, 30}) + line + Cells({0, 2005, 7, 1}));
  for (int version : {124, 150}) {
    SCOPED_TRACE(version);
    test::WriteFileBytes(HistoryPath(), Cells({1, 2005, 6, 30}) + line + Cells({0, 2005, 7, 1}));
    ASSERT_TRUE(Convert(version));
    EXPECT_EQ(test::ReadFileBytes(HistoryPath()), Cells({1, 2005, 6, 30}) + line + RepeatedCells(32, 596) +
                                                      Cells({0, 2005, 7, 1}) + RepeatedCells(32, 596));
  }
}

// The upgrade must not throw away a history it cannot convert: it keeps the
// file beside the job under a name no reader takes for a history.
TEST_F(ShippingHistoryConversion, AHistoryThatCannotBeConvertedIsKeptAside) {
  struct Case {
    const char* name;
    std::string bytes;
    int version;
  };
  const Case cases[] = {
      {"line count past the end", ShortCells({3, 1998, 5, 4}) + ShortCells({'A', 0, 0, 0, 0, 0, 0, 0, 0, 1}),
       100},
      {"negative line count", Cells({-4, 2001, 1, 1}), 140},
      {"ticket start cut off", Cells({0, 2001, 1, 1}) + Cells({1, 2001}), 140},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int run = 1; run <= 2; ++run) {
      test::WriteFileBytes(HistoryPath(), c.bytes);
      EXPECT_FALSE(Convert(c.version));
      EXPECT_FALSE(FileExists(HistoryPath()).Present());
      const std::string aside = UnconvertedShippedHistoryPath(HistoryPath(), run);
      EXPECT_EQ(test::ReadFileBytes(aside), c.bytes);
    }
    EXPECT_EQ(FolderNames(FolderPath()),
              (std::vector<std::string>{"Shipped_0012.Unconverted", "Shipped_0012.Unconverted2"}));
    for (int run = 1; run <= 2; ++run)
      DeleteFileIfPresent(UnconvertedShippedHistoryPath(HistoryPath(), run), false);
  }
}

// A failure of the file layer says nothing about the history: the conversion
// raises it and leaves the history as it was (nothing kept aside, no work file
// left), or, where the call is tried again, converts it whole. It never
// answers that the history could not be converted.
TEST_F(ShippingHistoryConversion, AFailureOfTheFileLayerRaisesAndLeavesTheHistoryAsItWas) {
  using posix::Call;
  test::WriteFileBytes(HistoryPath(), kShortHistory);
  std::map<Call, int> counts;
  {
    posix::FaultInjector counter;
    ASSERT_TRUE(Convert(100));
    for (Call call : {Call::Read, Call::Seek, Call::Status, Call::Write, Call::Rename, Call::Open})
      counts[call] = counter.Calls(call);
  }
  const std::string converted = test::ReadFileBytes(HistoryPath());

  struct Fault {
    std::string what;
    std::function<void(posix::FaultInjector&)> arm;
  };
  std::vector<Fault> faults = {
      {"every write failing (disk full)", [](auto& f) { f.Fail(Call::Write, ENOSPC, 1000); }},
      {"the work file's rename failing", [](auto& f) { f.Fail(Call::Rename, ENOSPC, 1000, 0, ".tmp"); }},
  };
  for (const auto& [call, count] : counts) {
    for (int at = 0; at < count; ++at) {
      faults.push_back({"call kind " + std::to_string(static_cast<int>(call)) + " number " +
                            std::to_string(at) + " failing once",
                        [call, at](auto& f) { f.Fail(call, EIO, 1, at); }});
      if (call == Call::Read)
        faults.push_back({"read " + std::to_string(at) + " cut short",
                          [at](auto& f) { f.Shorten(Call::Read, 1, 1, at); }});
    }
  }
  int raised = 0;
  for (const Fault& fault : faults) {
    SCOPED_TRACE(fault.what);
    test::WriteFileBytes(HistoryPath(), kShortHistory);
    {
      posix::FaultInjector injector;
      fault.arm(injector);
      try {
        EXPECT_TRUE(Convert(100)) << "a failure of the file layer taken for a damaged history";
        EXPECT_EQ(test::ReadFileBytes(HistoryPath()), converted);
        continue;
      } catch (const KvInOutError& e) {
        ++raised;
        EXPECT_NE(e.Message().find(HistoryPath()), std::string::npos) << e.Message();
      }
    }
    EXPECT_EQ(test::ReadFileBytes(HistoryPath()), kShortHistory);
    EXPECT_EQ(FolderNames(FolderPath()), std::vector<std::string>{"Shipped_0012"});
  }
  EXPECT_GT(raised, 0);
}

// A history that cannot be converted and cannot be kept aside either stays
// in place only with an error: it is never left in its old layout under the
// name the readers take.
TEST_F(ShippingHistoryConversion, AHistoryThatCannotBeKeptAsideRaises) {
  const std::string damaged = Cells({-4, 2001, 1, 1});
  test::WriteFileBytes(HistoryPath(), damaged);
  {
    posix::FaultInjector faults;
    faults.Fail(posix::Call::Rename, EIO, 1000, 0, "Shipped_0012");
    EXPECT_THROW(Convert(140), KvInOutError);
  }
  EXPECT_EQ(test::ReadFileBytes(HistoryPath()), damaged);
  EXPECT_EQ(FolderNames(FolderPath()), std::vector<std::string>{"Shipped_0012"});
}

TEST_F(ShippingHistoryConversion, AHistoryThatCannotBeOpenedReachesTheCaller) {
  EXPECT_THROW(Convert(100), KvInOutError);
  EXPECT_TRUE(FolderNames(FolderPath()).empty());
}

}  // namespace
}  // namespace kv
