#include "reports/forms/report_file_places.h"

#include <QDir>
#include <QFileInfo>

#include "files/file_folder_ops.h"
#include "shared/forms/qt_paths.h"
#include "shared/forms/qt_text.h"

namespace kv {
namespace {

// The folder with links and "." or ".." resolved, when it exists.
QString RealFolder(const QString& folder) {
  const QString real = QFileInfo(folder).canonicalFilePath();
  return real.isEmpty() ? QDir::cleanPath(QFileInfo(folder).absoluteFilePath()) : real;
}

bool Within(const QString& folder, const std::string& tree) {
  if (tree.empty()) return false;
  const QString root = RealFolder(PathToQString(tree));
  return folder == root ||
         folder.startsWith(root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/'));
}

// The folder of name when it exists and is the user's own.
bool UsersOwnFolder(const std::string& name, const TReportFilePlaces& places) {
  // A relative name (or a Windows one, "C:\Oru\Printout.Txt") would mean
  // the working folder, which is a job's data folder.
  // The look raises when it fails: another folder is never offered because
  // the share did not answer.
  const QFileInfo file(PathToQString(name));
  return file.isAbsolute() && FolderExists(QStringToPath(file.absolutePath())).Present() &&
         !InsideSystemTrees(name, places);
}

QString ReportFileName(const TReportFilePlaces& places, const QString& reportName, const QString& extension) {
  QString job = AnsiToQString(places.JobName).trimmed();
  QString name = job.isEmpty() ? reportName : job + QStringLiteral(" - ") + reportName;
  for (QChar& c : name)
    if (c == QLatin1Char('/') || c.unicode() < 0x20) c = QLatin1Char('-');
  // A leading dot would hide the file.
  while (name.startsWith(QLatin1Char('.'))) name.remove(0, 1);
  return name + QLatin1Char('.') + extension;
}

std::string ReportFileInDocuments(const TReportFilePlaces& places, const QString& reportName,
                                  const QString& extension) {
  return QStringToPath(
      QDir(PathToQString(places.DocumentsFolder)).filePath(ReportFileName(places, reportName, extension)));
}

}  // namespace

bool InsideSystemTrees(const std::string& name, const TReportFilePlaces& places) {
  const QString folder = RealFolder(QFileInfo(PathToQString(name)).absolutePath());
  return Within(folder, places.DataRoot) || Within(folder, places.ProgramFolder);
}

std::string OfferedTextFile(const std::string& current, const TReportFilePlaces& places,
                            const QString& reportName) {
  if (UsersOwnFolder(current, places)) return current;
  return ReportFileInDocuments(places, reportName, QStringLiteral("Txt"));
}

std::string OfferedPdfFile(const std::string& current, const TReportFilePlaces& places,
                           const QString& reportName) {
  const QString name = ReportFileName(places, reportName, QStringLiteral("Pdf"));
  if (UsersOwnFolder(current, places))
    return QStringToPath(QFileInfo(PathToQString(current)).absoluteDir().filePath(name));
  return ReportFileInDocuments(places, reportName, QStringLiteral("Pdf"));
}

}  // namespace kv
