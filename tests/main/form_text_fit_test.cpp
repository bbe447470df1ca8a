// Every form and dialog of the program, shown offscreen at the default font
// and at a larger one, as its caller fills it with the longest names the
// data allows: each text must show whole (labels, buttons, combo boxes,
// line edits at their longest content, column headers, tab captions) and
// the form must fit a 1366x768 screen. In every display style, every list,
// preview and text view must read (contrast at least 4.5:1). A form class
// the walk does not know fails the test too, so a new form cannot be left
// out.
#include "support/form_text_fit.h"

#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QMainWindow>
#include <QRegularExpression>
#include <QStatusBar>
#include <functional>
#include <map>
#include <memory>
#include <set>

#include "exchange/forms/choose_major_mark_quantity_form.h"
#include "exchange/forms/export_data_form.h"
#include "exchange/forms/import_dialogs.h"
#include "exchange/forms/import_error_summary_form.h"
#include "exchange/forms/sds2_import_options_form.h"
#include "exchange/kiss_format.h"
#include "main/create_folder_form.h"
#include "main/default_grades_form.h"
#include "main/default_sequence_form.h"
#include "main/dimension_system_form.h"
#include "main/function_keys_form.h"
#include "main/main_window_fixture.h"
#include "main/material_entry_form.h"
#include "main/merge_forms.h"
#include "main/open_job_form.h"
#include "main/open_job_required_form.h"
#include "main/piece_mark_scheme_form.h"
#include "main/plate_bar_conversion_form.h"
#include "main/sequence_extraction_form.h"
#include "main/standardize_descriptions_forms.h"
#include "main/style_chooser_form.h"
#include "main/title_screen.h"
#include "main/tube_hss_conversion_form.h"
#include "maintenance/folder_maintenance.h"
#include "maintenance/forms/backup_folder_form.h"
#include "maintenance/forms/folder_maintenance_forms.h"
#include "maintenance/forms/job_maintenance_forms.h"
#include "maintenance/forms/restore_folder_form.h"
#include "maintenance/job_maintenance.h"
#include "nesting/forms/buy_list_generator_form.h"
#include "nesting/forms/inventory_settings_form.h"
#include "nesting/forms/inventory_update_form.h"
#include "nesting/forms/length_nesting_values_forms.h"
#include "nesting/forms/nest_material_form.h"
#include "nesting/forms/nested_report_dialogs.h"
#include "nesting/forms/nesting_shop_limits_form.h"
#include "nesting/forms/plate_default_grades_form.h"
#include "nesting/forms/plate_nesting_values_form.h"
#include "nesting/forms/shearing_thresholds_form.h"
#include "nesting/forms/stock_plate_entry_form.h"
#include "processing/forms/apply_prices_form.h"
#include "processing/forms/estimating_values_form.h"
#include "processing/forms/price_units_form.h"
#include "processing/forms/sorting_options_form.h"
#include "reports/forms/font_selection_form.h"
#include "reports/forms/preview_form.h"
#include "reports/forms/qt_printer_backend.h"
#include "reports/forms/rounding_options_form.h"
#include "reports/forms/shipping_ticket_builder_form.h"
#include "reports/forms/shipping_ticket_side_dialogs.h"
#include "reports/forms/sorted_list_dialogs.h"
#include "reports/print_codes.h"
#include "reports/raw_label_output.h"
#include "shared/forms/choose_paste_method_form.h"
#include "store/forms/buy_list_information_form.h"
#include "store/forms/site_information_fields.h"
#include "store/forms/site_information_form.h"
#include "store/helpers/store_fixtures.h"
#include "store/job_paths.h"
#include "support/form_contrast.h"
#include "support/window_manager_run.h"

namespace kv::test {
namespace {

class FormTextFitTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    defaultFont_ = QApplication::font();
    Job().RootDir = root.Path();
    RenameFolderOne(kLongestFolderName);
    CreateFixtureJob(root.Path(), 1, 6, kLongestJobName, 'E', SampleJobLines());
    TFolderAndJobCombo& slot = Job().FolderAndJobSlots[kOpenJobSlot];
    slot.Folder.Index = 1;
    slot.Job.Index = 6;
  }
  void TearDown() override {
    QApplication::setFont(defaultFont_);
    ActivateDisplayStyle(kWindowsStyleName);
    MainWindowTest::TearDown();
  }

