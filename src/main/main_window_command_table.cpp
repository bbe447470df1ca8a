// The command table of the main window: for each menu item, pop-up item and
// button (by its control's name) the command it runs. Every control runs its
// command through RunCommand, so whatever reaches a command passes one
// place. A control without a row belongs to a feature this build does not
// have: it stays in the menus, disabled, whatever the enabling rules say,
// and never pretends to work.
#include <QAction>
#include <QMenu>
#include <QPushButton>

#include "main/command_availability.h"
#include "main/main_window.h"

namespace kv {
namespace {

// A row is found by its name and run on the window it is given. ConnectCommandTable asks whether a
// control has a row and, if so, ties its signal to RunCommand, which looks the row up again by the
// same name at each click. The name is therefore the link between a control and its handler, and
// it must equal the control's key in commands_ letter for letter.
struct CommandRow {
  // Case counts: the paste button's row is btnPasteAtInsertionPoint, while its pop-up twin is
  // pmnuPasteatInsertionPoint with a small "at". The pointer refers to a string literal, so it
  // stays valid for the whole run.
  const char* name;
  // A plain function pointer is enough because the lambdas below capture nothing and so convert to
  // it. An argument for a handler is written as a constant in the lambda's body; a lambda that
  // captured something would not compile here.
  void (*run)(TfrmMain& window);
};

// Rows may share a handler and differ just in the constant they pass: PrintSortedReportClick gets
// 0 for the report, 1 for SortedEstimating and 2 for the labels. The order of rows does not matter
// to a lookup while the names differ; of two rows with one name, the second would never run. A new
// row has no effect on the window until commands_ holds a control under the same name.
const CommandRow kCommandTable[] = {
    // File
    {"OpenJob", [](TfrmMain& w) { w.OpenJobClick(); }},
    {"CloseCurrentJob", [](TfrmMain& w) { w.CloseCurrentJobClick(); }},
    {"CopyJob", [](TfrmMain& w) { w.CopyJobClick(); }},
    {"RenameFolder", [](TfrmMain& w) { w.RenameFolderClick(); }},
    {"RenameJob", [](TfrmMain& w) { w.RenameJobClick(); }},
    {"DeleteFolder", [](TfrmMain& w) { w.DeleteFolderClick(); }},
    {"DeleteJob", [](TfrmMain& w) { w.DeleteJobClick(); }},
    {"BackUpFolder", [](TfrmMain& w) { w.BackUpFolderClick(); }},
    {"RestoreFolder", [](TfrmMain& w) { w.RestoreFolderClick(); }},
    {"MergeJob", [](TfrmMain& w) { w.MergeJobClick(); }},
    {"PrinterFontSetup", [](TfrmMain& w) { w.PrinterFontSetupClick(); }},
    {"SiteInformation", [](TfrmMain& w) { w.SiteInformationClick(); }},
    {"ExitProg", [](TfrmMain& w) { w.close(); }},
    // Material List
    {"DefineAltFKeys", [](TfrmMain& w) { w.DefineAltFKeysClick(); }},
    {"ConvertTStoHSS", [](TfrmMain& w) { w.ConvertTSToHSSAndViceVersa(true); }},
    {"ConvertHSStoTS", [](TfrmMain& w) { w.ConvertTSToHSSAndViceVersa(false); }},
    {"ConvertPlatestoBars", [](TfrmMain& w) { w.ConvertPlatesToBarsAndViceVersa(true); }},
    {"ConvertBarstoPlates", [](TfrmMain& w) { w.ConvertPlatesToBarsAndViceVersa(false); }},
    {"StandardizePlateDescriptions", [](TfrmMain& w) { w.StandardizePlateDescriptionsClick(); }},
    {"StandardizeBarDescriptions", [](TfrmMain& w) { w.StandardizeBarDescriptionsClick(); }},
    // The main menu's list and style items run the pop-up menu's handlers.
    {"ChangeListForegroundColor", [](TfrmMain& w) { w.pmnuChangeListForegroundColorClick(); }},
    {"ChangeListBackgroundColor", [](TfrmMain& w) { w.pmnuChangeListBackgroundColorClick(); }},
    {"StyleEntireApp", [](TfrmMain& w) { w.pmnuStyleEntireAppClick(); }},
    // Sorting
    {"SortMaterial", [](TfrmMain& w) { w.SortMaterialClick(); }},
    {"PrintSortedReport", [](TfrmMain& w) { w.PrintSortedReportClick(0); }},
    {"PrintSortedLabels", [](TfrmMain& w) { w.PrintSortedReportClick(2); }},
    // Nesting (and the same buy-list command in the Estimating menu)
    {"NestMaterial", [](TfrmMain& w) { w.NestMaterialClick(); }},
    {"PrintNestedReport", [](TfrmMain& w) { w.PrintNestedReportClick(false); }},
    {"PrintNestedLabels", [](TfrmMain& w) { w.PrintNestedReportClick(true); }},
    {"BuildBuyListfromNestedSummary1", [](TfrmMain& w) { w.BuildBuyListfromNestedSummary1Click(); }},
    {"BuildBuyListfromNestedSummary2", [](TfrmMain& w) { w.BuildBuyListfromNestedSummary1Click(); }},
    // Estimating
    {"SetUpPriceUnits", [](TfrmMain& w) { w.SetUpPriceUnitsClick(); }},
    {"SetUpExtendedEstimatingValues", [](TfrmMain& w) { w.SetUpExtendedEstimatingValuesClick(); }},
    {"ApplyPricesAutomatically", [](TfrmMain& w) { w.ApplyMaterialPricesToJob(true); }},
    {"ApplyPricesManually", [](TfrmMain& w) { w.ApplyMaterialPricesToJob(false); }},
    {"SortedEstimating", [](TfrmMain& w) { w.PrintSortedReportClick(1); }},
    {"PrintUnsortedReport",
     [](TfrmMain& w) { w.ShippingReportClick(TShippingReportCommand::UnsortedReport); }},
    {"UnsortedEstimating",
     [](TfrmMain& w) { w.ShippingReportClick(TShippingReportCommand::UnsortedEstimating); }},
    {"ShippingEstimating",
     [](TfrmMain& w) { w.ShippingReportClick(TShippingReportCommand::ShippingEstimating); }},
    {"MasterShipperEstimating",
     [](TfrmMain& w) { w.ShippingReportClick(TShippingReportCommand::MasterShipperEstimating); }},
    // Prod-Control/Shipping
    {"SpecifyPieceMarkScheme", [](TfrmMain& w) { w.SpecifyPieceMarkSchemeClick(); }},
    {"ShippingList", [](TfrmMain& w) { w.ShippingReportClick(TShippingReportCommand::ShippingList); }},
    {"MasterShipperReport",
     [](TfrmMain& w) { w.ShippingReportClick(TShippingReportCommand::MasterShipperReport); }},
    {"MasterShipperLabels",
     [](TfrmMain& w) { w.ShippingReportClick(TShippingReportCommand::MasterShipperLabels); }},
    {"ShippingTicketReport", [](TfrmMain& w) { w.ShippingTicketClick(false); }},
    {"ShippingTicketLabels", [](TfrmMain& w) { w.ShippingTicketClick(true); }},
    {"StatusReport", [](TfrmMain& w) { w.ShippingReportClick(TShippingReportCommand::StatusReport); }},
    {"ShortageReport", [](TfrmMain& w) { w.ShippingReportClick(TShippingReportCommand::ShortageReport); }},
    {"RegularMasterShipperExport", [](TfrmMain& w) { w.ExportToDelimitedClick(true, false); }},
    {"AlphaSortedMasterShipperExport", [](TfrmMain& w) { w.ExportToDelimitedClick(true, true); }},
    // Sequencing
    {"SetDefaultSequence", [](TfrmMain& w) { w.SetDefaultSequenceClick(); }},
    {"ExtractSequences", [](TfrmMain& w) { w.ExtractSequencesClick(); }},
    // Data Exchange
    {"ImportExternalData", [](TfrmMain& w) { w.ImportExternalDataClick(); }},
    {"EntireMaterialListExport", [](TfrmMain& w) { w.ExportToDelimitedClick(false, false); }},
    {"RegularMasterShipperExport2", [](TfrmMain& w) { w.ExportToDelimitedClick(true, false); }},
    {"AlphaSortedMasterShipperExport2", [](TfrmMain& w) { w.ExportToDelimitedClick(true, true); }},
    // Help
    {"AdobePDF", [](TfrmMain& w) { w.AdobePDFClick(); }},
    {"HTML", [](TfrmMain& w) { w.HTMLClick(); }},
    {"ContactMorvane", [](TfrmMain& w) { w.ContactMorvaneClick(); }},
    {"WebSite", [](TfrmMain& w) { w.WebSiteClick(); }},
    {"About", [](TfrmMain& w) { w.AboutClick(); }},
    // Pop-up menu
    {"pmnuSelectAllItems", [](TfrmMain& w) { w.btnSelectAllItemsClick(); }},
    {"pmnuChangeListForegroundColor", [](TfrmMain& w) { w.pmnuChangeListForegroundColorClick(); }},
    {"pmnuChangeListBackgroundColor", [](TfrmMain& w) { w.pmnuChangeListBackgroundColorClick(); }},
    {"pmnuStyleEntireApp", [](TfrmMain& w) { w.pmnuStyleEntireAppClick(); }},
    // Working on the list: the buttons and their pop-up items
    {"btnEditSelectedItem", [](TfrmMain& w) { w.btnEditSelectedItemClick(); }},
    {"pmnuEditSelectedItem", [](TfrmMain& w) { w.btnEditSelectedItemClick(); }},
    {"btnDeleteSelectedItems", [](TfrmMain& w) { w.btnDeleteSelectedItemsClick(); }},
    {"pmnuDeleteSelectedItems", [](TfrmMain& w) { w.btnDeleteSelectedItemsClick(); }},
    {"btnCutSelectedItemsToClipboard", [](TfrmMain& w) { w.btnCutSelectedItemsToClipboardClick(); }},
    {"pmnuCutSelectedItemsToClipboard", [](TfrmMain& w) { w.btnCutSelectedItemsToClipboardClick(); }},
    {"btnCopySelectedItemsToClipboard", [](TfrmMain& w) { w.btnCopySelectedItemsToClipboardClick(); }},
    {"pmnuCopySelectedItemsToClipboard", [](TfrmMain& w) { w.btnCopySelectedItemsToClipboardClick(); }},
    {"btnCopyByPieceMarkToClipboard", [](TfrmMain& w) { w.btnCopyByPieceMarkToClipboardClick(); }},
    {"pmnuCopyByPieceMarkToClipboard", [](TfrmMain& w) { w.btnCopyByPieceMarkToClipboardClick(); }},
    {"btnPasteAtInsertionPoint", [](TfrmMain& w) { w.btnPasteAtInsertionPointClick(); }},
    {"pmnuPasteatInsertionPoint", [](TfrmMain& w) { w.btnPasteAtInsertionPointClick(); }},
    {"btnRepeatPreviousEntry", [](TfrmMain& w) { w.btnRepeatPreviousEntryClick(); }},
    {"pmnuRepeatPreviousEntry", [](TfrmMain& w) { w.btnRepeatPreviousEntryClick(); }},
    // Buttons
    {"btnSelectAllItems", [](TfrmMain& w) { w.btnSelectAllItemsClick(); }},
    {"btnDefineGrades", [](TfrmMain& w) { w.btnDefineGradesClick(); }},
    {"btnSetSequence", [](TfrmMain& w) { w.btnSetSequenceClick(); }},
    // "Material Type to Insert": types 1..24 in the order of the buttons.
    {"btnInsertWShape", [](TfrmMain& w) { w.InsertNewMaterialItemOfType(1); }},
    {"btnInsertSShape", [](TfrmMain& w) { w.InsertNewMaterialItemOfType(2); }},
    {"btnInsertMShape", [](TfrmMain& w) { w.InsertNewMaterialItemOfType(3); }},
    {"btnInsertHPShape", [](TfrmMain& w) { w.InsertNewMaterialItemOfType(4); }},
    {"btnInsertWTShape", [](TfrmMain& w) { w.InsertNewMaterialItemOfType(5); }},
    {"btnInsertSTShape", [](TfrmMain& w) { w.InsertNewMaterialItemOfType(6); }},
    {"btnInsertMTShape", [](TfrmMain& w) { w.InsertNewMaterialItemOfType(7); }},
    {"btnInsertCShape", [](TfrmMain& w) { w.InsertNewMaterialItemOfType(8); }},
    {"btnInsertMCShape", [](TfrmMain& w) { w.InsertNewMaterialItemOfType(9); }},
    {"btnInsertPlate", [](TfrmMain& w) { w.InsertNewMaterialItemOfType(10); }},
    {"btnInsertCheckeredPlate", [](TfrmMain& w) { w.InsertNewMaterialItemOfType(11); }},
    {"btnInsertBarGrating", [](TfrmMain& w) { w.InsertNewMaterialItemOfType(12); }},
    {"btnInsertBar", [](TfrmMain& w) { w.InsertNewMaterialItemOfType(13); }},
    {"btnInsertAngle", [](TfrmMain& w) { w.InsertNewMaterialItemOfType(14); }},
    {"btnInsertSquareRectTubes", [](TfrmMain& w) { w.InsertNewMaterialItemOfType(15); }},
    {"btnInsertSquareRectHSS", [](TfrmMain& w) { w.InsertNewMaterialItemOfType(16); }},
    {"btnInsertRoundTube", [](TfrmMain& w) { w.InsertNewMaterialItemOfType(17); }},
    {"btnInsertRoundHSS", [](TfrmMain& w) { w.InsertNewMaterialItemOfType(18); }},
    {"btnInsertPipe", [](TfrmMain& w) { w.InsertNewMaterialItemOfType(19); }},
    {"btnInsertRod", [](TfrmMain& w) { w.InsertNewMaterialItemOfType(20); }},
    {"btnInsertRebar", [](TfrmMain& w) { w.InsertNewMaterialItemOfType(21); }},
    {"btnInsertShopBolt", [](TfrmMain& w) { w.InsertNewMaterialItemOfType(22); }},
    {"btnInsertMiscItem", [](TfrmMain& w) { w.InsertNewMaterialItemOfType(23); }},
    {"btnInsertMainMember", [](TfrmMain& w) { w.InsertNewMaterialItemOfType(24); }},
};

// Walks the table from the top and stops at the first match. Because name is a std::string, the
// comparison is by characters and not by address. The result points into the static table, so the
// caller must not free it.
const CommandRow* FindCommandRow(const std::string& name) {
  for (const CommandRow& row : kCommandTable)
    if (name == row.name) return &row;
  // Null is an ordinary answer, the sign of a control without a command, and both callers test for
  // it.
  return nullptr;
}

}  // namespace

// Speaks only for the table. A name can pass here and still be refused by FeatureFormPresent,
// which is why ConnectCommandTable asks both.
bool TfrmMain::CommandHasHandler(const std::string& name) { return FindCommandRow(name) != nullptr; }

// Copies the names in table order into strings the caller owns. Commands whose form is absent are
// listed too, since FeatureFormPresent is not asked.
std::vector<std::string> TfrmMain::CommandNames() {
  std::vector<std::string> names;
  for (const CommandRow& row : kCommandTable) names.emplace_back(row.name);
  return names;
}

// The second condition beside the table row: a few commands depend on something the environment
// supplies, which may be empty. ConnectCommandTable uses the answer to mark the control
// unavailable, RunCommand to refuse the command. With nestMaterialForm set and buyListGenerator
// empty, NestMaterial gives true and both buy-list names give false.
bool TfrmMain::FeatureFormPresent(const std::string& name) const {
  // The cast is spelled out because a return statement does not apply an explicit conversion to
  // bool, whereas the operands of && below get it by themselves.
  if (name == "NestMaterial") return static_cast<bool>(environment_.nestMaterialForm);
  // Both menu items run the same handler, so both names must be tested; with one left out, that
  // item would stay connected while its generator is absent.
  if (name == "BuildBuyListfromNestedSummary1" || name == "BuildBuyListfromNestedSummary2")
    return environment_.nestMaterialForm && environment_.buyListGenerator;
  // Also true for a name that has no row, so this answer means little without a table lookup
  // beside it.
  return true;
}

// Runs a command by name in a fixed order: row and form, then the observer, then the handler. A
// refused name returns without a message, and the caller is not told whether the handler ran.
void TfrmMain::RunCommand(const std::string& name) {
  const CommandRow* row = FindCommandRow(name);
  // The form is asked for again, although ConnectCommandTable leaves such controls unconnected,
  // because a caller can pass a name directly. The row test must stay ahead of the call below, or
  // an unknown name would dereference null.
  if (!row || !FeatureFormPresent(name)) return;
  // An observer, if one is set, gets the name first; returning true keeps the handler from
  // running, false lets it go on. It hears just of commands that passed the test above.
  if (environment_.commandObserver && environment_.commandObserver(name)) return;
  row->run(*this);
}

// Goes over the window's named controls and either connects them to RunCommand or marks them
// unavailable. commands_ must be filled beforehand, as a control added later gets neither. Call it
// once: a second call would connect a second lambda to each signal, and one click would run the
// command twice.
void TfrmMain::ConnectCommandTable() {
  for (const auto& [name, command] : commands_) {
    // Null when the object is a widget; the tests of action further down rely on that to tell the
    // two kinds apart.
    auto* action = qobject_cast<QAction*>(command);
    // A submenu's own item opens its menu; its items are the commands.
    if (action && action->menu()) continue;
    // Either lack is enough: no row, or a row whose form the environment did not supply. Such a
    // control is never connected, because the block ends with continue.
    if (!CommandHasHandler(name) || !FeatureFormPresent(name)) {
      if (action) MarkCommandNotYetAvailable(action);
      // A QAction is not a QWidget, so at most one of the two casts succeeds and the control is
      // marked once.
      if (auto* control = qobject_cast<QWidget*>(command)) MarkCommandNotYetAvailable(control);
      continue;
    }
    // The lambdas outlive this loop, so they need a name of their own. Before C++20 a lambda
    // cannot capture a structured binding such as name, hence the plain variable.
    const std::string commandName = name;
    if (action) {
      // Passing this as the context object ends the connection together with the window, so the
      // lambda cannot fire on a destroyed one. The checked flag that triggered carries is dropped,
      // since the lambda takes no argument.
      connect(action, &QAction::triggered, this, [this, commandName] { RunCommand(commandName); });
    } else if (auto* button = qobject_cast<QPushButton*>(command)) {
      // Push buttons are the only widgets connected here. A row for another kind of widget needs a
      // branch of its own, with the signal that widget emits.
      connect(button, &QPushButton::clicked, this, [this, commandName] { RunCommand(commandName); });
    }
  }
}

}  // namespace kv
