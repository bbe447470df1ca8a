// The main menu and the list's pop-up menu of the main window. What each
// item runs is in the command table (main_window_command_table.cpp).
#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

#include "main/main_window.h"

namespace kv {
namespace {

// Menu and menu action share one object name, so a search by name must also give the type, QMenu
// or QAction. Unlike AddMenuItem this makes no entry in commands_; a submenu that must be
// reachable as a command is entered by its caller.
QMenu* AddSubmenu(QMenu* parent, const char* name, const QString& caption) {
  QMenu* menu = parent->addMenu(caption);
  menu->setObjectName(QString::fromLatin1(name));
  menu->menuAction()->setObjectName(QString::fromLatin1(name));
  return menu;
}

}  // namespace

// Creates the item, names it and files it in commands_ under the same name. The action belongs to
// the menu, so the pointer in commands_ is good only as long as the menu exists. It is returned so
// that a caller can add a shortcut.
QAction* TfrmMain::AddMenuItem(QMenu* menu, const char* name, const QString& caption) {
  QAction* action = menu->addAction(caption);
  action->setObjectName(QString::fromLatin1(name));
  // A name used twice would silently replace the first entry, leaving that item on screen but out
  // of reach through the table. Commands that appear in two places therefore have two names.
  commands_[name] = action;
  return action;
}

// Items appear in the order of these calls, so moving a line moves the item. Captions can be
// reworded freely, but the names are keys: code that looks an item up must use exactly the same
// spelling.
void TfrmMain::BuildMenus() {
  QMenuBar* bar = menuBar();
  bar->setObjectName(QStringLiteral("MainMenu"));
  // Top-level menus get an object name only; neither the menu nor its action goes into commands_.
  auto topMenu = [bar](const char* name, const QString& caption) {
    QMenu* menu = bar->addMenu(caption);
    menu->setObjectName(QString::fromLatin1(name));
    return menu;
  };
  auto separator = [](QMenu* menu) { menu->addSeparator(); };

  QMenu* file = topMenu("MainMenuFile", QStringLiteral("&File"));
  // The ampersand marks the letter that picks the item in the open menu; the shortcut works with
  // the menu closed too.
  AddMenuItem(file, "OpenJob", QStringLiteral("&Open Job"))->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
  // Ctrl+F4 closes the job, while Alt+F4 at the end of this menu leaves the program.
  AddMenuItem(file, "CloseCurrentJob", QStringLiteral("&Close Current Job"))
      ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F4));
  separator(file);
  // Rename and Delete hold items with the same captions, Folder and Job. Only the names, such as
  // RenameFolder and DeleteFolder, tell them apart.
  QMenu* rename = AddSubmenu(file, "RenameMenu", QStringLiteral("Rename"));
  AddMenuItem(rename, "RenameFolder", QStringLiteral("Folder"));
  AddMenuItem(rename, "RenameJob", QStringLiteral("Job"));
  QMenu* remove = AddSubmenu(file, "DeleteMenu", QStringLiteral("Delete"));
  AddMenuItem(remove, "DeleteFolder", QStringLiteral("Folder"));
  AddMenuItem(remove, "DeleteJob", QStringLiteral("Job"));
  separator(file);
  AddMenuItem(file, "CopyJob", QStringLiteral("Copy Job"));
  AddMenuItem(file, "MergeJob", QStringLiteral("Merge Job"));
  separator(file);
  AddMenuItem(file, "BackUpFolder", QStringLiteral("Back up Folder to Archive"));
  AddMenuItem(file, "RestoreFolder", QStringLiteral("Restore Folder from Archive"));
  separator(file);
  AddMenuItem(file, "PrinterFontSetup", QStringLiteral("Printer Font Setup"));
  AddMenuItem(file, "SiteInformation", QStringLiteral("Site Information"));
  separator(file);
  AddMenuItem(file, "ExitProg", QStringLiteral("&Exit"))->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F4));

  QMenu* list = topMenu("MainMenuMaterialList", QStringLiteral("Material List"));
  AddMenuItem(list, "PrintUnsortedReport", QStringLiteral("Print Unsorted Report"));
  separator(list);
  AddMenuItem(list, "DefineAltFKeys", QStringLiteral("Define Alt-Function Keys"));
  separator(list);
  // The conversions come in pairs, one item for each direction, each with its own name.
  AddMenuItem(list, "ConvertTStoHSS", QStringLiteral("Convert TS to HSS"));
  AddMenuItem(list, "ConvertHSStoTS", QStringLiteral("Convert HSS to TS"));
  AddMenuItem(list, "ConvertPlatestoBars", QStringLiteral("Convert Plates to Bars"));
  AddMenuItem(list, "ConvertBarstoPlates", QStringLiteral("Convert Bars to Plates"));
  AddMenuItem(list, "StandardizePlateDescriptions", QStringLiteral("Standardize Plate Descriptions"));
  AddMenuItem(list, "StandardizeBarDescriptions", QStringLiteral("Standardize Bar Descriptions"));
  separator(list);
  // The three display items are repeated in the list's pop-up menu as separate actions with a pmnu
  // prefix. Enabling or disabling one does not affect its twin.
  AddMenuItem(list, "ChangeListForegroundColor", QStringLiteral("Change List's Foreground Color"));
  AddMenuItem(list, "ChangeListBackgroundColor", QStringLiteral("Change List's Background Color"));
  AddMenuItem(list, "StyleEntireApp", QStringLiteral("Set the Entire Application's Display Style"));

  QMenu* sorting = topMenu("MainMenuSorting", QStringLiteral("Sorting"));
  AddMenuItem(sorting, "SortMaterial", QStringLiteral("Sort Material"));
  QMenu* printSorted = AddSubmenu(sorting, "PrintSorted", QStringLiteral("Print Sorted"));
  AddMenuItem(printSorted, "PrintSortedReport", QStringLiteral("Report"));
  AddMenuItem(printSorted, "PrintSortedLabels", QStringLiteral("Adhesive Labels"));

  QMenu* nesting = topMenu("MainMenuNesting", QStringLiteral("Nesting"));
  AddMenuItem(nesting, "NestMaterial", QStringLiteral("Nest Material"));
  // The same caption stands in the Estimating menu. The endings 1 and 2 keep the two entries in
  // commands_ apart, and a change of state must be made to both.
  AddMenuItem(nesting, "BuildBuyListfromNestedSummary1",
              QStringLiteral("Build Buy List from Nested Summary"));
  QMenu* printNested = AddSubmenu(nesting, "PrintNested", QStringLiteral("Print Nested"));
  AddMenuItem(printNested, "PrintNestedReport", QStringLiteral("Report"));
  AddMenuItem(printNested, "PrintNestedLabels", QStringLiteral("Adhesive Labels"));

  QMenu* estimating = topMenu("MainMenuEstimating", QStringLiteral("Estimating"));
  AddMenuItem(estimating, "SetUpPriceUnits", QStringLiteral("Set Up Price Units"));
  AddMenuItem(estimating, "SetUpExtendedEstimatingValues",
              QStringLiteral("Set Up Extended Estimating Values"));
  separator(estimating);
  QMenu* applyPrices = AddSubmenu(estimating, "ApplyPrices", QStringLiteral("Apply Material Prices"));
  // Enters the submenu's own action, so the whole submenu can be looked up by name and enabled or
  // disabled like a single command. Only this one and ExporttoASCIIDelimited are entered this way.
  commands_["ApplyPrices"] = applyPrices->menuAction();
  AddMenuItem(applyPrices, "ApplyPricesAutomatically",
              QStringLiteral("Automatically (use a Master Price List)"));
  AddMenuItem(applyPrices, "ApplyPricesManually",
              QStringLiteral("Manually (enter a price for each section size)"));
  QMenu* estimatingReport =
      AddSubmenu(estimating, "PrintEstimatingReport", QStringLiteral("Print Estimating Report"));
  // These captions make sense only below their parent, so the names carry the word Estimating and
  // do not clash with the shipping items further down.
  AddMenuItem(estimatingReport, "UnsortedEstimating", QStringLiteral("Unsorted"));
  AddMenuItem(estimatingReport, "SortedEstimating", QStringLiteral("Sorted"));
  AddMenuItem(estimatingReport, "ShippingEstimating", QStringLiteral("Shipping List"));
  AddMenuItem(estimatingReport, "MasterShipperEstimating", QStringLiteral("Master Shipper"));
  separator(estimating);
  // Twin of the item in the Nesting menu, with the ending 2.
  AddMenuItem(estimating, "BuildBuyListfromNestedSummary2",
              QStringLiteral("Build Buy List from Nested Summary"));

  QMenu* shipping = topMenu("MainMenuProdControlShipping", QStringLiteral("Prod-Control/Shipping"));
  AddMenuItem(shipping, "SpecifyPieceMarkScheme", QStringLiteral("Specify Piece Mark Scheme"));
  separator(shipping);
  // Report and Adhesive Labels occur under both Master Shipper and Shipping Ticket, so the item
  // names repeat the parent's name.
  QMenu* print = AddSubmenu(shipping, "ShippingPrint", QStringLiteral("Print"));
  AddMenuItem(print, "ShippingList", QStringLiteral("Shipping List"));
  QMenu* masterShipper = AddSubmenu(print, "ShippingPrintMasterShipper", QStringLiteral("Master Shipper"));
  AddMenuItem(masterShipper, "MasterShipperReport", QStringLiteral("Report"));
  AddMenuItem(masterShipper, "MasterShipperLabels", QStringLiteral("Adhesive Labels"));
  QMenu* ticket = AddSubmenu(print, "ShippingPrintShippingTicket", QStringLiteral("Shipping Ticket"));
  AddMenuItem(ticket, "ShippingTicketReport", QStringLiteral("Report"));
  AddMenuItem(ticket, "ShippingTicketLabels", QStringLiteral("Adhesive Labels"));
  AddMenuItem(print, "StatusReport", QStringLiteral("Status Report"));
  AddMenuItem(print, "ShortageReport", QStringLiteral("Shortage Report"));
  // This export submenu is not entered in commands_, unlike the one in the Data Exchange menu.
  // Through the table only its two items can be reached, RegularMasterShipperExport and
  // AlphaSortedMasterShipperExport.
  QMenu* shippingExport =
      AddSubmenu(shipping, "ShippingExportToASCIIDelimited", QStringLiteral("Export to ASCII-Delimited"));
  QMenu* shippingExportMaster =
      AddSubmenu(shippingExport, "ShippingExportMasterShipper", QStringLiteral("Master Shipper"));
  AddMenuItem(shippingExportMaster, "RegularMasterShipperExport",
              QStringLiteral("Major Marks in Same Order as Entered"));
  AddMenuItem(shippingExportMaster, "AlphaSortedMasterShipperExport",
              QStringLiteral("Alphanumerically Sorted by Major Mark"));

  QMenu* sequencing = topMenu("MainMenuSequencing", QStringLiteral("Sequencing"));
  AddMenuItem(sequencing, "SetDefaultSequence", QStringLiteral("Set Default Sequence"));
  AddMenuItem(sequencing, "ExtractSequences", QStringLiteral("Extract Sequences"));

  QMenu* exchange = topMenu("MainMenuDataExchange", QStringLiteral("Data Exchange"));
  AddMenuItem(exchange, "ImportExternalData", QStringLiteral("Import External Data"));
  QMenu* exportMenu =
      AddSubmenu(exchange, "ExporttoASCIIDelimited", QStringLiteral("Export to ASCII-Delimited"));
  // Entered by hand because AddSubmenu does not do it; without this line a lookup of the submenu
  // by name would find nothing.
  commands_["ExporttoASCIIDelimited"] = exportMenu->menuAction();
  AddMenuItem(exportMenu, "EntireMaterialListExport", QStringLiteral("Entire Material List"));
  QMenu* exportMaster = AddSubmenu(exportMenu, "ExportMasterShipper", QStringLiteral("Master Shipper"));
  // The ending 2 separates this item and the next from the two with the same captions in the
  // shipping menu.
  AddMenuItem(exportMaster, "RegularMasterShipperExport2",
              QStringLiteral("Major Marks in Same Order as Entered"));
  AddMenuItem(exportMaster, "AlphaSortedMasterShipperExport2",
              QStringLiteral("Alphanumerically Sorted by Major Mark"));

  QMenu* help = topMenu("MainMenuHelp", QStringLiteral("Help"));
  QMenu* guide = AddSubmenu(help, "UsersGuide", QStringLiteral("User's Guide"));
  AddMenuItem(guide, "AdobePDF", QStringLiteral("Adobe PDF"));
  AddMenuItem(guide, "HTML", QStringLiteral("HTML"));
  // The marked letters C, W and A differ, so each picks one item directly in the open Help menu.
  AddMenuItem(help, "ContactMorvane", QStringLiteral("&Contact Morvane"));
  AddMenuItem(help, "WebSite", QStringLiteral("&Web Site"));
  AddMenuItem(help, "About", QStringLiteral("&About"));
}

