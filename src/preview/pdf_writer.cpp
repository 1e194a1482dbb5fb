/*
 * Builds one PDF document at a time in memory through libharu and writes it to its file at the
 * end. TK_HPDF_INIT opens the document; each page then runs from TK_HPDF_STARTPAGE through its
 * images to TK_HPDF_ENDPAGE, and TK_HPDF_ENDDOC saves and closes. All of them share the single
 * Writer, where libharu's error handler leaves its codes for the calling function to check. A call
 * that finds no document or page open shows a message or simply returns.
 */
#include "preview/pdf_writer.h"

#include <hpdf.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/files/files.h"
#include "platform/text/cp1252.h"
#include "toolkit/toolkit.h"

namespace preview::internal {
namespace {

constexpr double kPointsPerMillimetre = 72.0 / 25.4;

struct DocumentFree {
  void operator()(HPDF_Doc pdf) const { HPDF_Free(pdf); }
};

// The one document, and what libharu reported last.
struct Writer {
  std::unique_ptr<std::remove_pointer_t<HPDF_Doc>, DocumentFree> pdf;
  std::string file;
  double width = 0, height = 0;  // points
  // Owned by the document, so it must be cleared whenever pdf is. Null means that no page is open,
  // which is what the page functions test.
  HPDF_Page page = nullptr;
  HPDF_STATUS error = HPDF_OK;
  HPDF_STATUS detail = 0;
};

Writer& writer() {
  static Writer one;
  return one;
}

// libharu calls this with the Writer given to HPDF_New. It only notes the codes and returns, so
// the failing call goes on to return to its caller, which has to look at w.error itself.
void recordError(HPDF_STATUS error, HPDF_STATUS detail, void* data) {
  auto* w = static_cast<Writer*>(data);
  w->error = error;
  w->detail = detail;
}

void stop(const std::string& text) { toolkit::MSGSTOP(text); }

// libharu's error, as its error table names it.
std::string errorText(HPDF_STATUS error, HPDF_STATUS detail) {
  struct Known {
    HPDF_STATUS code;
    const char* text;
  };
  static const Known known[] = {
      {HPDF_FAILD_TO_ALLOC_MEM, "out of memory"},
      {HPDF_PAGE_INVALID_SIZE, "invalid page size"},
      {HPDF_INVALID_JPEG_DATA, "invalid JPEG data"},
      {HPDF_UNSUPPORTED_JPEG_FORMAT, "unsupported JPEG format"},
      {HPDF_INVALID_DOCUMENT, "invalid document"},
      {HPDF_INVALID_PAGE, "invalid page"},
      {HPDF_INVALID_IMAGE, "invalid image"},
      {HPDF_PAGE_CANNOT_SET_PARENT, "the page cannot be set in its parent"},
  };
  char code[64];
  // The code is always part of the text; an error outside the table is shown by it alone, as in
  // "error 0x1234, detail 0".
  std::snprintf(code, sizeof code, "error 0x%04X, detail %u", static_cast<unsigned>(error),
                static_cast<unsigned>(detail));
  for (const Known& k : known) {
    if (k.code == error) return std::string(k.text) + " (" + code + ")";
  }
  return code;
}

void clearError(Writer& w) {
  // libharu keeps the error in the document too, and later calls on it would go on failing until
  // it is reset there. Clearing the Writer's copy alone is not enough.
  if (w.pdf) HPDF_ResetError(w.pdf.get());
  w.error = HPDF_OK;
  w.detail = 0;
}

}  // namespace

bool pdfDocumentOpen() { return writer().pdf != nullptr; }

void discardPdfDocument() {
  Writer& w = writer();
  // Drops the document without writing a file. With pdf already null, clearError then resets just
  // the Writer's own codes.
  w.page = nullptr;
  w.pdf.reset();
  clearError(w);
}

bool TK_HPDF_INIT(const std::string& file, int orientation, int /*paper_size*/, double paper_length,
                  double paper_width, bool /*log*/) {
  Writer& w = writer();
  // An open document is never replaced: it has to be ended or discarded first.
  if (w.pdf) {
    stop("A PDF document is already initiated.");
    return false;
  }
  w.pdf.reset(HPDF_New(&recordError, &w));
  if (!w.pdf) {
    stop("PDF document cannot be initialized.");
    return false;
  }
  clearError(w);
  w.file = file;
  w.page = nullptr;
  w.width = paper_width * kPointsPerMillimetre;
  w.height = paper_length * kPointsPerMillimetre;
  // Length and width arrive as for upright paper, and orientation 2 turns it. A4, 297 by 210 mm,
  // is 595.3 points wide and 841.9 high, and after the swap 841.9 wide and 595.3 high.
  if (orientation == 2) std::swap(w.width, w.height);
  return true;
}

void TK_HPDF_STARTDOC() {}

void TK_HPDF_SETCOMPRESSION(const std::string& mode) {
  Writer& w = writer();
  if (!w.pdf) return;
  // Any mode other than "ALL", in whatever case, turns compression off. A failure here is cleared
  // without a message.
  HPDF_SetCompressionMode(w.pdf.get(), platform::text::toUpper(mode) == "ALL" ? HPDF_COMP_ALL : HPDF_COMP_NONE);
  clearError(w);
}

void TK_HPDF_STARTPAGE() {
  Writer& w = writer();
  if (!w.pdf) {
    stop("PDF PAGE cannot be added. PDF document cannot be found.");
    return;
  }
  if (w.page) {
    stop("A PDF PAGE is already inititated.");
    return;
  }
  // An old code left in w.error would make the test below reject a good page.
  clearError(w);
  HPDF_Page page = HPDF_AddPage(w.pdf.get());
  if (page) {
    // The results of the two size calls are not looked at: a size libharu refuses reaches w.error
    // through recordError, and the test below catches it.
    HPDF_Page_SetWidth(page, static_cast<HPDF_REAL>(w.width));
    HPDF_Page_SetHeight(page, static_cast<HPDF_REAL>(w.height));
  }
  if (!page || w.error != HPDF_OK) {
    stop("Can not start new page. | " + errorText(w.error, w.detail));
    clearError(w);
    return;
  }
  w.page = page;
}

namespace {

// Draws an image the document has just loaded over the box of the page
// (millimetres from its top-left corner); a load that failed is told.
void drawLoadedImage(Writer& w, HPDF_Image image, double row, double col, double height, double width) {
  // Relies on the caller having cleared the error before loading, so that a code found here
  // belongs to this image.
  if (!image || w.error != HPDF_OK) {
    stop("Image cannot be loaded.");
    clearError(w);
    return;
  }
  const double x = col * kPointsPerMillimetre;
  // PDF measures upwards from the bottom edge and places an image by its lower left corner. On a
  // page 297 mm high, row 10 and height 50 put that corner 237 mm up, at 671.8 points.
  const double y = HPDF_Page_GetHeight(w.page) - (row + height) * kPointsPerMillimetre;
  HPDF_Page_DrawImage(w.page, image, static_cast<HPDF_REAL>(x), static_cast<HPDF_REAL>(y),
                      static_cast<HPDF_REAL>(width * kPointsPerMillimetre),
                      static_cast<HPDF_REAL>(height * kPointsPerMillimetre));
  clearError(w);
}

}  // namespace

void TK_HPDF_IMAGE(const QByteArray& jpeg, double row, double col, double height, double width, bool /*stretch*/,
                   const std::string& /*type*/) {
  Writer& w = writer();
  if (!w.page) {
    stop("PDF PAGE cannot be found.");
    return;
  }
  clearError(w);
  HPDF_Image image = HPDF_LoadJpegImageFromMem(w.pdf.get(), reinterpret_cast<const HPDF_BYTE*>(jpeg.constData()),
                                               static_cast<HPDF_UINT>(jpeg.size()));
  drawLoadedImage(w, image, row, col, height, width);
}

namespace {

// A picture's pixels as a PDF image holds them, rows whole bytes.
struct RawPixels {
  std::vector<HPDF_BYTE> bytes;
  HPDF_ColorSpace space = HPDF_CS_DEVICE_RGB;
  HPDF_UINT bits = 8;
};

RawPixels rawPixels(const QImage& source) {
  const QImage rgb = source.convertToFormat(QImage::Format_RGB888);
  const int width = rgb.width(), height = rgb.height();
  const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
  // One pass picks the smallest form that loses nothing: a row of 10 pixels takes 30 bytes in
  // colour, 10 in grey and 2 in black and white. The scan stops at the first coloured pixel, so
  // blackAndWhite has a meaning only while grey holds.
  bool grey = true, blackAndWhite = true;
  for (int y = 0; y < height && grey; ++y) {
    const uchar* row = rgb.constScanLine(y);
    for (std::size_t x = 0; x < rowBytes; x += 3) {
      if (row[x] != row[x + 1] || row[x] != row[x + 2]) {
        grey = false;
        break;
      }
      if (row[x] != 0 && row[x] != 255) blackAndWhite = false;
    }
  }
  RawPixels raw;
  if (!grey) {
    raw.bytes.resize(rowBytes * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
      // Copied row by row because QImage pads its rows to a multiple of four bytes, which the PDF
      // image must not contain: 10 pixels fill 30 bytes of a 32-byte row.
      std::memcpy(raw.bytes.data() + rowBytes * static_cast<std::size_t>(y), rgb.constScanLine(y), rowBytes);
    }
    return raw;
  }
  raw.space = HPDF_CS_DEVICE_GRAY;
  if (!blackAndWhite) {
    raw.bytes.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
      const uchar* row = rgb.constScanLine(y);
      HPDF_BYTE* out = raw.bytes.data() + static_cast<std::size_t>(width) * static_cast<std::size_t>(y);
      for (int x = 0; x < width; ++x) out[x] = row[3 * x];
    }
    return raw;
  }
  // One bit a pixel, 1 white, each row from a new byte.
  raw.bits = 1;
  const std::size_t packed = (static_cast<std::size_t>(width) + 7) / 8;
  // Starts all black, so only white pixels need setting, and the spare bits at the end of a row
  // stay 0.
  raw.bytes.assign(packed * static_cast<std::size_t>(height), 0);
  for (int y = 0; y < height; ++y) {
    const uchar* row = rgb.constScanLine(y);
    HPDF_BYTE* out = raw.bytes.data() + packed * static_cast<std::size_t>(y);
    for (int x = 0; x < width; ++x) {
      // The leftmost pixel is the highest bit: pixel 10 goes to byte 1 with mask 0x20.
      if (row[3 * x]) out[x / 8] = static_cast<HPDF_BYTE>(out[x / 8] | (0x80u >> (x % 8)));
    }
  }
  return raw;
}

}  // namespace

