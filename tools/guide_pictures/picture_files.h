#pragma once
// Pictures as the guide carries them: small PNG files of at most 256
// colours (screens are flat colours and anti-aliased text; the colours
// used most are kept and the rest drawn in the nearest of them), and pages
// of a PDF through poppler's pdftoppm, in grey, with where the words of a
// page stand (pdftotext), to cut a page to the part a picture shows.
#include <QImage>
#include <QRectF>
#include <QString>
#include <vector>

namespace kv::guide {

// Writes the picture; KvError when it cannot.
void SaveSmallPng(const QImage& picture, const QString& fileName);

// The page (from 1) of the PDF at dotsPerInch.
QImage PdfPage(const QString& pdf, int page, int dotsPerInch);

// The first page (from 1) whose text holds text; 0 when none does.
int PdfPageHolding(const QString& pdf, const QString& text);

// The words of a page and where they stand, in points from the top left.
struct PdfWord {
  QString Text;
  QRectF Box;
};
std::vector<PdfWord> PdfWords(const QString& pdf, int page);

}  // namespace kv::guide
