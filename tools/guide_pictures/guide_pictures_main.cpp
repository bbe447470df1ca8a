// Makes the pictures of the user's guide with the program's own windows and
// reports, offscreen, on a new system with the sample jobs the media carry:
//
//   kv_guide_pictures FOLDER      (scripts/guide-pictures writes docs/)
//
//   main-window.png   the main window with the job SAMPLE MEZZANINE open, as
//                     a new system has it
//   report-page.png   the top of the unsorted report's first page, as PDF
//   entry-form.png    the entry form of a W shape being typed
//   nest.png          the nested report of SAMPLE STAIR where it draws a
//                     checkered plate sheet
//
// The session goes as a user's would: the title screen, the Open Job
// dialog, the insert button, the report dialogs with PDF as destination,
// Nest Material with its progress window. Needs pdftoppm and pdftotext
// (poppler-utils, scripts/deps). Any error or warning the program shows
// fails the run (exit status 1), so a picture never shows a broken session.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "dialog_steps.h"
#include "files/retry_policy.h"
#include "main/machine_format_settings.h"
#include "main/main_window.h"
#include "main/program_feature_forms.h"
#include "main/program_startup.h"
#include "nesting/forms/nesting_engine_form.h"
#include "picture_files.h"
#include "reports/forms/pdf_renderer.h"
#include "reports/forms/report_dialog.h"
#include "sample_system.h"
#include "shared/ansi_codec.h"
#include "shared/forms/gui_pending_messages.h"
#include "shared/forms/kv_application.h"
#include "shared/kv_error.h"
#include "shared/user_messages.h"
#include "start/shared_startup.h"

namespace kv::guide {
namespace {

constexpr int kReportDotsPerInch = 100;
// The sheet picture's characters are small: drawn larger.
constexpr int kSheetDotsPerInch = 130;
constexpr double kLetterWidthPoints = 612;

// The program's messages on standard error, answered with their default
// button; errors and warnings are counted.
class MessagesOfTheSession final : public UserMessages {
 public:
  MessageButton Show(const MessageRequest& request) override {
    std::fprintf(stderr, "message: %s\n", AnsiToUtf8(request.text).c_str());
    if (request.kind == MessageKind::Error || request.kind == MessageKind::Warning) ++faults_;
    return request.defaultButton;
  }
  void Beep() override {}
  int Faults() const { return faults_; }

 private:
  int faults_ = 0;
};

template <typename T>
T* Child(QWidget* parent, const char* name) {
  T* child = parent->findChild<T*>(QString::fromLatin1(name));
  if (!child) throw KvError(std::string("no ") + name + " in " + parent->objectName().toStdString());
  return child;
}

bool OpenJobListsReady(QWidget* dialog) {
  auto* form = qobject_cast<TOpenJobForm*>(dialog);
  return form && !form->Busy() && Child<QComboBox>(dialog, "cbFolders")->count() > 0;
}

// Chooses the folder and opens the job by its name, in the Open Job dialog.
void OpenJobOfFolder(QWidget* dialog, const QString& folder, const QString& job) {
  auto* folders = Child<QComboBox>(dialog, "cbFolders");
  const int row = folders->findText(folder);
  if (row < 0) throw KvError("no folder " + folder.toStdString());
  folders->setCurrentIndex(row);
  emit folders->activated(row);
  WaitUntil([dialog] { return OpenJobListsReady(dialog); });
  Child<QLineEdit>(dialog, "eJobName")->setText(job);
  Child<QPushButton>(dialog, "bOpen")->click();
}

// A report dialog's Print with PDF as the destination, into pdf; the PDF is
// drawn here, where the user's desktop would then open it.
void PrintToPdf(QWidget* dialog, const QString& pdf) {
  auto* report = qobject_cast<TReportDialog*>(dialog);
  if (!report) throw KvError("the dialog " + dialog->objectName().toStdString() + " is no report dialog");
  for (QRadioButton* button : Child<QWidget>(dialog, "rgPrintoutDestination")->findChildren<QRadioButton*>())
    if (button->text() == QStringLiteral("PDF")) button->click();
  const std::string target = pdf.toStdString();
  report->ChoosePdfFile = [target](std::string& name) {
    name = target;
    return true;
  };
  report->Renderers.Pdf = [](TPrintJob& job, const std::string& printFile, const std::string& output,
                             double maxWidthInches) {
    std::atomic<bool> aborted{false};
    RenderPrintFileToPdf(printFile, output, job.PdfPage(), maxWidthInches, aborted);
  };
  Child<QPushButton>(dialog, "btnPrint")->click();
}

void Expect(bool holds, const std::string& what) {
  if (!holds) throw KvError(what);
}

const PdfWord* FirstWord(const std::vector<PdfWord>& words, const QString& text) {
  for (const PdfWord& word : words)
    if (word.Text == text) return &word;
  return nullptr;
}

// The part of the page's picture drawn at dotsPerInch that lies in box (in
// points).
QImage PagePart(const QImage& page, int dotsPerInch, const QRectF& box) {
  const double scale = dotsPerInch / 72.0;
  return page.copy(
      QRectF(box.topLeft() * scale, box.size() * scale).toAlignedRect().intersected(page.rect()));
}

class Session {
 public:
  Session(const std::string& system, const QString& pictures, const QString& work)
      : system_(system), pictures_(pictures), work_(work) {}

