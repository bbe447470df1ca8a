#pragma once
// Reads what a length nest needs of a job from its files: each lineal type's
// lines in the order of the type's sorted list ("WwS_0012") with their item
// numbers and nest quantities, and the lines of a stock job. The nest itself
// (length_nesting.h) takes these as values.
#include <string>
#include <vector>

#include "nesting/length_nesting.h"

namespace kv {

// The sorted lines of one type; empty when the job has no item file of the
// type. A damaged item or sorted file raises the store's error naming it.
std::vector<TNestLine> ReadSortedLinesForNesting(const std::string& dataRoot, int folderNumber, int jobNumber,
                                                 int materialType);

// The same for every lineal type into job.SortedLines.
void ReadJobSortedLinesForNesting(const std::string& dataRoot, int folderNumber, int jobNumber,
                                  TLengthNestingJob& job);

// The lines of one type of a stock job (in-house inventory or supplier
// stock); empty when the job has no item file of the type.
std::vector<TMaterialItem> ReadStockJobLines(const std::string& dataRoot, int folderNumber, int jobNumber,
                                             int materialType);

}  // namespace kv
