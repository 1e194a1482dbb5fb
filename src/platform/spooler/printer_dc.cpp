#include "platform/spooler/printer_dc.h"

#include <QIODevice>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "platform/files/files.h"
#include "platform/spooler/font_subsets.h"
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

// The document as the PDF writer writes it, on its way to its file. What
// the writer has written when a page begins is final and goes on to the
// file then; the rest (the last page, the fonts and the cross-reference
// table) is kept until the document is finished, when its fonts are named
// as subsets. So a document of any length holds about a page in memory.
class DocumentBuffer final : public QIODevice {
 public:
  using Sink = std::function<files::Result(std::string_view)>;

  explicit DocumentBuffer(Sink sink) : sink_(std::move(sink)) { open(QIODevice::WriteOnly); }

  // What is written so far goes on to the file.
  void settle() {
    if (bytes_.empty()) return;
    if (result_) result_ = sink_(bytes_);
    written_ += bytes_.size();
    bytes_.clear();
  }

  // The finished document's end to the file, its font subsets tagged; the
  // first failure of any write.
  files::Result finish() {
    QIODevice::close();
    bytes_ = tagFontSubsets(std::move(bytes_), written_);
    settle();
    return result_;
  }

 protected:
  qint64 readData(char*, qint64) override { return -1; }
  qint64 writeData(const char* data, qint64 size) override {
    bytes_.append(data, static_cast<std::size_t>(size));
    return size;
  }

 private:
  Sink sink_;
  std::string bytes_;
  std::size_t written_ = 0;  // the bytes gone on to the file
  files::Result result_;     // the first failure, once one write failed
};

// A picture as the PDF page keeps it, in the fewest bits that hold it
// exactly: black-and-white pictures as one bit per pixel (black 0, white 1:
// the writer keeps such an image as it is), grey ones as one byte, others
// in 32 bits, opaque or with their transparency.
QImage forThePage(const QImage& picture) {
  const QImage rgb = picture.convertToFormat(picture.hasAlphaChannel() ? QImage::Format_ARGB32
                                                                       : QImage::Format_RGB32);
  const int width = rgb.width(), height = rgb.height();
  bool blackAndWhite = true;
  for (int y = 0; y < height; ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
    for (int x = 0; x < width; ++x) {
      const QRgb pixel = line[x];
      if (pixel == 0xFF000000u || pixel == 0xFFFFFFFFu) continue;
      if (qAlpha(pixel) != 255 || qRed(pixel) != qGreen(pixel) || qGreen(pixel) != qBlue(pixel)) return rgb;
      blackAndWhite = false;
    }
  }
  if (!blackAndWhite) {
    QImage grey = rgb.convertToFormat(QImage::Format_Grayscale8);
    return grey.isNull() ? rgb : grey;
  }
  QImage bits(rgb.size(), QImage::Format_Mono);
  if (bits.isNull()) return rgb;
  bits.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
  bits.fill(0);
  for (int y = 0; y < height; ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
    uchar* out = bits.scanLine(y);
    for (int x = 0; x < width; ++x) {
      if (line[x] == 0xFFFFFFFFu) out[x >> 3] = static_cast<uchar>(out[x >> 3] | (0x80 >> (x & 7)));
    }
  }
  return bits;
}

// A hash of a picture's pixels (the bytes of each row that hold pixels).
std::size_t pixelHash(const QImage& image) {
  std::size_t hash = std::hash<int>()(image.width()) ^ (std::hash<int>()(image.height()) << 1) ^
                     (static_cast<std::size_t>(image.format()) << 2);
  const auto rowBytes = static_cast<std::size_t>((image.width() * image.depth() + 7) / 8);
  for (int y = 0; y < image.height(); ++y) {
    const std::string_view row(reinterpret_cast<const char*>(image.constScanLine(y)), rowBytes);
    hash = hash * 1099511628211ull ^ std::hash<std::string_view>()(row);
  }
  return hash;
}

}  // namespace

