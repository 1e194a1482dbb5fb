#pragma once
// The PDF writer that saving uses, over libharu: one document at a time,
// made in memory, of pages of one size, each covered by a picture.
// Every failure shows a stop box in the writer's own words; the save goes
// on with its next step.

#include <QByteArray>
#include <QImage>

#include <string>

namespace preview::internal {

// A new document for the file (a name of the file system, not a program
// text), its pages width x
// length millimetres (orientation 1 portrait, 2 landscape; the paper size is
// taken as custom, 256). False when a document is open already or libharu
// cannot make one.
bool TK_HPDF_INIT(const std::string& file, int orientation, int paper_size, double paper_length,
                  double paper_width, bool log);
void TK_HPDF_STARTDOC();
// "ALL": every stream compressed.
void TK_HPDF_SETCOMPRESSION(const std::string& mode);
// Adds a page of the document's size.
void TK_HPDF_STARTPAGE();
// Draws a JPEG picture (its bytes) at row, col millimetres from the page's
// top-left corner, height x width millimetres.
void TK_HPDF_IMAGE(const QByteArray& jpeg, double row, double col, double height, double width, bool stretch,
                   const std::string& type);
// The same for a picture kept without loss (Flate): 1-bit grey when it is
// only black and white, 8-bit grey when every pixel is grey, else RGB.
void TK_HPDF_IMAGE(const QImage& picture, double row, double col, double height, double width, bool stretch);
void TK_HPDF_ENDPAGE();
// Writes the document to its file (the whole file or nothing under its
// name) and forgets it; false when it could not be written.
bool TK_HPDF_ENDDOC();

// Forgets the open document without writing it: its file is untouched.
void discardPdfDocument();

// Whether a document is open.
bool pdfDocumentOpen();

}  // namespace preview::internal
