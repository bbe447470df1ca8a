/*
 * Copies a print file line by line into a text destination, taking the printer codes out on the
 * way, and returns the sentence that tells the user what was done.
 */
#include "reports/text_file_renderer.h"

#include "files/file_folder_ops.h"
#include "files/file_variable.h"
#include "files/retrying_file_ops.h"
#include "reports/print_code_parser.h"
#include "shared/kv_error.h"

namespace kv {

std::string WriteTextFile(const std::string& inputFile, const std::string& outputFile,
                          bool appendExistingTextFile) {
  FileVariable input(FileKind::Text);
  AssignFile(input, inputFile);
  ResetTextWithRetries(input);
  FileVariable output(FileKind::Text);
  AssignFile(output, outputFile);
  // Decided before the output is opened, since opening creates the file; the status line at the
  // end relies on this answer too.
  const bool append = appendExistingTextFile && FileExists(outputFile).Present();
  try {
    if (append) {
      AppendTextWithRetries(output);
    } else {
      if (FileExists(outputFile).Present()) DeleteFileVerified(outputFile, false);
      RewriteTextWithRetries(output);
    }
    std::string line;
    while (ReadTextLine(input, line)) {
      StripPrinterCodes(line);
      WriteTextLine(output, line);
    }
    CloseTextFileWithRetries(output);
    CloseTextFileWithRetries(input);
  } catch (...) {
    // Errors are ignored here so that the first failure is the one rethrown.
    CloseTextFileIgnoringErrors(output);
    CloseTextFileIgnoringErrors(input);
    throw;
  }
  return append ? "The printout data has been appended to the existing " + outputFile + " file."
                : "The printout data has been written to " + outputFile + ".";
}

}  // namespace kv
