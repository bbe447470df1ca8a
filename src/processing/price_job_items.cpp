/*
 * Prices a job one material type at a time. The price list's lines of that type fill a lookup
 * table, then a loop walks the job's lines, finds an entry for each, and either takes its price
 * silently or asks the user. Accepted answers feed back into the table, so a price typed for one
 * line can serve later ones, and Go Back moves the loop's index to an earlier line. Finished or
 * cancelled, the loop is followed by writing prices back by record position. ApplyPrices loads the
 * units and the types present before PriceType uses them.
 */
#include "processing/price_job_items.h"

#include <optional>
#include <vector>

#include "processing/price_list_matching.h"
#include "processing/price_unit_routines.h"
#include "shared/user_messages.h"
#include "store/item_errors.h"
#include "store/item_files.h"
#include "store/item_price_rewrite.h"
#include "store/job_files.h"
#include "store/job_paths.h"

namespace kv {
namespace {

// Lines priced without a question between two looks at the cancel button.
constexpr int kLinesBetweenCancelChecks = 256;

// The lines of one item file that could be read, in file order: a damaged
// record (reported once by the reader) and everything after it are left out,
// so they are neither priced nor written.
std::vector<TMaterialItem> ReadReadableLines(const std::string& path, int materialType) {
  TMaterialItemFile file = ReadMaterialItemFile(path, materialType, false);
  if (file.Damaged && !file.Items.empty()) file.Items.pop_back();
  // Items is a member of a local, which a plain return would copy; the move hands over the whole
  // vector instead.
  return std::move(file.Items);
}

bool SamePrice(const master_price_list_record& entry, int whole, int hundredths) {
  return entry.whole_price == whole && entry.decimal_price == hundredths;
}

// Asks until the user accepts a valid price, goes back or cancels. A price
// that cannot be read is refused with its error; $0.00 must be confirmed.
TPromptAnswer AskForPrice(TPricingPrompter& prompter, TPricePrompt prompt, int& whole, int& hundredths) {
  for (;;) {
    TPromptAnswer answer = prompter.Ask(prompt);
    // Go Back and Cancel leave before any parsing, so the two price outputs mean something only
    // after Accept.
    if (answer.Action != TPromptAction::Accept) return answer;
    const int code = ParsePricingPriceText(answer.PriceText, whole, hundredths);
    // The prompt is this function's own copy. Keeping the typed text in it matters only if the
    // loop goes round again, when the box shows what was refused.
    prompt.PriceText = answer.PriceText;
    prompt.TypedTextRefused = true;
    if (code != 0) {
      ShowItemErrorMessage(code);
      continue;
    }
    if (whole == 0 && hundredths == 0) {
      MessageButton reply = MessageButton::Cancel;
      // Closing the question without an answer asks it again.
      while (reply != MessageButton::Yes && reply != MessageButton::No)
        reply = Messages().Show({MessageKind::Confirmation,
                                 kZeroPriceQuestion,
                                 {MessageButton::Yes, MessageButton::No},
                                 {},
                                 MessageButton::No});
      if (reply == MessageButton::No) continue;
    }
    return answer;
  }
}

}  // namespace

TPricingRun::TPricingRun(TPricingJobs jobs, TPricingRunOptions options, TPricingPrompter& prompter)
    : jobs_(std::move(jobs)), options_(options), prompter_(prompter) {}

void TPricingRun::ApplyPrices() {
  // A units file that cannot be read is reported there and leaves all units at puError, and the
  // run goes on: units only feed the texts here, no price is computed from them.
  ReadPriceUnitsFile(jobs_.DataRoot, priceUnits_);
  char dimensionSystem = 'E';
  ReadJobTypes(jobs_.DataRoot, jobs_.JobFolder, jobs_.JobNumber, dimensionSystem, jobTypes_);
  metric_ = dimensionSystem == 'M';
  inchesOnly_ = dimensionSystem == 'I';
  // Cleared first because the manual run never fills it.
  priceListTypes_.fill(false);
  if (options_.AppyingPricesFromMasterPriceList) {
    char listSystem = 'E';
    ReadJobTypes(jobs_.DataRoot, jobs_.PriceListFolder, jobs_.PriceListJob, listSystem, priceListTypes_);
  }
  for (int type = 1; type < kTypeMainMember && !Canceled; ++type) PriceType(type);
  // As the form closes: a run that may not change the price list reports no change to it.
  if (!options_.UpdateExistingMasterPriceListPrices && !options_.AddNewItemsToMasterPriceList)
    PriceListWasChanged = false;
}

void TPricingRun::PriceType(int materialType) {
  const bool automatic = options_.AppyingPricesFromMasterPriceList;
  const TPriceConfirmationMode mode = options_.PriceConfirmationMode;
  prompter_.ShowWaiting(PricingWaitText(materialType));
  if (!jobTypes_[materialType]) return;

  // Starts empty for each type. In the manual run it is filled only by prices typed for earlier
  // lines.
  TPriceListTable table(materialType);
  const bool listHasType = automatic && priceListTypes_[materialType];
  const std::string listPath =
      GetMaterialFilePath(materialType, jobs_.DataRoot, jobs_.PriceListFolder, jobs_.PriceListJob);
  if (listHasType) {
    // A full table ends the loading; the list's remaining lines then price nothing.
    for (const TMaterialItem& line : ReadReadableLines(listPath, materialType))
      if (!table.Add(PriceListEntryOfLine(line))) break;
  }
  // Taken before any typed price adds an entry: numbers 1 to loadedEntries match the list's
  // records in order. With 120 loaded, the first added entry is number 121 and has no record to go
  // back to.
  const int loadedEntries = table.Count();

  const std::string jobPath =
      GetMaterialFilePath(materialType, jobs_.DataRoot, jobs_.JobFolder, jobs_.JobNumber);
  std::vector<TMaterialItem> lines = ReadReadableLines(jobPath, materialType);
  if (lines.size() > static_cast<std::size_t>(kMaxMaterialLinesOfOneType))
    lines.resize(kMaxMaterialLinesOfOneType);
  const int lineCount = static_cast<int>(lines.size());
  // Set once a line's price was accepted in a prompt. It marks the lines Go Back can stop at.
  std::vector<bool> confirmedInPrompt(lines.size(), false);

  TLineLayout jobLayout;
  jobLayout.Metric = metric_;
  jobLayout.InchesOnly = inchesOnly_;
  jobLayout.PriceUnits = priceUnits_;
  // Entries hold sixteenths whatever the job's system: price lists are never metric.
  TLineLayout entryLayout = jobLayout;
  entryLayout.Metric = false;

  // JobWasChanged is only ever raised here: going back and restoring a line's old price does not
  // lower it.
  auto givePrice = [&](TMaterialItem& line, int whole, int hundredths) {
    if (line.WholePrice != whole || line.DecimalPrice != hundredths) JobWasChanged = true;
    line.WholePrice = whole;
    line.DecimalPrice = hundredths;
  };

  bool goBackEnabled = false;
  bool previousLinePrompted = false;
  int silentLines = 0;
  int index = 0;
  while (index < lineCount && !Canceled) {
    TMaterialItem& line = lines[static_cast<std::size_t>(index)];
    // A misc item carries its own unit in the low byte of Camber, so 259 (0x103) gives unit 3.
    // Camber is also part of the table's key, so misc lines with different units do not share an
    // entry.
    const std::uint8_t unit = materialType == kTypeMiscItem
                                  ? static_cast<std::uint8_t>(line.Camber & 0xFF)
                                  : static_cast<std::uint8_t>(priceUnits_[materialType]);
    // Only this copy is converted to sixteenths; the line itself keeps the job's own units.
    const TPricingLine compared = PricingLineOf(line, metric_);
    const int found = table.Find(compared, 1, automatic);

    // A line without an entry is asked about in every mode. Under OncePerSession an entry is asked
    // about while still kEntryLoaded; once confirmed, changed or added it prices further lines
    // silently, except those already answered in a prompt.
    const bool ask = found == 0 || (mode != TPriceConfirmationMode::Never &&
                                    (mode == TPriceConfirmationMode::Always || confirmedInPrompt[index] ||
                                     table.Entry(found).status == kEntryLoaded));
    if (!ask) {
      if (previousLinePrompted) prompter_.ShowWaiting(PricingWaitText(materialType));
      previousLinePrompted = false;
      // Checked at the 256th, 512th and so on silent line of the type. Stopping here comes before
      // givePrice, so this line keeps the price it had.
      if (++silentLines % kLinesBetweenCancelChecks == 0 && !prompter_.KeepGoing()) {
        Canceled = true;
        break;
      }
      givePrice(line, table.Entry(found).whole_price, table.Entry(found).decimal_price);
      ++index;
      continue;
    }

    TPricingPromptTexts texts;
    texts.LineDescription =
        PricingItemDescription(materialType, RenderMaterialItemLine(line, jobLayout), true);
    texts.UnitText = PriceUnitText(unit, false, false);
    texts.UpdateExistingMasterPriceListPrices = options_.UpdateExistingMasterPriceListPrices;
    texts.MaterialType = materialType;
    TPricePrompt prompt;
    prompt.MaterialType = materialType;
    prompt.LineNumber = index + 1;
    prompt.PriceUnitLabel = " per " + texts.UnitText;
    prompt.GoBackEnabled = goBackEnabled;
    if (found != 0) {
      const master_price_list_record& entry = table.Entry(found);
      // The entry is laid over a copy of the job line so that the same rendering serves both;
      // whatever an entry does not store stays as on the line.
      TMaterialItem asEntry = line;
      asEntry.Desc1 = entry.descrip1;
      asEntry.Desc2 = entry.descrip2;
      asEntry.Desc3 = entry.descrip3;
      asEntry.ItemLength = entry.length;
      asEntry.GradePrefix = entry.grade_prefix;
      asEntry.Grade = entry.grade;
      asEntry.GradeSuffix = entry.grade_suffix;
      asEntry.Camber = entry.camber;
      asEntry.Remarks.assign(entry.rems.data(), entry.rems.size());
      asEntry.WholePrice = entry.whole_price;
      asEntry.DecimalPrice = entry.decimal_price;
      texts.EntryDescription =
          PricingItemDescription(materialType, RenderMaterialItemLine(asEntry, entryLayout), true);
      texts.EntryWholePrice = entry.whole_price;
      texts.EntryDecimalPrice = entry.decimal_price;
      prompt.Kind = automatic ? TPricingPromptKind::EntryFound : TPricingPromptKind::AlreadyPriced;
      prompt.PriceText = PricingPriceText(entry.whole_price, entry.decimal_price);
    } else {
      prompt.Kind = automatic ? TPricingPromptKind::NoEntry : TPricingPromptKind::NotYetPriced;
      prompt.PriceText = PricingPriceText(0, 0);
    }
    prompt.Instructions = PricingPromptText(prompt.Kind, texts);

    int whole = 0;
    int hundredths = 0;
    const TPromptAnswer answer = AskForPrice(prompter_, prompt, whole, hundredths);
    previousLinePrompted = true;
    // Leaves the loop, not the function: the prices given so far are still written below.
    if (answer.Action == TPromptAction::Cancel) {
      Canceled = true;
      break;
    }
    if (answer.Action == TPromptAction::GoBack) {
      int back = index - 1;
      while (back >= 0 && !confirmedInPrompt[static_cast<std::size_t>(back)]) --back;
      // The button is off when no line before was priced in a prompt: the
      // question stays.
      if (back < 0) continue;
      // With indexes 2 and 5 answered in prompts and the question now at 7, Go Back leads to 5 and
      // the button stays on, since 2 is still earlier. Going back again leads to 2 and turns it
      // off. Lines priced silently are passed over.
      index = back;
      int earlier = back - 1;
      while (earlier >= 0 && !confirmedInPrompt[static_cast<std::size_t>(earlier)]) --earlier;
      if (earlier < 0) goBackEnabled = false;
      continue;
    }

    if (found != 0) {
      // A reference into the table's vector, which Add may reallocate; nothing is added while it
      // is in use.
      master_price_list_record& entry = table.Entry(found);
      if (!SamePrice(entry, whole, hundredths)) {
        if (automatic) PriceListWasChanged = true;
        // An added entry keeps its status because Find matches it by exact size. As kEntryChanged,
        // one of length 240 would also start pricing a line of length 200 in the automatic run.
        if (entry.status != kEntryAdded) entry.status = kEntryChanged;
        entry.whole_price = whole;
        entry.decimal_price = hundredths;
        // Every other entry that would price this line takes the new price too.
        for (int last = found; (last = table.Find(compared, last + 1, automatic)) != 0;) {
          master_price_list_record& further = table.Entry(last);
          further.status = kEntryChanged;
          further.whole_price = whole;
          further.decimal_price = hundredths;
        }
      } else if (entry.status == kEntryLoaded) {
        // Accepting the shown price settles a loaded entry; changed and added entries keep their
        // status.
        entry.status = kEntryConfirmed;
      }
      givePrice(line, entry.whole_price, entry.decimal_price);
    } else {
      // A $0.00 price prices the line but is no price to reuse.
      if (table.Count() < kMaxPriceListEntries && (whole != 0 || hundredths != 0))
        table.Add(AddedEntryOfLine(compared, whole, hundredths));
      // The line gets its price even when no entry was added; the next line like it is then asked
      // about again.
      givePrice(line, whole, hundredths);
    }
    confirmedInPrompt[static_cast<std::size_t>(index)] = true;
    goBackEnabled = true;
    ++index;
  }
  if (previousLinePrompted) prompter_.ShowWaiting(PricingWaitText(materialType));

  // Every line's price goes back, changed or not; a cancel keeps what this
  // type has priced so far.
  std::vector<std::optional<TItemPrice>> linePrices;
  linePrices.reserve(lines.size());
  for (const TMaterialItem& line : lines)
    linePrices.push_back(TItemPrice{line.WholePrice, line.DecimalPrice});
  // Must come before both rewrites: if it raises, neither the job's file nor the price list's is
  // written for this type.
  AskJobHold(jobs_.AskHold, JobWrite::Prices);
  RewriteItemFilePrices(jobPath, materialType, linePrices);

  // Also reached after a cancel, so list prices changed before it are stored. The manual run never
  // gets here, as listHasType is false.
  if (listHasType && options_.UpdateExistingMasterPriceListPrices) {
    // Only entries loaded from the list's records, in step with them; added ones are not stored.
    std::vector<std::optional<TItemPrice>> entryPrices(static_cast<std::size_t>(loadedEntries));
    // Slots stay empty for entries not changed: with three loaded and the second now 4.50, the
    // vector holds nothing, {4, 50}, nothing.
    for (int number = 1; number <= loadedEntries; ++number) {
      const master_price_list_record& entry = table.Entry(number);
      if (entry.status == kEntryChanged)
        entryPrices[static_cast<std::size_t>(number - 1)] =
            TItemPrice{entry.whole_price, entry.decimal_price};
    }
    RewriteItemFilePrices(listPath, materialType, entryPrices);
  }
}

}  // namespace kv
