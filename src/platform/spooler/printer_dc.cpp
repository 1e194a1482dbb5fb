#include "platform/spooler/printer_dc.h"

#include <QIODevice>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "platform/files/files.h"
#include "platform/spooler/spool_job.h"
#include "platform/spooler/spooler.h"
#include "platform/system/services.h"
#include "platform/text/cp1252.h"

namespace platform::spooler {
namespace internal {

namespace {

// A new, empty, owner-only file in the temporary folder, never an existing
// file and never through a symbolic link; path receives its name.
files::Result createTemporaryPdf(files::File& file, std::string& path) {
  const std::string folder = platform::services().tempFolder();
  for (int attempt = 0; attempt < 100; ++attempt) {
    char name[40];
    std::snprintf(name, sizeof name, "labelsheet-print-%08x.pdf", QRandomGenerator::system()->generate());
    const std::string candidate = folder + name;
    const files::Result created = files::createExclusive(candidate, files::Access::OwnerOnly, file);
    if (created) path = candidate;
    if (created.error() != EEXIST) return created;
  }
  return files::Result::failure(EEXIST);
}

// The document's file as the device that the PDF writer writes to. Once a
// write has failed every later one fails too, and finish() reports it.
class DocumentFile final : public QIODevice {
 public:
  explicit DocumentFile(files::File file) : file_(std::move(file)) { open(QIODevice::WriteOnly); }

  // Closes the file: the first failed write, or the close's own result.
  files::Result finish() {
    QIODevice::close();
    const files::Result closed = file_.close();
    return failed_.ok() ? closed : failed_;
  }

 protected:
  qint64 readData(char*, qint64) override { return -1; }
  qint64 writeData(const char* data, qint64 size) override {
    if (failed_.ok()) failed_ = file_.write(data, static_cast<std::size_t>(size));
    return failed_.ok() ? size : -1;
  }

 private:
  files::File file_;
  files::Result failed_;
};

// The PDF page: the whole sheet, at the printer's resolution, no margins.
QPageLayout sheetLayout(const gdi::DeviceCaps& caps) {
  const double width = caps.physicalWidth * 25.4 / caps.logPixelsX;
  const double height = caps.physicalHeight * 25.4 / caps.logPixelsY;
  // Page sizes are portrait; a wider sheet is a portrait one turned.
  const bool landscape = width > height;
  QPageSize size(landscape ? QSizeF(height, width) : QSizeF(width, height), QPageSize::Millimeter, QString(),
                 QPageSize::ExactMatch);
  return QPageLayout(size, landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0));
}

}  // namespace

struct PrinterDC::Document {
  std::unique_ptr<SpoolJob> job;
  std::string path;
  std::unique_ptr<DocumentFile> file;
  std::unique_ptr<QPdfWriter> writer;
  int pages = 0;

