// Labels reach a dot-matrix printer as raw bytes: text unchanged, ESC/P for
// the dot-matrix codes, LF CR after each line, once per copy and set.
#include "reports/raw_label_output.h"

#include <gtest/gtest.h>

#include "reports/print_codes.h"
#include "support/fake_sleeper.h"
#include "support/scripted_user_messages.h"
#include "support/temp_folder.h"

namespace kv {
namespace {

// Records each raw document as the printer would receive it.
class FakeSpooler : public TRawSpooler {
 public:
  int OpenRawPrinter(const std::string& queue, const std::string& name) override {
    // A refused open returns before anything is recorded, so an empty documents list proves that
    // nothing was sent.
    if (failWith) return failWith;
    queues.push_back(queue);
    documents.emplace_back();
    open = true;
    return 0;
  }
  void WriteRaw(std::string_view bytes) override {
    EXPECT_TRUE(open);
    // Bytes go to the document opened last, so several writes make up one document. An open must
    // come first, as there is no last element otherwise.
    documents.back().append(bytes);
    if (afterWrite) afterWrite();
  }
  void CloseRawPrinter() override { open = false; }

  int failWith = 0;
  bool open = false;
  std::vector<std::string> queues;
  std::vector<std::string> documents;
  std::function<void()> afterWrite;
};

std::string Code(std::string_view keyword) { return PseudoCode(keyword); }
// A literal with its nulls.
template <std::size_t N>
std::string Bytes(const char (&s)[N]) {
  // N counts the terminating null, which is dropped; nulls inside the literal stay, such as the
  // one in "\x1Bx\x00".
  return std::string(s, N - 1);
}

class RawLabelTest : public ::testing::Test {
 protected:
  RawLabelTest() {
    // Three lines: codes alone, a text mixed with codes, and an empty one. file is already set
    // here, because member initializers run before the constructor's body.
    test::WriteFileBytes(file, Code("PERFSKIPOFF") + Code("6LPI") + Code("10CPI") + Code("LQON") +
                                   Code("BOLDON") + "\r\n" + Code("DOUBLEON") + "B12" + Code("DOUBLEOFF") +
                                   " W8x31 \xBD\x80" + Code("WEIGHT") + CodeNumberField(650) + "\r\n\r\n");
  }
  test::TempFolder folder;
  test::FakeSleeper sleeper;
  std::string file = folder / "labels.prn";
  // The weight code and its number 650 leave no bytes behind. "\x0E" stands in a literal of its
  // own because the B of "B12" would otherwise be read as another hex digit.
  const std::string expected = Bytes("\x1BO\x1B\x32\x1BP\x1Bx\x01\x1B\x45\n\r") +
                               "\x0E"
                               "B12\x14 W8x31 \xBD\x80\n\r" +
                               "\n\r";
  std::atomic<bool> aborted{false};
};

TEST_F(RawLabelTest, EachPassSendsTheFileByteForByte) {
  EXPECT_EQ(RawLabelBytesOfLine(Code("8LPI") + "x" + Code("12CPI") + Code("COMPRESSON") + Code("UNDON") +
                                Code("UNDOFF") + Code("LQOFF") + Code("BOLDOFF") + Code("COMPRESSOFF")),
            Bytes("\x1B\x30x\x1BM\x0F\x1B-1\x1B-0\x1Bx\x00\x1B\x46\x12\n\r"));
  FakeSpooler spooler;
  // Two copies of three collated sets.
  EXPECT_EQ(RenderLabelsToRawPrinter(file, spooler, "Epson_LQ-590", "", 2 * 3, aborted), 6);
  // Stops the test on a wrong count, so that the access to element 5 below stays within the list.
  ASSERT_EQ(spooler.documents.size(), 6u);
  for (const std::string& doc : spooler.documents) EXPECT_EQ(doc, expected);
  EXPECT_EQ(spooler.queues[5], "Epson_LQ-590");
}

TEST_F(RawLabelTest, AnAbortStopsAtTheNextLineAndAFailedOpenIsReported) {
  FakeSpooler spooler;
  // Set before the start, the flag prevents even the first document from being opened.
  aborted = true;
  EXPECT_EQ(RenderLabelsToRawPrinter(file, spooler, "q", "", 3, aborted), 0);
  EXPECT_TRUE(spooler.documents.empty());

  aborted = false;
  spooler.failWith = 1030;
  test::ScriptedUserMessages messages;
  messages.Answer(MessageButton::Ok);
  EXPECT_EQ(RenderLabelsToRawPrinter(file, spooler, "q", "", 3, aborted), 0);
  // Three passes were asked for but one message appears: the first failed open ends the run.
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{"Error: 1030"});
  EXPECT_TRUE(spooler.documents.empty());
}

}  // namespace
}  // namespace kv