  // Names as long as a folder list and a job list allow.
  static constexpr char kLongestFolderName[] = "INVENTORY AND PURCHASING RECORDS 2024-25";
  static constexpr char kLongestJobName[] = "IN-HOUSE STOCK PLATE AND BAR INVENTORY 1";
  static_assert(sizeof(kLongestFolderName) - 1 == kMaxFolderNameLength);
  static_assert(sizeof(kLongestJobName) - 1 == kMaxJobNameLength);

  void RenameFolderOne(const std::string& name) {
    FileVariable list;
    TFolderList folders;
    int used = 0;
    int free = 0;
    ASSERT_EQ(ReadFolderList(list, root.Path(), folders, used, free, true), kFileOpenDone);
    folders[0].Name = name;
    ASSERT_EQ(WriteFolderList(list, folders, root.Path(), true, true), kFileOpenDone);
  }

  // Each form as its caller makes and fills it, by class name.
  std::map<std::string, std::function<std::unique_ptr<QWidget>()>> Forms() {
    std::map<std::string, std::function<std::unique_ptr<QWidget>()>> forms;
    forms["TCreateNewFolderDialog"] = [this] {
      return std::make_unique<TCreateNewFolderDialog>(root.Path());
    };
    forms["TDimensionSystemForm"] = [] { return std::make_unique<TDimensionSystemForm>(); };
    forms["TOpenJobForm"] = [this] {
      auto form = std::make_unique<TOpenJobForm>(Job());
      form->SetFolderInstructions(QStringLiteral(
          "Click below to switch to another folder.  If you wish to create a new folder rather than "
          "choosing a job from an existing one, click the \"Create New Folder\" button."));
      form->SetJobInstructions(QStringLiteral(
          "To open an existing job, just double-click its name.  To create a new job, type a name "
          "that's not already being used, and click the \"Open\" button."));
      return form;
    };
    forms["TfrmInformationOpenJobRequiredToAccessMostFunctions"] = [] {
      auto form = std::make_unique<TfrmInformationOpenJobRequiredToAccessMostFunctions>();
      form->UserMessage = QStringLiteral("You have chosen to not open a job.");
      return form;
    };
    forms["TfrmPieceMarkScheme"] = [this] { return std::make_unique<TfrmPieceMarkScheme>(Job()); };
    forms["TfrmStyleEntireApplication"] = [] {
      auto form = std::make_unique<TfrmStyleEntireApplication>();
      form->CalledAutomatically = true;
      return form;
    };
    forms["TTitleScreen"] = [this] { return std::make_unique<TTitleScreen>(Job().OruSystemInfo); };
    forms["TfrmPriceUnits"] = [this] { return std::make_unique<TfrmPriceUnits>(root.Path()); };
    forms["TfrmSiteInformation"] = [this] {
      return std::make_unique<TfrmSiteInformation>(root.Path(), Job().OruSystemInfo);
    };
    // The boxes the dialog above and setup's install dialog share.
    forms["TSiteInformationFields"] = [] { return std::make_unique<TSiteInformationFields>(); };
    forms["TfrmInformationBuyListShouldNotBeNested"] = [] {
      return std::make_unique<TfrmInformationBuyListShouldNotBeNested>();
    };
    forms["TfrmChooseMajorMarkQuantityExport"] = [] {
      return std::make_unique<TfrmChooseMajorMarkQuantityExport>();
    };
    forms["TExportDataForm"] = [this] { return std::make_unique<TExportDataForm>(Job()); };
    forms["TfrmSDS2ImportOptions"] = [] { return std::make_unique<TfrmSDS2ImportOptions>(); };
    forms["TImportData"] = [this] { return std::make_unique<TImportData>(root.Path(), AppStateList); };
    forms["TfrmImportDefaultSequence"] = [] { return std::make_unique<TfrmImportDefaultSequence>("SEQ1"); };
    forms["TfrmImportHandleBadItem"] = [] { return std::make_unique<TfrmImportHandleBadItem>(); };
    forms["TfrmAskWhetherToCancelKISSImportWhenMorvaneAvailable"] = [] {
      return std::make_unique<TfrmAskWhetherToCancelKISSImportWhenMorvaneAvailable>(
          KISSProducerPromptFor("KISS,1.0,Soft Steel").Message);
    };
    forms["TfrmImportErrorSummary"] = [this] {
      return std::make_unique<TfrmImportErrorSummary>("   Lines read from external file: 9", root.Path());
    };
    forms["TfrmSetDefaultGrades"] = [this] {
      return std::make_unique<TfrmSetDefaultGrades>(root.Path(), 1, 6);
    };
    forms["TfrmSetDefaultSequence"] = [this] {
      return std::make_unique<TfrmSetDefaultSequence>(root.Path(), 1, 6);
    };
    forms["TfrmFKeysGUI"] = [this] { return std::make_unique<TfrmFKeysGUI>(Job()); };
    // The entry form laid out for a line as a visible run lays it out: a
    // wide-flange beam, and bar grating, whose four boxes make the widest
    // row.
    for (const int type : {kTypeW, kTypeBarGrating}) {
      forms[type == kTypeW ? "TfrmEnterEditMaterialItem" : "TfrmEnterEditMaterialItem for bar grating"] =
          [this, type] {
            auto form = std::make_unique<TfrmEnterEditMaterialItem>(Job());
            form->MaterialItem.MaterialType = type;
            form->Grunt();
            return form;
          };
    }
    forms["TfrmPlateAndBarConversionGUI"] = [] { return std::make_unique<TfrmPlateAndBarConversionGUI>(); };
    // The base of the two below, each walked.
    forms["StandardizeDescriptionsForm"] = [] { return std::make_unique<TfrmStandardizeBarDescriptions>(); };
    forms["TfrmStandardizePlateDescriptions"] = [] {
      return std::make_unique<TfrmStandardizePlateDescriptions>();
    };
    forms["TfrmTSAndHSSConversionGUI"] = [] { return std::make_unique<TfrmTSAndHSSConversionGUI>(); };
    forms["TfrmEstimatingValues"] = [this] {
      return std::make_unique<TfrmEstimatingValues>(root.Path(), 1, 6);
    };
    forms["TfrmSortingOptions"] = [this] {
      return std::make_unique<TfrmSortingOptions>(TJobToSort{root.Path(), 1, 6, true, {}});
    };
    forms["TfrmFontSelection"] = [] { return std::make_unique<TfrmFontSelection>(); };
    forms["TRoundingOptions"] = [] { return std::make_unique<TRoundingOptions>(2, false); };
    forms["TfrmChoosePasteMethod"] = [] {
      auto form = std::make_unique<TfrmChoosePasteMethod>();
      form->NumClipboardItems = 1234;
      return form;
    };
    forms["TfrmPlateNestingValues"] = [this] {
      return std::make_unique<TfrmPlateNestingValues>(root.Path(), 1, 6);
    };
    forms["TfrmEnterEditPlateNestingStock"] = [] {
      auto form = std::make_unique<TfrmEnterEditPlateNestingStock>();
      form->StockPlate.mattype = 12;
      form->StockPlate.quantity = 1;
      return form;
    };
    // The base of the plate and length shop-limits dialogs.
    forms["TNestingShopLimitsDialog"] = [] {
      auto form = std::make_unique<TfrmPlateNestingValuesShopLimits>();
      form->AbsoluteLongestStock = 80 * 192;
      form->PreferredLongestStock = 60 * 192;
      return form;
    };
    forms["TfrmLengthNestingValuesShopLimits"] = [] {
      return std::make_unique<TfrmLengthNestingValuesShopLimits>();
    };
    forms["TfrmSetDefaultGradesForPlateNestingStocks"] = [] {
      return std::make_unique<TfrmSetDefaultGradesForPlateNestingStocks>();
    };
    forms["TfrmPlateShearingThresholds"] = [this] {
      auto form = std::make_unique<TfrmPlateShearingThresholds>(root.Path(), 1, 6);
      form->Timer1Timer();
      return form;
    };
    forms["TfrmBuyListGenerator"] = [this] {
      auto form = std::make_unique<TfrmBuyListGenerator>(Job());
      // The status bar shows while a buy list is generated.
      form->StatusBar()->show();
      return form;
    };
    forms["TfrmLengthNestingValuesMainScreen"] = [this] {
      return std::make_unique<TfrmLengthNestingValuesMainScreen>(root.Path(), 1, 6);
    };
    forms["TfrmLengthNestingValuesEditingScreen"] = [] {
      auto form = std::make_unique<TfrmLengthNestingValuesEditingScreen>();
      form->MaterialType = 1;
      return form;
    };
    forms["TSelectSortedTypesToPrint"] = [this] {
      return std::make_unique<TSelectSortedTypesToPrint>(Job().PrintoutInfo.SortedReportTypesToPrint);
    };
    // The common report dialog with the most own options, and the labels' one.
    for (const auto& [name, kind] : {std::pair{"SortedEstimatingReport", TSortedReportKind::EstimatingList},
                                     std::pair{"SortedLabels", TSortedReportKind::Labels}}) {
      forms[name] = [this, kind = kind] {
        TSortedReportCommand command;
        command.Context.UserSettingsFolder = root.Path();
        command.Context.DataRoot = root.Path();
        command.Context.PrintoutInfoFileName = PrintoutInfoFileNameForJob(root.Path(), 1, 6);
        command.Job.DataRoot = root.Path();
        return std::unique_ptr<QWidget>(
            CreateSortedReportDialog(kind, command, reportPrinter_, reportSpooler_).release());
      };
    }
    forms["TSelectNestedTypesToPrint"] = [this] {
      return std::make_unique<TSelectNestedTypesToPrint>(Job().PrintoutInfo, false);
    };
    forms["TSelectNestedTypesToPrintOnLabels"] = [this] {
      return std::make_unique<TSelectNestedTypesToPrint>(Job().PrintoutInfo, true);
    };
    for (const auto& [name, labels] :
         {std::pair{"TNestedReportForm", false}, std::pair{"TNestedLabelsForm", true}}) {
      forms[name] = [this, labels = labels] {
        TNestedReportCommand command;
        command.Context.UserSettingsFolder = root.Path();
        command.Context.DataRoot = root.Path();
        command.Context.PrintoutInfoFileName = PrintoutInfoFileNameForJob(root.Path(), 1, 6);
        command.Job.DataRoot = root.Path();
        return std::unique_ptr<QWidget>(
            CreateNestedReportDialog(labels, command, reportPrinter_, reportSpooler_).release());
      };
    }
    forms["TfrmBackup1"] = [this] { return std::make_unique<TfrmBackup1>(root.Path()); };
    forms["TfrmRestore1"] = [this] {
      auto form = std::make_unique<TfrmRestore1>(root.Path());
      form->CreateNewFolder = [](int&, int&) {};
      return form;
    };
    forms["TRenameFolderForm"] = [this] {
      return std::make_unique<TRenameFolderForm>(root.Path(), Job().FolderAndJobSlots[kOpenJobSlot]);
    };
    forms["TDeleteFolderForm"] = [this] {
      return std::make_unique<TDeleteFolderForm>(root.Path(), Job().Slot(kOpenJobSlot));
    };
    // The base of the two below, each walked.
    forms["JobMaintenanceFormBase"] = [this] {
      return std::make_unique<TRenameJobForm>(root.Path(), Job().FolderAndJobSlots[kOpenJobSlot]);
    };
    forms["TDeleteJobForm"] = [this] {
      return std::make_unique<TDeleteJobForm>(root.Path(), Job().Slot(kOpenJobSlot));
    };
    forms["TNumTimesToMergeForm"] = [] { return std::make_unique<TNumTimesToMergeForm>(); };
    forms["TDuplicatePieceMarksForm"] = [] {
      auto form = std::make_unique<TDuplicatePieceMarksForm>();
      form->MajorMarkHistory = {"B1", "C12-WEST-ROOF-1234"};
      form->NumDupeMarks = 2;
      form->DupeMarkList[0] = 2;
      form->DupeMarkList[1] = 1;
      return form;
    };
    forms["TSequenceExtractionForm"] = [this] {
      TFolderAndJobCombo target = Job().Slot(kOpenJobSlot);
      target.Job.Index = 7;
      return std::make_unique<TSequenceExtractionForm>(root.Path(), Job().Slot(kOpenJobSlot), target);
    };
    forms["TApplyPricesForm"] = [] { return std::make_unique<TApplyPricesForm>(); };
    // The shipping-ticket builder as it first shows (the job is read later),
    // and its side dialogs with long marks and dates.
    forms["TfrmShippingTicketMarksAndQuantities"] = [this] {
      return std::make_unique<TfrmShippingTicketMarksAndQuantities>(Job());
    };
    forms["TfrmChooseExistingTicketOrCreateNewOne"] = [] {
      auto form = std::make_unique<TfrmChooseExistingTicketOrCreateNewOne>(
          TTicketDateList{"03/07/2026", "12/13/2026"}, 2);
      form->Timer1Timer();
      return form;
    };
    // The base of the two mark lists, each walked.
    forms["TTicketMarkListDialog"] = [] {
      return std::make_unique<TfrmShowMarksWithBadDetailItemQuantities>(
          std::vector<std::string>{"C12-WEST-ROOF-1234 ", "B1                 "});
    };
    forms["TfrmShowDuplicateMajorMarks"] = [] {
      return std::make_unique<TfrmShowDuplicateMajorMarks>(std::vector<std::string>{"C12-WEST-ROOF-1234 "});
    };
    forms["TfrmShippingHistoryUpdate"] = [this] {
      Job().Shipping.ShipmentDate = TDateTime{};  // a retrieved ticket's date: the longest instructions
      return std::make_unique<TfrmShippingHistoryUpdate>(Job().Shipping);
    };
    forms["TInventoryForm"] = [this] {
      TFolderAndJobCombo& inHouse = Job().FolderAndJobSlots[kSecondJobSlot];
      inHouse.Folder.Index = 9;
      inHouse.Job.Index = 3;
      inHouse.Job.Name = "In-House Racks and Yard Stock 2024";
      auto form = std::make_unique<TInventoryForm>(Job(), [](const std::string&, int) { return false; });
      form->InventorySource = TInventorySource::InHouseInventoryThenSupplierStock;
      form->RemoveInHouseStocks = true;
      form->InventoryAddBackMode = TInventoryAddBackMode::InHouseAndSupplierDrops;
      return form;
    };
    // Should its timer fire during the walk, it applies an empty Stocks file
    // to the fixture job, which changes nothing.
    forms["TfrmInventoryUpdate"] = [this] {
      auto form = std::make_unique<TfrmInventoryUpdate>();
      form->InventoryDriveAndPath = GetFolderDirectory(root.Path(), 1);
      form->InHouseInventoryJobFilenameSuffix = GetJobFileSuffix(6);
      form->StocksFilePath = root.Path() + "/93512_Stocks._0006";
      WriteFileBytes(form->StocksFilePath, {});
      return form;
    };
    forms["TNestMaterialForm"] = [this] {
      TNestMaterialServices services;
      services.processorCount = 4;  // the cores group shown
      auto form = std::make_unique<TNestMaterialForm>(Job(), services);
      form->TypesToNest = TTypesToNest::LinealAndPlate;
      return form;
    };
    return forms;
  }