// The pictures of a document's last two pages by their pixels. A picture
// drawn again is the same image to the PDF writer, which embeds each image
// it is given once: a sheet of one label, the copies of a row and a code
// that goes on to the next page are embedded once. A picture that no page
// drew since the one before is let go, so the pictures kept do not grow
// with the document.
class PictureStore {
 public:
  const QImage& keep(const QImage& picture) {
    QImage page = forThePage(picture);
    const std::size_t hash = pixelHash(page);
    if (const QImage* kept = find(current_, hash, page)) return *kept;
    if (const QImage* kept = find(previous_, hash, page)) page = *kept;
    return current_.emplace(hash, std::move(page))->second;
  }

  // A page begins: what the page before it did not draw goes.
  void newPage() {
    previous_ = std::move(current_);
    current_.clear();
  }

 private:
  using Pictures = std::unordered_multimap<std::size_t, QImage>;

  static const QImage* find(const Pictures& pictures, std::size_t hash, const QImage& page) {
    auto [first, last] = pictures.equal_range(hash);
    for (auto it = first; it != last; ++it) {
      if (it->second == page) return &it->second;
    }
    return nullptr;
  }

  Pictures current_, previous_;
};

namespace {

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
  std::unique_ptr<SpoolJob> job;  // none when printed to a file
  std::string output;             // the file printed to, or ""
  std::string path;               // the temporary PDF sent to the job
  files::File file;               // that PDF, open while it is written
  files::PendingFile pending;     // the file printed to, until it is whole
  std::unique_ptr<DocumentBuffer> buffer;
  std::unique_ptr<QPdfWriter> writer;
  PictureStore pictures;
  int pages = 0;

  ~Document() {
    writer.reset();
    buffer.reset();
    file.close();
    if (!path.empty()) files::removeFile(path);
  }

  // The bytes go on to the job's temporary PDF, or beside the file printed
  // to, which is begun with the first of them: a file that cannot be
  // written is told when the document ends, as when it is replaced whole.
  files::Result write(std::string_view bytes) {
    if (job) return file.write(bytes);
    if (!pending.isOpen()) {
      if (const files::Result opened = files::PendingFile::open(output, pending); !opened) return opened;
    }
    return pending.write(bytes);
  }

  // Closes the temporary PDF, or gives the file printed to its name.
  files::Result complete() {
    if (job) return file.close();
    return pending.isOpen() ? pending.commit() : files::Result::failure(EIO);
  }
};

PrinterDC::PrinterDC(PrinterTarget target, const DevMode& settings, const gdi::DeviceCaps& caps)
    : PainterDC(nullptr, caps), target_(std::move(target)), settings_(settings) {
  // The PDF's pixels are square at the horizontal resolution.
  unplaced_ = QTransform::fromTranslate(caps.physicalOffsetX, caps.physicalOffsetY) *
              QTransform::fromScale(1.0, static_cast<double>(caps.logPixelsX) / caps.logPixelsY);
  sheet_ = unplaced_;
  PainterDC::setWorldTransform(sheet_);
}

bool PrinterDC::setPlacementCorrection(const PlacementCorrection& correction) {
  if (document_) return false;
  correction_ = correction;
  return true;
}

void PrinterDC::place(const PlacementCorrection& correction) {
  const QTransform world = worldTransform();
  // The printer maps x to scale * x + shift on the sheet; drawing at
  // (x - shift) / scale puts x where it was meant. The page's pixels are
  // square at the horizontal resolution.
  const double pixelsPerMm = caps().logPixelsX / 25.4;
  sheet_ = unplaced_ *
           QTransform::fromTranslate(-correction.shift_x * pixelsPerMm, -correction.shift_y * pixelsPerMm) *
           QTransform::fromScale(1.0 / correction.scale_x, 1.0 / correction.scale_y);
  PainterDC::setWorldTransform(world * sheet_);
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
  const files::Result created = createTemporaryPdf(document->file, document->path);
  if (!created) {
    setDocumentError("the document could not be made: " + text::fromSystemText(created.reason()));
    return 0;
  }
  document->job = SpoolJob::create(target_, settings_, docName);
  if (!document->job || !openWriter(*document, docName)) return 0;
  document_ = std::move(document);
  place(correction_);
  return document_->job->number();
}

