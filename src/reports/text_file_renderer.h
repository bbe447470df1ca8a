#pragma once
// The text-file destination of a report: the print file without its codes,
// written to a new file or appended to an existing one. The text of
// ignore-if-printing codes stays (title lines keep the page's width); page
// breaks show only as the empty lines that fill each page.
//
// Windows-1252 CRLF lines, as the print file holds them. File errors come
// from the retrying file layer (KvError after its attempts); a file being
// replaced is deleted first, so a failure leaves no old content mixed in.
#include <string>

namespace kv {

// Returns the status line to show: "The printout data has been appended to
// the existing <file> file." or "The printout data has been written to <file>."
std::string WriteTextFile(const std::string& inputFile, const std::string& outputFile,
                          bool appendExistingTextFile);

}  // namespace kv