  QFont defaultFont_;
  TQtPrinterBackend reportPrinter_;
  TCupsRawSpooler reportSpooler_;
};

TEST_F(FormTextFitTest, EveryFormClassIsWalked) {
  std::set<std::string> missing =
      FormClassesInAreas({"shared", "files", "hold", "start", "store", "dimensions", "processing", "reports",
                          "nesting", "exchange", "maintenance", "main"});
  // The main window is walked by the test below. The forms that start
  // their work the moment they show (a sort, a render, a print, the preview
  // of a print file, a nest) are not walked here.
  for (const char* covered : {"TfrmMain", "TfrmSortingEngine", "TRenderFormBase", "TReportDialog",
                              "TfrmPreviewPrintoutText", "TfrmPriceJobItems", "TfrmNestingEngine"})
    missing.erase(covered);
  for (const auto& entry : Forms()) missing.erase(entry.first);
  std::string names;
  for (const std::string& name : missing) names += name + " ";
  EXPECT_TRUE(missing.empty()) << "forms the walk does not know: " << names;
}

TEST_F(FormTextFitTest, EveryDialogShowsItsWholeText) {
  KV_NEEDS_THE_ASKED_WINDOW_MANAGER();
  ScriptedUserMessages messages;
  // The display styles draw with one of these two Qt styles, whose frames,
  // arrows and margins differ; the colours do not change the room.
  for (const char* style : {kDefaultDisplayStyleName, kWindowsStyleName}) {
    ASSERT_TRUE(ActivateDisplayStyle(style));
    for (const int points : {defaultFont_.pointSize(), defaultFont_.pointSize() * 3 / 2}) {
      QFont font = defaultFont_;
      font.setPointSize(points);
      QApplication::setFont(font);
      for (const auto& [name, make] : Forms()) {
        SCOPED_TRACE(name + " at " + std::to_string(points) + " points in " + style);
        std::unique_ptr<QWidget> form = make();
        form->show();
        // The forms' deferred timers fire at once here; their work shows.
        WaitUntil([] { return false; }, 50);
        WaitForTheWindowManager(form.get());
        EXPECT_EQ(TextThatDoesNotFit(form.get()), "");
        if (ShownOnTheSmallestScreen(form.get())) {
          EXPECT_EQ(WindowThatDoesNotFitTheSmallestScreen(form.get()), "");
          // The site fields are a part of two forms, never a window.
          if (name != "TSiteInformationFields") {
            EXPECT_EQ(WindowNotCentredOnItsScreen(form.get()), "");
          }
        }
        form->hide();
      }
    }
  }
}