  void Run() {
    DialogSteps start;
    start.Then("TitleScreen", [](QWidget* w) { Child<QPushButton>(w, "BitBtn1")->click(); })
        .Then(
            "OpenJobForm", [](QWidget* w) { OpenJobOfFolder(w, "SAMPLES", "SAMPLE MEZZANINE"); },
            OpenJobListsReady);
    TfrmMain::Environment environment;
    environment.arguments = {"Oru_guide_pictures_main", system_, system_, "NoBackgroundCopyNeeded"};
    environment.screenSize = [] { return QSize(1366, 768); };
    AddProgramFeatureForms(environment);
    TfrmMain window(std::move(environment));
    Expect(!window.AbortApp(), "the program did not start on " + system_);
    window.show();
    Expect(start.Finish(), "the start did not open the sample job");
    Expect(WaitUntil([&] { return window.windowTitle().contains(QStringLiteral("SAMPLE MEZZANINE")); }),
           "SAMPLE MEZZANINE did not open");
    // The window as wide as a 1366 x 768 laptop screen, so that every
    // column of the list shows, and as high as it holds beside its panels.
    window.resize(1366, 680);
    QCoreApplication::processEvents();

    // The job as a new system has it, before the entry form adds a line.
    Save(window.grab(), "main-window.png");
    ReportPage(window);
    EntryForm(window);
    Nest(window);
    window.close();
  }

 private:
  void Save(const QImage& picture, const char* name) {
    SaveSmallPng(picture, pictures_ + QLatin1Char('/') + QString::fromLatin1(name));
    std::printf("%s/%s %dx%d\n", qPrintable(pictures_), name, picture.width(), picture.height());
  }
  void Save(const QPixmap& picture, const char* name) { Save(picture.toImage(), name); }

  // A W shape typed into the entry form, then accepted.
  void EntryForm(TfrmMain& window) {
    DialogSteps steps;
    steps.Then("frmEnterEditMaterialItem", [this](QWidget* form) {
      const std::pair<const char*, const char*> typed[] = {
          {"edtPieceMark", "B3"},         {"edtQuantity", "2"},   {"edtBeamChannelDepth", "12"},
          {"edtBeamChannelWeight", "26"}, {"edtLength", "20'-6"}, {"edtGrade", "A992"},
          {"edtRemarks", "SHOP PRIME"}};
      for (const auto& [box, text] : typed) Child<QLineEdit>(form, box)->setText(QString::fromLatin1(text));
      Child<QLineEdit>(form, "edtLength")->setFocus();
      QCoreApplication::processEvents();
      Save(form->grab(), "entry-form.png");
      Child<QPushButton>(form, "btnOk")->click();
    });
    window.RunCommand("btnInsertWShape");
    Expect(steps.Finish(), "the entry form did not take the line");
  }

  void ReportPage(TfrmMain& window) {
    const QString pdf = work_ + QStringLiteral("/unsorted.pdf");
    DialogSteps steps;
    steps.ThenDialog([](QWidget* w) { return qobject_cast<TReportDialog*>(w) != nullptr; },
                     [pdf](QWidget* w) { PrintToPdf(w, pdf); });
    window.RunCommand("PrintUnsortedReport");
    Expect(steps.Finish() && QFile::exists(pdf), "the unsorted report was not written");
    // The page down to the job summary, which a laptop screen has no room
    // for beside it.
    const std::vector<PdfWord> words = PdfWords(pdf, 1);
    const PdfWord* summary = FirstWord(words, QStringLiteral("SUMMARY"));
    Expect(summary != nullptr, "the unsorted report has no job summary");
    Save(PagePart(PdfPage(pdf, 1, kReportDotsPerInch), kReportDotsPerInch,
                  QRectF(0, 0, kLetterWidthPoints, summary->Box.top() - 8)),
         "report-page.png");
  }

