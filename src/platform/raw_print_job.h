#pragma once
// One raw document sent to a print queue of the desktop's print system
// (CUPS): the bytes reach the printer as they are written, with no filter,
// driver or conversion in between. The label printing uses it to send text
// and ESC/P control bytes to dot-matrix printers.
//
// Each call returns 0 or the print system's error number (an IPP status
// code); ErrorText gives the print system's own words for the last failure.
// A job that is not finished when the object goes is cancelled.
#include <string>
#include <string_view>

namespace kv::posix {

class RawPrintJob {
 public:
  RawPrintJob() = default;
  ~RawPrintJob();
  RawPrintJob(const RawPrintJob&) = delete;
  RawPrintJob& operator=(const RawPrintJob&) = delete;

  // Creates the job on the queue and starts its one raw document.
  int Open(const std::string& queue, const std::string& title);
  int Write(std::string_view bytes);
  // Ends the document; the print system then prints it.
  int Finish();
  void Cancel();
  bool IsOpen() const { return jobId_ > 0; }
  std::string ErrorText() const;

 private:
  std::string queue_;
  int jobId_ = 0;
};

}  // namespace kv::posix