// At start the title screen is the first window, before the main window
// that owns it is shown: it opens centred on the screen, not on where the
// hidden main window would be.
TEST_F(FormTextFitTest, TheTitleScreenOpensCentredBeforeTheMainWindowShows) {
  KV_NEEDS_THE_ASKED_WINDOW_MANAGER();
  QMainWindow owner;
  auto* title = new TTitleScreen(Job().OruSystemInfo, &owner);
  title->show();
  QCoreApplication::processEvents();
  EXPECT_TRUE(WaitForTheWindowManager(title));
  EXPECT_EQ(WindowNotCentredOnItsScreen(title), "");
}

TEST_F(FormTextFitTest, EveryListPreviewAndTextViewReadsInEveryStyle) {
  ScriptedUserMessages messages;
  // A printout with the printer's own ink and a coloured line, as the
  // preview shows it.
  const std::string printout = root / "Preview.Prn";
  WriteFileBytes(printout, "BRIDGE 6 SHIPPING TICKET\r\n" + PseudoCode("COLOR") + CodeNumberField(0x0000FF) +
                               "W8x31  12'-6  B1\r\n" + PseudoCode("COLOR") + CodeNumberField(0) +
                               "PL 3/8x10\r\n");
  for (const std::string& style : AvailableDisplayStyleNames()) {
    ASSERT_TRUE(ActivateDisplayStyle(style));
    for (const auto& [name, make] : Forms()) {
      SCOPED_TRACE(name + " in " + style);
      std::unique_ptr<QWidget> form = make();
      form->show();
      WaitUntil([] { return false; }, 50);
      EXPECT_EQ(TextThatIsHardToRead(form.get()), "");
    }
    SCOPED_TRACE("the preview in " + style);
    TfrmPreviewPrintoutText preview(printout, false);
    preview.show();
    preview.FinishLoading();
    EXPECT_EQ(TextThatIsHardToRead(&preview), "");
  }
}

