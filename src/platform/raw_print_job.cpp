/*
 * Streams one document to a CUPS queue over the default connection: Open creates the job and
 * starts the document, Write sends bytes into it, Finish ends it and Cancel drops it. jobId_ alone
 * tells whether a job is open, so both ways of ending one set it back to 0.
 */
#include "platform/raw_print_job.h"

#include <cups/cups.h>

namespace kv::posix {
namespace {

int LastError() {
  // Callers take 0 as success, so a failure for which CUPS holds status 0 becomes an internal
  // error.
  const int status = static_cast<int>(cupsLastError());
  return status != 0 ? status : static_cast<int>(IPP_STATUS_ERROR_INTERNAL);
}

}  // namespace

RawPrintJob::~RawPrintJob() {
  if (IsOpen()) Cancel();
}

int RawPrintJob::Open(const std::string& queue, const std::string& title) {
  if (IsOpen()) Cancel();
  queue_ = queue;
  jobId_ = cupsCreateJob(CUPS_HTTP_DEFAULT, queue.c_str(), title.c_str(), 0, nullptr);
  if (jobId_ <= 0) {
    jobId_ = 0;
    return LastError();
  }
  if (cupsStartDocument(CUPS_HTTP_DEFAULT, queue.c_str(), jobId_, title.c_str(), CUPS_FORMAT_RAW, 1) !=
      HTTP_STATUS_CONTINUE) {
    // Read before Cancel, whose own CUPS calls may replace the last error.
    const int error = LastError();
    Cancel();
    return error;
  }
  return 0;
}

int RawPrintJob::Write(std::string_view bytes) {
  if (!IsOpen()) return static_cast<int>(IPP_STATUS_ERROR_INTERNAL);
  if (bytes.empty()) return 0;
  return cupsWriteRequestData(CUPS_HTTP_DEFAULT, bytes.data(), bytes.size()) == HTTP_STATUS_CONTINUE
             ? 0
             : LastError();
}

int RawPrintJob::Finish() {
  if (!IsOpen()) return static_cast<int>(IPP_STATUS_ERROR_INTERNAL);
  const ipp_status_t status = cupsFinishDocument(CUPS_HTTP_DEFAULT, queue_.c_str());
  // Cleared whatever the status, so the destructor does not cancel after Finish.
  jobId_ = 0;
  return status == IPP_STATUS_OK ? 0 : static_cast<int>(status);
}

void RawPrintJob::Cancel() {
  if (!IsOpen()) return;
  // The document request still open is ended first; the job is then dropped.
  cupsFinishDocument(CUPS_HTTP_DEFAULT, queue_.c_str());
  cupsCancelJob2(CUPS_HTTP_DEFAULT, queue_.c_str(), jobId_, 0);
  jobId_ = 0;
}

std::string RawPrintJob::ErrorText() const {
  const char* text = cupsLastErrorString();
  return text ? text : "";
}

}  // namespace kv::posix
