#pragma once
// The printer device context behind CreateDCW: it reports the capabilities
// of its printer and, between StartDocW and EndDoc, draws its pages into one
// PDF document at the printer's resolution. Device coordinates start at the
// corner of the printable area, as on any printer context; the PDF page is
// the whole sheet, so everything drawn is moved by the physical offset.
//
// The document is a private temporary file (owner-only, created exclusively)
// that lives from StartDocW until the document is sent or abandoned. The
// printer is reached at StartDocW, and its job is created at EndDoc with the
// finished document: a document abandoned, or the context deleted while
// one is open, makes no job and prints nothing. A document printed
// to a file instead goes to no job and replaces that file at EndDoc.
//
// The PDF keeps what is drawn as what it is: text as text in its font,
// lines and shapes as paths, and each picture once, at its own pixels (one
// bit per pixel when black and white), placed on its box without
// smoothing, so that the printer enlarges it by repeating pixels, as
// HALFTONE enlarges.

#include <memory>
#include <string>

#include "platform/gdi/painter_dc.h"
#include "platform/spooler/devmode.h"
#include "platform/spooler/spool_job.h"
#include "platform/spooler/spooler.h"

namespace platform::spooler::internal {

class PrinterDC final : public gdi::internal::PainterDC {
 public:
  PrinterDC(PrinterTarget target, const DevMode& settings, const gdi::DeviceCaps& caps);
  ~PrinterDC() override;

  // The document's number (> 0), or 0 when a document is already open, the
  // temporary file cannot be made or the printer cannot be reached.
  int startDoc(const std::string& docName);
  // The document printed to outputFile (a file name of the disk); 1, or 0
  // when a document is already open.
  int startDocToFile(const std::string& docName, const std::string& outputFile);
  int startPage();  // 1, or 0 outside a document or inside a page
  int endPage();    // 1, or 0 outside a page
  int endDoc();     // 1 when the document went to the printer, else 0
  // Ends the document without printing it.
  void abandon();

  // Placement of the documents started for the printer from now on; false
  // while a document is open.
  bool setPlacementCorrection(const PlacementCorrection& correction);

  bool documentOpen() const { return document_ != nullptr; }
  const std::string& printerName() const { return target_.name; }
  // The file the built-in printer wrote the last document into; "" else.
  const std::string& builtinFile() const { return builtinFile_; }
  // The temporary PDF of the open document ("" when none).
  std::string documentPath() const;

  // Drawing reaches the page only while one is open.
  bool textOut(int x, int y, std::u16string_view text) override;
  int drawText(std::u16string_view text, const gdi::Rect& box, unsigned format) override;
  bool lineTo(int x, int y) override;
  bool rectangle(const gdi::Rect& r) override;
  bool ellipse(const gdi::Rect& r) override;
  bool roundRect(const gdi::Rect& r, int cornerWidth, int cornerHeight) override;
  bool fillRect(const gdi::Rect& r, const gdi::LogBrush& brush) override;
  bool floodFill(int x, int y, gdi::ColorRef color, int type) override;
  bool stretchBlt(const gdi::Rect& box, const QImage& picture, const gdi::Rect& source,
                  std::uint32_t rop) override;
  bool transparentBlt(const gdi::Rect& box, const QImage& picture, const gdi::Rect& source,
                      gdi::ColorRef transparent) override;

  // Device coordinates are the printable area's; the painter's are the
  // sheet's. The world transform and the clip are kept in the former.
  int selectClipRect(const gdi::Rect* rect) override;
  void setWorldTransform(const QTransform& transform) override;
  QTransform worldTransform() const override;

 private:
  struct Document;

  // The document's writer on its page layout; false (and the reason set)
  // when the printer's paper cannot be laid out.
  bool openWriter(Document& document, const std::string& docName);
  // The painter's transform for documents placed through correction
  // (the identity for none), the world transform kept.
  void place(const PlacementCorrection& correction);

 protected:
  void drawPicture(QPainter& painter, const QRect& box, const QImage& picture, bool halftone) override;

 private:

  PrinterTarget target_;
  DevMode settings_;
  QTransform unplaced_;  // device pixels to the PDF page's pixels, as drawn
  QTransform sheet_;     // the same, through the open document's placement
  PlacementCorrection correction_;
  std::unique_ptr<Document> document_;
  std::string builtinFile_;
  bool pageOpen_ = false;
};

}  // namespace platform::spooler::internal