// Only builds the menu; nothing here shows it. Its items go through AddMenuItem, so they share
// commands_ with the main menu, and the pmnu prefix keeps their names distinct.
void TfrmMain::BuildPopupMenu() {
  // The window is the parent and deletes the menu, and the menu in turn deletes its actions.
  PopupMenu1_ = new QMenu(this);
  PopupMenu1_->setObjectName(QStringLiteral("PopupMenu1"));
  AddMenuItem(PopupMenu1_, "pmnuEditSelectedItem", QStringLiteral("Edit Selected Item"));
  AddMenuItem(PopupMenu1_, "pmnuDeleteSelectedItems", QStringLiteral("Delete Selected Item(s)"));
  PopupMenu1_->addSeparator();
  AddMenuItem(PopupMenu1_, "pmnuCutSelectedItemsToClipboard",
              QStringLiteral("Cut Selected Item(s) to Clipboard"));
  AddMenuItem(PopupMenu1_, "pmnuCopySelectedItemsToClipboard",
              QStringLiteral("Copy Selected Item(s) to Clipboard"));
  AddMenuItem(PopupMenu1_, "pmnuCopyByPieceMarkToClipboard",
              QStringLiteral("Copy by Piece Mark to Clipboard"));
  // Spelled with a small "at", unlike btnPasteAtInsertionPoint. EnablePasteControls asks for
  // exactly this spelling, so both places must change together.
  AddMenuItem(PopupMenu1_, "pmnuPasteatInsertionPoint", QStringLiteral("Paste at Insertion Point"));
  PopupMenu1_->addSeparator();
  AddMenuItem(PopupMenu1_, "pmnuRepeatPreviousEntry", QStringLiteral("Repeat Previous Entry"));
  AddMenuItem(PopupMenu1_, "pmnuSelectAllItems", QStringLiteral("Select All Items"));
  PopupMenu1_->addSeparator();
  // Twins of the display items in the Material List menu, captions included; a reworded caption
  // has to be changed in both.
  AddMenuItem(PopupMenu1_, "pmnuChangeListForegroundColor", QStringLiteral("Change List's Foreground Color"));
  AddMenuItem(PopupMenu1_, "pmnuChangeListBackgroundColor", QStringLiteral("Change List's Background Color"));
  AddMenuItem(PopupMenu1_, "pmnuStyleEntireApp",
              QStringLiteral("Set the Entire Application's Display Style"));
}

}  // namespace kv
