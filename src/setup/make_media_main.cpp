// Writes the installation media at build time (scripts/package): the
// archives of the programs, the templates, the sample jobs and the user's
// guide, whose PDF is rendered here from the HTML source of the repository,
// with the pictures that lie beside the HTML.
//   kv_make_media --media DIR --guide UserGuide.Htm --icon Kelvatro.svg --launcher P
//                 --uninstaller P --remover P --main32 P --main64 P --setup P
//                 --release-date YYYY-MM-DD
#include <QBuffer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextDocument>
#include <QUrl>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <string>

#include "setup/media_payload.h"
#include "setup/user_guide_pictures.h"
#include "start/shared_startup.h"

namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The guide as a PDF of Letter pages, laid out from its HTML, with the
// pictures it shows.
std::string RenderGuidePdf(const kv::TUserGuideFiles& guide) {
  QByteArray pdf;
  {
    QBuffer buffer(&pdf);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageSize(QPageSize(QPageSize::Letter));
    writer.setTitle(QStringLiteral("Kelvatro User's Guide"));
    writer.setCreator(QStringLiteral("Kelvatro"));
    writer.setResolution(300);
    QTextDocument document;
    for (const auto& [name, bytes] : guide.Pictures) {
      QImage picture;
      if (!picture.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size())))
        throw std::runtime_error("the picture " + name + " cannot be read");
      document.addResource(QTextDocument::ImageResource, QUrl(QString::fromStdString(name)), picture);
    }
    document.setHtml(QString::fromUtf8(guide.Html.data(), static_cast<qsizetype>(guide.Html.size())));
    document.print(&writer);
  }
  return std::string(pdf.constData(), static_cast<std::size_t>(pdf.size()));
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  std::map<std::string, std::string> options;
  for (int i = 1; i + 1 < argc; i += 2) options[argv[i]] = argv[i + 1];
  for (const char* needed : {"--media", "--guide", "--icon", "--launcher", "--uninstaller", "--remover",
                             "--main32", "--main64", "--setup", "--release-date"}) {
    if (!options.count(needed)) {
      std::cerr << "kv_make_media: " << needed << " is missing\n";
      return 2;
    }
  }
  try {
    kv::InitializeSharedUtilities();
    const QString guideFolder = QFileInfo(QString::fromStdString(options["--guide"])).absolutePath();
    kv::TUserGuideFiles guide;
    guide.Html = ReadFile(options["--guide"]);
    for (const std::string& name : kv::UserGuidePictureNames(guide.Html)) {
      if (name.find('/') != std::string::npos || name.empty() || name[0] == '.')
        throw std::runtime_error("the guide shows " + name + ", which is no file beside it");
      guide.Pictures[name] = ReadFile(guideFolder.toStdString() + "/" + name);
    }
    guide.Pdf = RenderGuidePdf(guide);
    kv::TMediaPrograms programs{options["--launcher"], options["--uninstaller"], options["--remover"],
                                options["--main32"],   options["--main64"],      options["--setup"]};
    kv::WriteInstallationMedia(programs, guide, ReadFile(options["--icon"]), options["--release-date"],
                               options["--media"]);
  } catch (const std::exception& e) {
    std::cerr << "kv_make_media: " << e.what() << "\n";
    return 1;
  }
  std::cout << "Installation media written to " << options["--media"] << "\n";
  return 0;
}
