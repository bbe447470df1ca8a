#pragma once
// Nesting > Build Buy List from Nested Summary, its steps in their order: a
// job that is not nested is offered a nest instead; otherwise the job that
// receives the buy list is chosen (or created) into slot 2, a buy list that
// already has lines is appended or made anew (a new one takes the nested
// job's settings), the generator writes it sorted by size (one change of
// the job's files, buy_list_files.h), and the user is offered to open it. The steps that show something are
// the caller's (nesting/forms/buy_list_command_forms.h shows them, tests script them); the questions and what
// follows each answer are decided here.
//
// The caller holds the open job's lock and has written its unsaved changes.
// A failure while the buy list is built is shown and ends the command like
// a Cancel: the buy-list job is let go, its copied settings stay.
#include "processing/sorting_engine.h"

namespace kv {

class OpenJob;

class TBuyListCommandSteps {
 public:
  virtual ~TBuyListCommandSteps() = default;
  // The user took the offer to nest the job first.
  virtual void NestJob() = 0;
  // The buy-list job, locked into slot 2; false when the user chose none.
  virtual bool ChooseBuyListJob() = 0;
  // Builds the buy list of slot 1 into slot 2, anew or behind its lines,
  // sorted by size; false when the user cancelled.
  virtual bool GenerateBuyList(bool createAnew) = 0;
  // Offers to open the buy list, which may then be the job of slot 1.
  virtual void OfferToOpenBuyList() = 0;
};

// True when slot 1 names another job afterwards (the user opened the buy
// list): the caller takes it over.
bool BuildBuyListFromNestedSummary(OpenJob& openJob, TBuyListCommandSteps& steps);

}  // namespace kv