void TK_HPDF_IMAGE(const QImage& picture, double row, double col, double height, double width, bool /*stretch*/) {
  Writer& w = writer();
  if (!w.page) {
    stop("PDF PAGE cannot be found.");
    return;
  }
  clearError(w);
  HPDF_Image image = nullptr;
  // A null picture leaves image null, and drawLoadedImage reports it like a failed load.
  if (!picture.isNull()) {
    const RawPixels raw = rawPixels(picture);
    // Stored with Flate whenever the document compresses its images.
    image = HPDF_LoadRawImageFromMem(w.pdf.get(), raw.bytes.data(), static_cast<HPDF_UINT>(picture.width()),
                                     static_cast<HPDF_UINT>(picture.height()), raw.space, raw.bits);
  }
  drawLoadedImage(w, image, row, col, height, width);
}

void TK_HPDF_ENDPAGE() {
  Writer& w = writer();
  if (!w.page) {
    stop("PDF PAGE cannot be found.");
    return;
  }
  // The page itself stays in the document; forgetting it here is what lets the next
  // TK_HPDF_STARTPAGE through.
  w.page = nullptr;
}

bool TK_HPDF_ENDDOC() {
  Writer& w = writer();
  if (!w.pdf) return false;
  // Made in memory, then written through the file module: the file under
  // its name is the whole document or the file that was there before.
  std::vector<HPDF_BYTE> bytes;
  clearError(w);
  bool made = HPDF_SaveToStream(w.pdf.get()) == HPDF_OK;
  if (made) {
    HPDF_UINT32 size = HPDF_GetStreamSize(w.pdf.get());
    bytes.resize(size);
    // The call sets size to the number of bytes really read, so a short read shows in the
    // comparison. Of the status codes only the lack of memory counts as failure, since reaching
    // the end of the stream is reported as a status too.
    made = HPDF_ReadFromStream(w.pdf.get(), bytes.data(), &size) != HPDF_FAILD_TO_ALLOC_MEM && size == bytes.size();
  }
  const std::string file = w.file;
  const std::string shown = platform::text::fromFileName(file);
  const std::string reason = made ? std::string() : errorText(w.error, w.detail);
  // The document is closed before the outcome is known to the user: after a failed save a new
  // TK_HPDF_INIT is accepted, but this document cannot be saved again.
  w.pdf.reset();
  w.page = nullptr;
  if (!made) {
    stop("PDF document cannot be saved: " + shown + " | " + reason);
    return false;
  }
  const platform::files::Result written = platform::files::replaceFile(file, bytes.data(), bytes.size());
  if (!written) {
    stop("PDF document cannot be saved: " + shown + " | " + platform::text::fromSystemText(written.reason()));
    return false;
  }
  return true;
}

}  // namespace preview::internal
