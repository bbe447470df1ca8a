/*
 * Adapts the caller's service functions and the on-screen offer to the step interface that the
 * buy-list command runs through. The command decides which steps run; the adapter supplies the
 * open job and parent window.
 */
#include "nesting/forms/buy_list_command_forms.h"

#include "nesting/buy_list_command.h"
#include "store/forms/target_job_prompts.h"

namespace kv {
namespace {

class BuyListCommandForms final : public TBuyListCommandSteps {
 public:
  BuyListCommandForms(OpenJob& openJob, const TBuyListCommandServices& services, QWidget* parent)
      : openJob_(openJob), services_(services), parent_(parent) {}

  void NestJob() override { services_.nestJob(); }
  bool ChooseBuyListJob() override { return services_.chooseBuyListJob(); }
  bool GenerateBuyList(bool createAnew) override {
    return services_.generateBuyList(openJob_, createAnew, parent_);
  }
  void OfferToOpenBuyList() override { OfferToOpenBuyListJob(openJob_, parent_); }

 private:
  OpenJob& openJob_;
  // Held by reference, so the services must outlive the adapter, which lives for one
  // RunBuildBuyList call.
  const TBuyListCommandServices& services_;
  QWidget* parent_;
};

}  // namespace

bool RunBuildBuyList(OpenJob& openJob, const TBuyListCommandServices& services, QWidget* parent) {
  BuyListCommandForms forms(openJob, services, parent);
  return BuildBuyListFromNestedSummary(openJob, forms);
}

}  // namespace kv
