// Writes the installation media at build time (scripts/package): the
// archives of the programs, the templates, the sample jobs and the user's
// guide, whose PDF is rendered here from the HTML source of the repository.
//   kv_make_media --media DIR --guide UserGuide.Htm --icon Kelvatro.svg --launcher P
//                 --uninstaller P --remover P --main32 P --main64 P --setup P
#include <QBuffer>
#include <QGuiApplication>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextDocument>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <string>

#include "setup/media_payload.h"
#include "shared/shared_startup.h"

namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The guide as a PDF of Letter pages, laid out from its HTML.
std::string RenderGuidePdf(const std::string& html) {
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
    document.setHtml(QString::fromUtf8(html.data(), static_cast<qsizetype>(html.size())));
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
                             "--main32", "--main64", "--setup"}) {
    if (!options.count(needed)) {
      std::cerr << "kv_make_media: " << needed << " is missing\n";
      return 2;
    }
  }
  try {
    kv::InitializeSharedUtilities();
    const std::string html = ReadFile(options["--guide"]);
    kv::TMediaPrograms programs{options["--launcher"], options["--uninstaller"], options["--remover"],
                                options["--main32"],   options["--main64"],      options["--setup"]};
    kv::WriteInstallationMedia(programs, html, RenderGuidePdf(html), ReadFile(options["--icon"]),
                               options["--media"]);
  } catch (const std::exception& e) {
    std::cerr << "kv_make_media: " << e.what() << "\n";
    return 1;
  }
  std::cout << "Installation media written to " << options["--media"] << "\n";
  return 0;
}