TEST_F(FormTextFitTest, TheMainWindowListReadsInEveryStyle) {
  for (const std::string& style : AvailableDisplayStyleNames()) {
    SCOPED_TRACE(style);
    ActivateDisplayStyle(kWindowsStyleName);
    SeedQuietSettings();
    StartWithoutAJob(LauncherEnvironment());
    ASSERT_TRUE(ActivateDisplayStyle(style));
    QCoreApplication::processEvents();
    EXPECT_EQ(TextThatIsHardToRead(window.get()), "");
    window->close();
    window.reset();
  }
}

TEST_F(FormTextFitTest, TheMainWindowShowsItsWholeTextAtEitherFont) {
  for (const int points : {defaultFont_.pointSize(), defaultFont_.pointSize() * 3 / 2}) {
    SCOPED_TRACE(std::to_string(points) + " points");
    QFont font = defaultFont_;
    font.setPointSize(points);
    QApplication::setFont(font);
    SeedQuietSettings();
    StartWithoutAJob(LauncherEnvironment());
    // The window as it first opens un-maximised on the screen the tests
    // assume (1280 x 1024).
    window->showNormal();
    window->resize(window->size().expandedTo(QSize(1024, 768)));
    WaitUntil([] { return false; }, 50);
    EXPECT_EQ(TextThatDoesNotFit(window.get()), "");
    // And made as small as a laptop's screen leaves room for.
    if (points == defaultFont_.pointSize()) {
      window->resize(kSmallestScreen.width(), kSmallestScreen.height() - kPanelAndTitleBarHeight);
      WaitUntil([] { return false; }, 50);
      EXPECT_EQ(WindowThatDoesNotFitTheSmallestScreen(window.get()), "");
      EXPECT_EQ(TextThatDoesNotFit(window.get()), "");
    }
    window->close();
    window.reset();
  }
}

}  // namespace
}  // namespace kv::test
