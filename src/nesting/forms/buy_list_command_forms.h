#pragma once
// Nesting > Build Buy List from Nested Summary on screen: the command's
// steps (nesting/buy_list_command.h) with the sorting window and the offer
// to open the buy list. The caller hands in what it owns: the nest it
// offers, its Open Job dialog that chooses or creates the buy-list job into
// slot 2, and the buy-list generator (RunBuyListGenerator in the program).
#include <functional>

class QWidget;

namespace kv {

class OpenJob;

struct TBuyListCommandServices {
  std::function<void()> nestJob;
  // True when a job was chosen (and locked) into slot 2.
  std::function<bool()> chooseBuyListJob;
  std::function<bool(OpenJob& openJob, bool createAnew, QWidget* parent)> generateBuyList;
};

// True when slot 1 names another job afterwards: the caller takes it over.
bool RunBuildBuyList(OpenJob& openJob, const TBuyListCommandServices& services, QWidget* parent);

}  // namespace kv