  ~Document() {
    writer.reset();
    file.reset();
    if (!path.empty()) files::removeFile(path);
  }
};

PrinterDC::PrinterDC(PrinterTarget target, const DevMode& settings, const gdi::DeviceCaps& caps)
    : PainterDC(nullptr, caps), target_(std::move(target)), settings_(settings) {
  // The PDF's pixels are square at the horizontal resolution.
  sheet_ = QTransform::fromTranslate(caps.physicalOffsetX, caps.physicalOffsetY) *
           QTransform::fromScale(1.0, static_cast<double>(caps.logPixelsX) / caps.logPixelsY);
  PainterDC::setWorldTransform(sheet_);
}

PrinterDC::~PrinterDC() { abandon(); }

std::string PrinterDC::documentPath() const { return document_ ? document_->path : std::string(); }

int PrinterDC::startDoc(const std::string& docName) {
  if (document_) {
    setDocumentError("a document is already open on this printer");
    return 0;
  }
  setDocumentError("");
  auto document = std::make_unique<Document>();
  files::File file;
  const files::Result created = createTemporaryPdf(file, document->path);
  if (!created) {
    setDocumentError("the document could not be made: " + text::fromSystemText(created.reason()));
    return 0;
  }
  document->file = std::make_unique<DocumentFile>(std::move(file));
  document->job = SpoolJob::create(target_, settings_, docName);
  if (!document->job) return 0;

  document->writer = std::make_unique<QPdfWriter>(document->file.get());
  document->writer->setResolution(caps().logPixelsX);
  document->writer->setCreator(QStringLiteral("labelsheet"));
  document->writer->setTitle(text::toQString(docName));
  if (!document->writer->setPageLayout(sheetLayout(caps()))) {
    setDocumentError("the printer's paper cannot be laid out");
    return 0;
  }

  document_ = std::move(document);
  return document_->job->id();
}

int PrinterDC::startPage() {
  if (!document_ || pageOpen_) return 0;
  // The painter opens the PDF's first page; each later page is a new one.
  if (document_->pages == 0 ? !retarget(document_->writer.get()) : !document_->writer->newPage()) return 0;
  ++document_->pages;
  pageOpen_ = true;
  return 1;
}

int PrinterDC::endPage() {
  if (!pageOpen_) return 0;
  pageOpen_ = false;
  return 1;
}

int PrinterDC::endDoc() {
  if (!document_) return 0;  // the reason of the refused start stands
  pageOpen_ = false;
  std::unique_ptr<Document> document = std::move(document_);
  if (document->pages == 0) {
    // Nothing was drawn: there is nothing to print.
    document->job->cancel();
    return 1;
  }
  retarget(nullptr);  // ending the painter completes the PDF
  document->writer.reset();
  // A document that did not reach its file whole is not printed.
  if (const files::Result finished = document->file->finish(); !finished) {
    setDocumentError("the document could not be written: " + text::fromSystemText(finished.reason()));
    return 0;
  }
  return document->job->send(document->path) ? 1 : 0;
}

void PrinterDC::abandon() {
  pageOpen_ = false;
  if (!document_) return;
  retarget(nullptr);
  document_.reset();  // cancels the job and removes the file
}

bool PrinterDC::textOut(int x, int y, std::u16string_view text) {
  return pageOpen_ && PainterDC::textOut(x, y, text);
}
int PrinterDC::drawText(std::u16string_view text, const gdi::Rect& box, unsigned format) {
  return pageOpen_ ? PainterDC::drawText(text, box, format) : 0;
}
bool PrinterDC::lineTo(int x, int y) { return pageOpen_ && PainterDC::lineTo(x, y); }
bool PrinterDC::rectangle(const gdi::Rect& r) { return pageOpen_ && PainterDC::rectangle(r); }
bool PrinterDC::ellipse(const gdi::Rect& r) { return pageOpen_ && PainterDC::ellipse(r); }
bool PrinterDC::roundRect(const gdi::Rect& r, int cornerWidth, int cornerHeight) {
  return pageOpen_ && PainterDC::roundRect(r, cornerWidth, cornerHeight);
}
bool PrinterDC::fillRect(const gdi::Rect& r, const gdi::LogBrush& brush) {
  return pageOpen_ && PainterDC::fillRect(r, brush);
}
bool PrinterDC::floodFill(int x, int y, gdi::ColorRef color, int type) {
  return pageOpen_ && PainterDC::floodFill(x, y, color, type);
}
bool PrinterDC::stretchBlt(const gdi::Rect& box, const QImage& picture, const gdi::Rect& source,
                           std::uint32_t rop) {
  return pageOpen_ && PainterDC::stretchBlt(box, picture, source, rop);
}
bool PrinterDC::transparentBlt(const gdi::Rect& box, const QImage& picture, const gdi::Rect& source,
                               gdi::ColorRef transparent) {
  return pageOpen_ && PainterDC::transparentBlt(box, picture, source, transparent);
}

int PrinterDC::selectClipRect(const gdi::Rect* rect) {
  if (!rect) return PainterDC::selectClipRect(nullptr);
  const QRect sheet = sheet_.mapRect(QRectF(QPointF(rect->left, rect->top), QPointF(rect->right, rect->bottom))
                                         .normalized())
                          .toRect();
  const gdi::Rect mapped{sheet.left(), sheet.top(), sheet.left() + sheet.width(), sheet.top() + sheet.height()};
  return PainterDC::selectClipRect(&mapped);
}

void PrinterDC::setWorldTransform(const QTransform& transform) {
  PainterDC::setWorldTransform(transform * sheet_);
}

QTransform PrinterDC::worldTransform() const { return PainterDC::worldTransform() * sheet_.inverted(); }

}  // namespace internal

namespace {

internal::PrinterDC* printerContext(gdi::Handle dc) {
  return dynamic_cast<internal::PrinterDC*>(gdi::deviceContext(dc));
}

}  // namespace

gdi::Handle CreateDCW(const std::string& printerName, const DevMode& settings) {
  try {
    Printer printer = OpenPrinterW(printerName);
    if (!printer) return 0;
    PrinterInfo2 info;
    if (GetPrinterW(*printer, info) != InfoResult::Ok) return 0;
    auto caps = printerCaps(*printer, settings);
    if (!caps || caps->logPixelsX <= 0 || caps->logPixelsY <= 0) return 0;
    internal::PrinterTarget target = internal::targetOf(*printer);
    if (!target.builtin && !target.dest) return 0;
    return gdi::adoptDeviceContext(std::make_unique<internal::PrinterDC>(std::move(target), settings, *caps));
  } catch (...) {
    return 0;
  }
}

int StartDocW(gdi::Handle dc, const std::string& docName) {
  try {
    auto* printer = printerContext(dc);
    return printer ? printer->startDoc(docName) : 0;
  } catch (...) {
    return 0;
  }
}

int StartPage(gdi::Handle dc) {
  try {
    auto* printer = printerContext(dc);
    return printer ? printer->startPage() : 0;
  } catch (...) {
    return 0;
  }
}

int EndPage(gdi::Handle dc) {
  auto* printer = printerContext(dc);
  return printer ? printer->endPage() : 0;
}

int EndDoc(gdi::Handle dc) {
  try {
    auto* printer = printerContext(dc);
    return printer ? printer->endDoc() : 0;
  } catch (...) {
    return 0;
  }
}

}  // namespace platform::spooler
