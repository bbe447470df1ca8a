/*
 * Pictures are reduced to an indexed palette before they are written as PNG, and PDF pages are
 * read by running poppler's tools and parsing what they produce. Every tool call goes through Run,
 * which turns a failure into a KvError, so callers see only complete output. Word boxes come in
 * points while page images come in pixels, so a caller has to scale by dotsPerInch / 72 before
 * cutting.
 */
#include "picture_files.h"

#include <QHash>
#include <QImageWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <vector>

#include "shared/kv_error.h"

namespace kv::guide {
namespace {

// Blocks for up to 120 s and returns standard output. A program that cannot start also makes
// waitForFinished return false, so it ends in the same KvError as a time-out, a crash or a
// non-zero exit code.
QByteArray Run(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.start(program, arguments);
  if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit ||
      process.exitCode() != 0)
    throw KvError(
        (program + QStringLiteral(" failed: ") + QString::fromLocal8Bit(process.readAllStandardError()))
            .toStdString());
  return process.readAllStandardOutput();
}

// The 256 colours the picture uses most.
QList<QRgb> CommonColors(const QImage& picture) {
  QHash<QRgb, int> counts;
  for (int y = 0; y < picture.height(); ++y) {
    // Reading a scan line as QRgb needs 32 bits per pixel, which SaveSmallPng ensures by
    // converting to RGB32 first.
    const auto* line = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
    for (int x = 0; x < picture.width(); ++x) ++counts[line[x]];
  }
  std::vector<std::pair<int, QRgb>> byUse;
  for (auto it = counts.cbegin(); it != counts.cend(); ++it) byUse.emplace_back(it.value(), it.key());
  // Ties by colour, so that the same screen gives the same file.
  std::sort(byUse.begin(), byUse.end(), [](const auto& a, const auto& b) {
    return a.first != b.first ? a.first > b.first : a.second < b.second;
  });
  QList<QRgb> colors;
  for (std::size_t i = 0; i < byUse.size() && i < 256; ++i) colors.push_back(byUse[i].second);
  return colors;
}

}  // namespace

void SaveSmallPng(const QImage& picture, const QString& fileName) {
  const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
  // With dithering avoided, a colour outside the table becomes its nearest entry, so flat areas
  // stay flat and compress well.
  const QImage indexed =
      rgb.convertToFormat(QImage::Format_Indexed8, CommonColors(rgb), Qt::ThresholdDither | Qt::AvoidDither);
  QImageWriter writer(fileName, "png");
  // Qt's PNG writer takes the zlib level as a percentage.
  writer.setCompression(100);
  if (!writer.write(indexed))
    throw KvError((fileName + QStringLiteral(": ") + writer.errorString()).toStdString());
}

QImage PdfPage(const QString& pdf, int page, int dotsPerInch) {
  QTemporaryDir folder;
  const QString prefix = folder.filePath(QStringLiteral("page"));
  // With -singlefile the output is exactly the prefix plus .png, without a page number, which is
  // the name loaded below. The image is in memory before the temporary folder is removed on
  // return.
  Run(QStringLiteral("pdftoppm"),
      {QStringLiteral("-png"), QStringLiteral("-gray"), QStringLiteral("-r"), QString::number(dotsPerInch),
       QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"), QString::number(page),
       QStringLiteral("-singlefile"), pdf, prefix});
  QImage image(prefix + QStringLiteral(".png"));
  if (image.isNull())
    throw KvError(("pdftoppm drew no page " + QString::number(page) + " of " + pdf).toStdString());
  return image;
}

int PdfPageHolding(const QString& pdf, const QString& text) {
  const QString all = QString::fromUtf8(
      Run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")}));
  const qsizetype at = all.indexOf(text);
  // pdftotext ends each page with a form feed, so the count before the match gives the page: two
  // form feeds before it mean page 3, none means page 1.
  return at < 0 ? 0 : static_cast<int>(all.left(at).count(QLatin1Char('\f'))) + 1;
}

std::vector<PdfWord> PdfWords(const QString& pdf, int page) {
  const QString boxes = QString::fromUtf8(Run(
      QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QStringLiteral("-f"), QString::number(page),
                                    QStringLiteral("-l"), QString::number(page), pdf, QStringLiteral("-")}));
  // Groups 1 to 4 are the left, top, right and bottom edges, and group 5 is the word itself.
  static const QRegularExpression word(QStringLiteral(
      R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"));
  std::vector<PdfWord> words;
  for (auto m = word.globalMatch(boxes); m.hasNext();) {
    const QRegularExpressionMatch w = m.next();
    words.push_back({w.captured(5), QRectF(QPointF(w.captured(1).toDouble(), w.captured(2).toDouble()),
                                           QPointF(w.captured(3).toDouble(), w.captured(4).toDouble()))});
  }
  return words;
}

}  // namespace kv::guide
