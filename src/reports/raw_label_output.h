#pragma once
// Labels to a dot-matrix printer: the label print file sent raw, as plain
// Windows-1252 text with the ESC/P bytes of its dot-matrix codes, each line
// ended by LF and CR (in that order). Other codes send nothing. The bytes go
// through a spooler (the print system's raw queue; tests give a fake).
//
// The whole file is sent once per copy: the printer's copy count times the
// collated sets, also to a printer that cannot make copies itself. An abort
// stops at the next line; what was sent is printed. A queue that cannot be
// opened is reported ("Error: " and the print system's number) and ends the
// sending: nothing is written to no document.
#include <atomic>
#include <string>
#include <string_view>

namespace kv {

class TRawSpooler {
 public:
  virtual ~TRawSpooler() = default;
  // Starts a raw document on the queue; 0 or the print system's error number.
  virtual int OpenRawPrinter(const std::string& queue, const std::string& documentName) = 0;
  virtual void WriteRaw(std::string_view bytes) = 0;
  virtual void CloseRawPrinter() = 0;
};

// The spooler of the desktop's print system (CUPS).
class TCupsRawSpooler final : public TRawSpooler {
 public:
  TCupsRawSpooler();
  ~TCupsRawSpooler() override;
  int OpenRawPrinter(const std::string& queue, const std::string& documentName) override;
  void WriteRaw(std::string_view bytes) override;
  void CloseRawPrinter() override;

 private:
  struct Job;
  Job* job_;
};

// The ESC/P bytes of a dot-matrix code (its 12 characters, or its keyword);
// empty for every other code.
std::string EpsonCodeToEscP(std::string_view keyword);
// One line of the label file as it reaches the printer, LF CR included.
std::string RawLabelBytesOfLine(std::string_view line);

// Sends dataFile `passes` times; returns the passes sent whole.
int RenderLabelsToRawPrinter(const std::string& dataFile, TRawSpooler& spooler, const std::string& queue,
                             const std::string& documentName, int passes, const std::atomic<bool>& aborted);

}  // namespace kv
