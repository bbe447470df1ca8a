#pragma once
// The Main Member quantity pre-scan of an ASCII-delimited import file. Some
// detailing programs give every item of an assembly its quantity per
// assembly instead of its total. The scan finds an assembly heading of 2 or
// more whose first item has a smaller quantity, asks once (Yes/No through
// the message seam) whether to correct, and on Yes rewrites every item line
// under such a heading with heading quantity x item quantity.
//
// Pass 1 takes Main Member lines (type 24) as headings and needs the first
// item to repeat the heading's mark; pass 2, run only when pass 1 asked
// nothing, takes any line with a major mark as a heading. Without a
// correction a pass gives up after more than five checked assemblies.
// A rewritten line keeps its fields, each enclosed in the file's text
// qualifier (quotes inside doubled) and joined by its delimiter.
#include <string>
#include <vector>

#include "exchange/import_format_detection.h"

namespace kv {

// Works only on ASCII-delimited files; may rewrite lines.
void ScanImportFileForMainMemberQuantityErrors(std::vector<std::string>& lines,
                                               const TImportFileFormat& format, bool normalPieceMarkScheme);

// The question of the scan.
std::string MainMemberQuantityQuestion(const std::string& mark, int headingQuantity, int itemQuantity);

}  // namespace kv
