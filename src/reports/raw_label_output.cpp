/*
 * Turns the label print file into raw bytes for a dot-matrix printer and sends them through a
 * spooler. RenderLabelsToRawPrinter reads the file line by line, RawLabelBytesOfLine splits each
 * line into text and codes, and EpsonCodeToEscP replaces a code by its escape sequence. Each pass
 * opens the file anew and makes one print document of its own, so the spooler calls must run open,
 * write, close.
 */
#include "reports/raw_label_output.h"

#include "files/file_variable.h"
#include "files/retrying_file_ops.h"
#include "platform/raw_print_job.h"
#include "reports/print_code_parser.h"
#include "reports/print_codes.h"
#include "shared/user_messages.h"

namespace kv {

// Defined here so that the header needs no platform print include; the destructor has to stand in
// this file too, because delete needs the complete type.
struct TCupsRawSpooler::Job {
  posix::RawPrintJob job;
};

TCupsRawSpooler::TCupsRawSpooler() : job_(new Job) {}
TCupsRawSpooler::~TCupsRawSpooler() { delete job_; }

int TCupsRawSpooler::OpenRawPrinter(const std::string& queue, const std::string& documentName) {
  return job_->job.Open(queue, documentName);
}
void TCupsRawSpooler::WriteRaw(std::string_view bytes) { job_->job.Write(bytes); }
void TCupsRawSpooler::CloseRawPrinter() { job_->job.Finish(); }

std::string EpsonCodeToEscP(std::string_view keyword) {
  // The parser's tokens and a bare keyword both work: a leading escape character is dropped before
  // the lookup.
  if (!keyword.empty() && keyword.front() == kPrintCodeEscape) keyword.remove_prefix(1);
  const TEpsonPrinterControlCodes& e = EpsonEscapeSequences();
  switch (PrintCodeOfKeyword(keyword)) {
    case TPrintCode::Start6LPI:
      return e.Start6LPI;
    case TPrintCode::Start8LPI:
      return e.Start8LPI;
    case TPrintCode::Start10CPI:
      return e.Start10CPI;
    case TPrintCode::Start12CPI:
      return e.Start12CPI;
    case TPrintCode::StartUnderline:
      return e.StartUnderline;
    case TPrintCode::StopUnderline:
      return e.StopUnderline;
    case TPrintCode::StartCompressed:
      return e.StartCompressed;
    case TPrintCode::StopCompressed:
      return e.StopCompressed;
    case TPrintCode::StartDoubleWidth:
      return e.StartDoubleWidth;
    case TPrintCode::StopDoubleWidth:
      return e.StopDoubleWidth;
    case TPrintCode::CancelPerfSkip:
      return e.CancelPerfSkip;
    case TPrintCode::StartBold:
      return e.StartBold;
    case TPrintCode::StopBold:
      return e.StopBold;
    case TPrintCode::StartLetterQuality:
      return e.StartLetterQuality;
    case TPrintCode::StopLetterQuality:
      return e.StopLetterQuality;
    // An empty result lets the caller append it blindly, so a code without a dot-matrix
    // counterpart vanishes from the line.
    default:
      return {};
  }
}

std::string RawLabelBytesOfLine(std::string_view line) {
  std::string bytes;
  bytes.reserve(line.size() + 2);
  TPrintLineParser parser(line);
  TPrintToken token;
  while (parser.Next(token)) {
    if (token.kind == TPrintToken::Kind::Text)
      bytes.append(token.text);
    else
      bytes += EpsonCodeToEscP(token.keyword);
  }
  bytes += "\n\r";
  return bytes;
}

int RenderLabelsToRawPrinter(const std::string& dataFile, TRawSpooler& spooler, const std::string& queue,
                             const std::string& documentName, int passes, const std::atomic<bool>& aborted) {
  int done = 0;
  for (int pass = 0; pass < passes && !aborted; ++pass) {
    FileVariable input(FileKind::Text);
    AssignFile(input, dataFile);
    ResetTextWithRetries(input);
    const int error = spooler.OpenRawPrinter(queue, documentName);
    if (error != 0) {
      CloseTextFileIgnoringErrors(input);
      ShowErrorMessage("Error: " + std::to_string(error));
      break;
    }
    std::string line;
    bool whole = true;
    // Lines are gathered into blocks: one write per line would be one
    // request to the print system for each of thousands of label lines.
    std::string block;
    while (ReadTextLine(input, line)) {
      // Looked at after a line is read, so an abort drops that line; the lines already gathered
      // still go out below, and the document is closed, but the pass does not count as whole.
      if (aborted) {
        whole = false;
        break;
      }
      block += RawLabelBytesOfLine(line);
      // Tested after the append, so a block may exceed 64 KiB by part of a line; lines are never
      // split between writes.
      if (block.size() >= 64 * 1024) {
        spooler.WriteRaw(block);
        block.clear();
      }
    }
    if (!block.empty()) spooler.WriteRaw(block);
    spooler.CloseRawPrinter();
    CloseTextFileIgnoringErrors(input);
    if (whole) ++done;
  }
  return done;
}

}  // namespace kv
