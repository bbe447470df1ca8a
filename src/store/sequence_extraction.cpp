/*
 * Lists the sequences of a job and copies the lines of chosen ones into another job. Both
 * operations load the source job's lines whole and compare them by the entry SequenceEntryOf
 * makes, so a list from CollectJobSequences can be passed straight to ExtractSequencesToJob. The
 * extraction replaces the target's lines in a single save after everything has been read.
 */
#include "store/sequence_extraction.h"

#include <algorithm>
#include <set>

#include "shared/ansi_codec.h"
#include "shared/string_routines.h"
#include "store/job_files.h"
#include "store/job_save.h"
#include "store/material_item.h"

namespace kv {
namespace {

TMaterialList ReadLines(const std::string& dataRoot, int folderNumber, int jobNumber) {
  TMaterialList lines;
  int lineCount = 0;
  TMaterialLineCount counts{};
  LoadJobMaterialFiles(dataRoot, folderNumber, jobNumber, lines, lineCount, counts);
  return lines;
}

}  // namespace

std::string SequenceEntryOf(const std::string& sequence) {
  const std::string entry = AnsiUpperCase(TrimSpaces(sequence));
  return entry.empty() ? std::string(kBlankSequenceEntry) : entry;
}

std::vector<std::string> CollectJobSequences(const std::string& dataRoot, int folderNumber, int jobNumber) {
  std::set<std::string> entries;
  for (const TMaterialItem& line : ReadLines(dataRoot, folderNumber, jobNumber))
    entries.insert(SequenceEntryOf(line.Sequence));
  return {entries.begin(), entries.end()};
}

int ExtractSequencesToJob(const std::string& dataRoot, const TFolderAndJobCombo& sourceJob,
                          const TFolderAndJobCombo& targetJob, const std::vector<std::string>& entries) {
  // Entries are matched as given, without normalizing: "a1" here would match nothing, because the
  // lines' entries are upper-cased to "A1".
  const std::set<std::string> chosen(entries.begin(), entries.end());
  TMaterialList extracted;
  for (TMaterialItem& line : ReadLines(dataRoot, sourceJob.Folder.Index, sourceJob.Job.Index)) {
    if (chosen.count(SequenceEntryOf(line.Sequence)) != 0) extracted.push_back(std::move(line));
  }
  // Leaves before the target job is read or written.
  if (extracted.empty()) return 0;

  const int folder = targetJob.Folder.Index;
  const int job = targetJob.Job.Index;
  char dimensionSystem = 'E';
  TTypesPresent typesBefore{};
  // Read from the target, so that the save writes back its own dimension system and knows which
  // types it held before.
  ReadJobTypes(dataRoot, folder, job, dimensionSystem, typesBefore);
  TTypesPresent rewriteAll;
  // The target's lines are replaced as a whole, so every type is flagged for rewriting.
  rewriteAll.fill(true);
  const int count = static_cast<int>(extracted.size());
  SaveJobMaterialFiles(dataRoot, folder, job, dimensionSystem, extracted, count, typesBefore, rewriteAll);
  return count;
}

}  // namespace kv