  // SAMPLE STAIR's checkered plate treads nest two rows of four to a sheet.
  void Nest(TfrmMain& window) {
    {
      DialogSteps steps;
      steps.Then(
          "OpenJobForm", [](QWidget* w) { OpenJobOfFolder(w, "SAMPLES", "SAMPLE STAIR"); },
          OpenJobListsReady);
      window.RunCommand("OpenJob");
      Expect(steps.Finish(), "SAMPLE STAIR did not open");
    }
    {
      DialogSteps steps;
      steps.Then("NestMaterialForm", [](QWidget* w) { Child<QPushButton>(w, "btnBeginNest")->click(); })
          .Then("frmNestingEngine", [](QWidget* w) {
            auto* run = qobject_cast<TfrmNestingEngine*>(w);
            Expect(run && WaitUntil([run] { return run->RunEnded() || !run->isVisible(); }),
                   "the nest did not end");
            Expect(!run->AbortedNest(), "the nest was aborted");
            if (run->isVisible()) Child<QPushButton>(w, "btbtnOk")->click();
          });
      window.RunCommand("NestMaterial");
      Expect(steps.Finish(), "the nest did not run");
    }
    const QString pdf = work_ + QStringLiteral("/nested.pdf");
    DialogSteps steps;
    steps.Then("TNestedReportForm", [pdf](QWidget* w) { PrintToPdf(w, pdf); });
    window.RunCommand("PrintNestedReport");
    Expect(steps.Finish() && QFile::exists(pdf), "the nested report was not written");
    // The sheet picture: what stands between the page heading's closing
    // row of asterisks and the table of the pieces cut from the sheet.
    const int page = PdfPageHolding(pdf, QStringLiteral("UTILIZATION:"));
    Expect(page > 0, "the nested report has no sheet picture");
    const std::vector<PdfWord> words = PdfWords(pdf, page);
    const PdfWord* table = FirstWord(words, QStringLiteral("PIECE"));
    Expect(table != nullptr, "the sheet has no table of its pieces");
    double top = 0;
    for (const PdfWord& word : words)
      if (word.Text.startsWith(QStringLiteral("*****")) && word.Box.bottom() < table->Box.top())
        top = std::max(top, word.Box.bottom());
    double right = 0;
    for (const PdfWord& word : words)
      if (word.Box.top() > top && word.Box.bottom() < table->Box.top())
        right = std::max(right, word.Box.right());
    Save(PagePart(PdfPage(pdf, page, kSheetDotsPerInch), kSheetDotsPerInch,
                  QRectF(QPointF(0, top + 4), QPointF(right + 24, table->Box.top() - 4))),
         "nest.png");
  }

  std::string system_;
  QString pictures_;
  QString work_;
};

// The session's own XDG folders: nothing of the user's settings is read or
// changed.
void UsePrivateXdgFolders(const QString& work) {
  for (const char* variable : {"XDG_CONFIG_HOME", "XDG_RUNTIME_DIR", "XDG_CACHE_HOME", "XDG_DATA_HOME"}) {
    const QString folder = work + QStringLiteral("/xdg/") + QString::fromLatin1(variable);
    QDir().mkpath(folder);
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv(variable, folder.toLocal8Bit());
  }
}

}  // namespace
}  // namespace kv::guide

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: kv_guide_pictures FOLDER\n");
    return 2;
  }
  QTemporaryDir work;
  if (!work.isValid()) {
    std::fprintf(stderr, "kv_guide_pictures: no work folder\n");
    return 1;
  }
  kv::guide::UsePrivateXdgFolders(work.path());
  qputenv("QT_QPA_PLATFORM", "offscreen");
  kv::KvApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Kelvatro"));
  const QString pictures = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
  if (!QDir().mkpath(pictures)) {
    std::fprintf(stderr, "kv_guide_pictures: cannot make %s\n", argv[1]);
    return 1;
  }
  // As the program starts: its formats, not the machine's locale.
  kv::InitializeSharedUtilities();
  kv::InitializeFormatSettingsFromMachine();
  QLocale::setDefault(QLocale::c());
  kv::guide::MessagesOfTheSession messages;
  kv::SetUserMessages(&messages);
  const auto retryPolicy = kv::InstallProgramRetryPolicy();
  kv::InstallGuiPendingMessagesHandler();
  int status = 0;
  try {
    const std::string system = work.filePath(QStringLiteral("Morvane")).toStdString();
    kv::guide::InstallSampleSystem(work.path().toStdString(), system);
    kv::guide::WriteQuietUserSettings(system);
    kv::guide::Session(system, pictures, work.path()).Run();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kv_guide_pictures: %s\n", e.what());
    status = 1;
  }
  if (messages.Faults() > 0) {
    std::fprintf(stderr, "kv_guide_pictures: the program showed %d error or warning message(s)\n",
                 messages.Faults());
    status = 1;
  }
  kv::SetUserMessages(nullptr);
  return status;
}