int PrinterDC::startDocToFile(const std::string& docName, const std::string& outputFile) {
  if (document_) {
    setDocumentError("a document is already open on this printer");
    return 0;
  }
  setDocumentError("");
  auto document = std::make_unique<Document>();
  document->output = outputFile;
  if (!openWriter(*document, docName)) return 0;
  document_ = std::move(document);
  place({});  // a file keeps the page as it was laid out
  return 1;
}

bool PrinterDC::openWriter(Document& document, const std::string& docName) {
  document.buffer =
      std::make_unique<DocumentBuffer>([&document](std::string_view bytes) { return document.write(bytes); });
  document.writer = std::make_unique<QPdfWriter>(document.buffer.get());
  document.writer->setResolution(caps().logPixelsX);
  document.writer->setCreator(QStringLiteral("labelsheet"));
  document.writer->setTitle(text::toQString(docName));
  if (!document.writer->setPageLayout(sheetLayout(caps()))) {
    setDocumentError("the printer's paper cannot be laid out");
    return false;
  }
  return true;
}

int PrinterDC::startPage() {
  if (!document_ || pageOpen_) return 0;
  document_->buffer->settle();
  // The painter opens the PDF's first page; each later page is a new one.
  if (document_->pages == 0 ? !retarget(document_->writer.get()) : !document_->writer->newPage()) return 0;
  ++document_->pages;
  document_->pictures.newPage();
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
    if (document->job) document->job->cancel();
    return 1;
  }
  retarget(nullptr);  // ending the painter completes the PDF
  document->writer.reset();
  // A document that did not reach its file whole is not printed.
  files::Result written = document->buffer->finish();
  if (const files::Result completed = document->complete(); written) written = completed;
  if (!written) {
    setDocumentError("the document could not be written: " + text::fromSystemText(written.reason()));
    return 0;
  }
  if (!document->job) return 1;
  if (!document->job->send(document->path)) return 0;
  builtinFile_ = document->job->writtenFile();
  return 1;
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

void PrinterDC::drawPicture(QPainter& painter, const QRect& box, const QImage& picture, bool halftone) {
  if (!document_) return;
  // Only what shrinks is scaled here (averaged for HALFTONE); the rest the
  // printer enlarges, pixel by pixel.
  const QImage& kept = document_->pictures.keep(shrunkTo(picture, box.size(), halftone));
  painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  painter.setRenderHint(QPainter::LosslessImageRendering, true);
  painter.drawImage(QRectF(box), kept);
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

bool SetPlacementCorrection(gdi::Handle dc, const PlacementCorrection& correction) {
  auto* printer = printerContext(dc);
  return printer && printer->setPlacementCorrection(correction);
}

std::string BuiltinFileOf(gdi::Handle dc) {
  const auto* printer = printerContext(dc);
  return printer ? printer->builtinFile() : std::string();
}

std::string PrinterNameOf(gdi::Handle dc) {
  const auto* printer = printerContext(dc);
  return printer ? printer->printerName() : std::string();
}

int StartDocW(gdi::Handle dc, const std::string& docName) {
  try {
    auto* printer = printerContext(dc);
    return printer ? printer->startDoc(docName) : 0;
  } catch (...) {
    return 0;
  }
}

int StartDocW(gdi::Handle dc, const std::string& docName, const std::string& outputFile) {
  try {
    auto* printer = printerContext(dc);
    return printer ? printer->startDocToFile(docName, outputFile) : 0;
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

int AbortDoc(gdi::Handle dc) {
  auto* printer = printerContext(dc);
  if (!printer || !printer->documentOpen()) return 0;
  printer->abandon();
  return 1;
}

}  // namespace platform::spooler
