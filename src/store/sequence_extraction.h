#pragma once
// Sequence extraction: the lines of chosen sequences of one job copied into
// another job, in the order they had, for a phase to be processed as a job
// of its own. A line's sequence entry is its sequence without surrounding
// blanks, upper-cased in Windows-1252 (so "a1" and "A1" are one entry); a
// line without a sequence has the entry "  (Blank Sequence)", whose leading
// blanks put it first in a sorted list.
//
// The source job's files are only read; the target job's lines, entry-order
// and type-presence files are written as one crash-safe change (job_save.h),
// so a failure leaves the target as it was. The caller holds both jobs'
// locks.
#include <string>
#include <vector>

#include "store/store_types.h"

namespace kv {

inline constexpr char kBlankSequenceEntry[] = "  (Blank Sequence)";

std::string SequenceEntryOf(const std::string& sequence);

// The distinct sequence entries of the job's lines, sorted byte-wise (the
// blank entry first). A damaged record is reported by the reader and
// counts with the sequence it was read with.
std::vector<std::string> CollectJobSequences(const std::string& dataRoot, int folderNumber, int jobNumber);

// Copies every line of the source job whose sequence entry is one of
// entries into the target job, whose dimension system stays. The target's
// lines become those lines, in the source's order. Returns how many lines
// were copied; with none the target is left untouched.
int ExtractSequencesToJob(const std::string& dataRoot, const TFolderAndJobCombo& sourceJob,
                          const TFolderAndJobCombo& targetJob, const std::vector<std::string>& entries);

}  // namespace kv
