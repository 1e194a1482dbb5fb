// GX_BITMAPLOADEMF: a page file (or a metafile compiled into the program as
// a resource of type "EMF") rendered into a new 24-bit bitmap.

#include <QFile>
#include <QString>

#include <cstdint>

#include "graphics/graphics.h"
#include "platform/emf/emf.h"
#include "platform/text/cp1252.h"

namespace graphics {
namespace {

namespace emf = platform::emf;
namespace gdi = platform::gdi;

// A resource of type "EMF" named name lives at :/EMF/name.
Handle openResource(const std::string& name) {
  if (name.empty()) return 0;
  QFile resource(QStringLiteral(":/EMF/") + platform::text::toQString(name));
  if (!resource.exists() || !resource.open(QIODevice::ReadOnly)) return 0;
  const QByteArray bytes = resource.readAll();
  return emf::SetEnhMetaFileBits(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// Integer division that yields 0 for a zero divisor, as the run-time does.
std::int64_t divide(std::int64_t a, std::int64_t b) { return b == 0 ? 0 : a / b; }

}  // namespace

Handle GX_BITMAPLOADEMF(const std::string& source, Color back, std::optional<int> width,
                        std::optional<int> height, std::optional<int> stretch) {
  Handle opened = openResource(source);
  if (!opened) opened = emf::GetEnhMetaFileW(source);
  emf::MetaFile metafile(opened);
  if (!metafile) return 0;
  emf::EnhMetaHeader header;
  if (!emf::GetEnhMetaFileHeader(metafile.get(), header)) return 0;

  // The size comes from the right and bottom edges of what was drawn.
  const std::int64_t bw = header.bounds.right, bh = header.bounds.bottom;
  std::int64_t w = width ? *width : bw;
  std::int64_t h = height ? *height : bh;
  if (!stretch || *stretch == 0) {
    // Keep the proportions of bw : bh.
    const std::int64_t e = divide(h * bw, bh);
    if (w < e) h = divide(w * bh, bw);
    else w = e;
  }
  if (w <= 0 || h <= 0 || w > INT32_MAX || h > INT32_MAX) return 0;

  const Handle bitmap = gdi::CreateDIBSection24(static_cast<int>(w), static_cast<int>(h));
  if (!bitmap) return 0;
  const Handle dc = gdi::CreateCompatibleDC(0);
  if (!dc) {
    gdi::DeleteObject(bitmap);
    return 0;
  }
  const Handle previous = gdi::SelectObject(dc, bitmap);
  const gdi::Rect all{0, 0, static_cast<int>(w), static_cast<int>(h)};
  const Handle brush = gdi::CreateSolidBrush(back.value());
  gdi::FillRect(dc, all, brush);
  gdi::DeleteObject(brush);
  gdi::SetStretchBltMode(dc, gdi::HALFTONE);
  gdi::Point origin;
  gdi::GetBrushOrgEx(dc, &origin);
  gdi::SetBrushOrgEx(dc, origin.x, origin.y, nullptr);  // as HALFTONE asks
  emf::PlayEnhMetaFile(dc, metafile.get(), all);
  gdi::SelectObject(dc, previous);
  gdi::DeleteDC(dc);
  return bitmap;
}

}  // namespace graphics
