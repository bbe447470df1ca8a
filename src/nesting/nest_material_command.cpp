/*
 * Sorts the open job's material line counts into plate and lineal and settles what the nest should
 * take. The refusal of a job with nothing to nest comes before the re-nest question, so such a job
 * is never asked about.
 */
#include "nesting/nest_material_command.h"

#include "shared/string_routines.h"
#include "shared/user_messages.h"
#include "store/job_files.h"
#include "store/material_item.h"
#include "store/open_job.h"

namespace kv {
namespace {

constexpr int kLastNestableType = 21;

bool IsPlateMaterial(int type) {
  return type == kTypePlate || type == kTypeCheckeredPlate || type == kTypeBarGrating;
}

}  // namespace

std::optional<TTypesToNest> KindsToNest(const OpenJob& openJob) {
  bool plate = false;
  bool lineal = false;
  for (int type = 1; type <= kLastNestableType; ++type) {
    // MaterialLines is indexed by the type number itself, and one line of a type is enough to
    // count its kind.
    if (openJob.MaterialLines()[static_cast<std::size_t>(type)] == 0) continue;
    (IsPlateMaterial(type) ? plate : lineal) = true;
  }
  if (!plate && !lineal) {
    ShowErrorMessage("This job contains no nestable material items." + DoubleLineBreak +
                     "Nesting cannot be performed.");
    return std::nullopt;
  }
  const TFolderAndJobCombo& job = openJob.Slot(kOpenJobSlot);
  if (GetJobProcessingState(openJob.RootDir, job.Folder.Index, job.Job.Index) == kJobNested &&
      !AskYesNo("This job is already nested.  Do you want to re-nest it?")) {
    return std::nullopt;
  }
  // Neither kind has returned above, so the last case is surely lineal.
  return plate && lineal ? TTypesToNest::LinealAndPlate
         : plate         ? TTypesToNest::PlateOnly
                         : TTypesToNest::LinealOnly;
}

}  // namespace kv
