#include "platform/images/images.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QPainter>

#include <cstring>
#include <string_view>

#include "platform/emf/emf.h"
#include "platform/gdi/gdi.h"
#include "platform/text/cp1252.h"

namespace platform::images {
namespace {

// The format of a picture the platform's decoders read, from its first
// bytes, or "" for any other. Named here, Qt reads it without loading every
// image plugin it has to ask whether the picture is theirs.
QByteArray decodableFormat(const QByteArray& data) {
  struct Signature {
    std::string_view bytes;
    const char* format;
  };
  static constexpr Signature kSignatures[] = {
      {"\x89PNG\r\n\x1a\n", "png"}, {"BM", "bmp"},           {"GIF87a", "gif"},
      {"GIF89a", "gif"},             {"\xff\xd8\xff", "jpeg"}, {{"II*\0", 4}, "tiff"},
      {{"MM\0*", 4}, "tiff"},        {{"\0\0\1\0", 4}, "ico"},
  };
  const std::string_view start(data.constData(), static_cast<std::size_t>(data.size()));
  for (const Signature& signature : kSignatures) {
    if (start.starts_with(signature.bytes)) return signature.format;
  }
  return {};
}

bool isEnhancedMetafile(const QByteArray& data) {
  // The header record comes first (type 1) and carries the signature " EMF".
  return data.size() >= 88 && static_cast<unsigned char>(data[0]) == 1 && data[1] == 0 &&
         data[2] == 0 && data[3] == 0 && std::memcmp(data.constData() + 40, " EMF", 4) == 0;
}

// The largest picture an EMF is drawn into, per side, in pixels.
constexpr int kMaxMetafileSide = 16384;

QImage renderMetafile(const QByteArray& data) {
  emf::MetaFile metafile(emf::SetEnhMetaFileBits(data.constData(), static_cast<std::size_t>(data.size())));
  emf::EnhMetaHeader header;
  if (!metafile || !emf::GetEnhMetaFileHeader(metafile.get(), header)) return {};
  // The picture's size is its frame, 0.01 mm, at the screen's 96 dpi.
  auto pixels = [](long hundredths) { return static_cast<long>((hundredths * 96 + 1270) / 2540); };
  long width = pixels(static_cast<long>(header.frame.right) - header.frame.left);
  long height = pixels(static_cast<long>(header.frame.bottom) - header.frame.top);
  if (width <= 0 || height <= 0 || width > kMaxMetafileSide || height > kMaxMetafileSide) return {};
  gdi::Handle bitmap = gdi::CreateDIBSection24(static_cast<int>(width), static_cast<int>(height));
  if (!bitmap) return {};
  gdi::Handle dc = gdi::CreateCompatibleDC(0);
  gdi::SelectObject(dc, bitmap);
  gdi::Rect target{0, 0, static_cast<int>(width), static_cast<int>(height)};
  bool played = emf::PlayEnhMetaFile(dc, metafile.get(), target);
  gdi::DeleteDC(dc);
  QImage picture = played ? *gdi::bitmapImage(bitmap) : QImage();
  gdi::DeleteObject(bitmap);
  return picture;
}

QByteArray readWhole(const QString& name) {
  QFile file(name);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}

gdi::Handle loadFrom(const QString& name) {
  QByteArray data = readWhole(name);
  if (data.isEmpty()) return 0;
  QImage picture = decodePicture(data);
  return picture.isNull() ? 0 : gdi::bitmapFromImage(picture);
}

}  // namespace

QImage decodeAsIs(const QByteArray& data) {
  const QByteArray format = decodableFormat(data);
  if (format.isEmpty()) return {};
  QByteArray copy = data;
  QBuffer buffer(&copy);
  if (!buffer.open(QIODevice::ReadOnly)) return {};
  QImageReader reader(&buffer, format);
  reader.setAutoDetectImageFormat(false);
  reader.setAutoTransform(false);
  return reader.read();
}

QImage readPicture(const QString& name) { return decodeAsIs(readWhole(name)); }

QImage decodePicture(const QByteArray& data) {
  if (isEnhancedMetafile(data)) return renderMetafile(data);
  const QImage image = decodeAsIs(data);
  if (image.isNull()) return {};
  QImage out;
  if (image.hasAlphaChannel()) {
    // Transparent parts come out black.
    out = QImage(image.size(), QImage::Format_RGB888);
    if (out.isNull()) return {};
    out.fill(Qt::black);
    QPainter painter(&out);
    painter.drawImage(0, 0, image);
  } else {
    out = image.convertToFormat(QImage::Format_RGB888);
  }
  return out;
}

gdi::Handle TK_LoadImage(const std::string& name) {
  if (name.empty()) return 0;
  QString resource = QStringLiteral(":/bitmaps/") + text::toQString(name);
  if (QFile::exists(resource)) {
    if (gdi::Handle bitmap = loadFrom(resource)) return bitmap;
  }
  return loadFrom(QFile::decodeName(QByteArray::fromStdString(text::toFileName(name))));
}

}  // namespace platform::images
