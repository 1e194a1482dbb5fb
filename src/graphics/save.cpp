#include "graphics/save.h"

#include <QBuffer>
#include <QFile>
#include <QImageWriter>
#include <QSaveFile>

#include <gif_lib.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <unordered_map>
#include <vector>

#include "platform/text/cp1252.h"

namespace graphics::internal {
namespace {

void put16(QByteArray& out, std::uint16_t v) {
  out.append(static_cast<char>(v & 0xFF));
  out.append(static_cast<char>(v >> 8));
}

void put32(QByteArray& out, std::uint32_t v) {
  for (int shift = 0; shift < 32; shift += 8) out.append(static_cast<char>((v >> shift) & 0xFF));
}

int gifWrite(GifFileType* gif, const GifByteType* data, int length) {
  auto* out = static_cast<QByteArray*>(gif->UserData);
  out->append(reinterpret_cast<const char*>(data), length);
  return length;
}

}  // namespace

QByteArray bmpFile(const QImage& source) {
  QImage picture = source.convertToFormat(QImage::Format_RGB888);
  if (picture.isNull()) return {};
  const std::uint64_t width = static_cast<std::uint64_t>(picture.width());
  const std::uint64_t height = static_cast<std::uint64_t>(picture.height());
  const std::uint64_t stride = ((width * 24 + 31) / 32) * 4;
  const std::uint64_t size = 54 + stride * height;
  if (size > std::numeric_limits<std::uint32_t>::max() ||
      size > static_cast<std::uint64_t>(std::numeric_limits<qsizetype>::max())) {
    return {};
  }
  QByteArray out;
  out.reserve(static_cast<qsizetype>(size));
  out.append("BM", 2);
  put32(out, static_cast<std::uint32_t>(size));
  put16(out, 0);
  put16(out, 0);
  put32(out, 54);
  put32(out, 40);
  put32(out, static_cast<std::uint32_t>(width));
  put32(out, static_cast<std::uint32_t>(height));  // positive: rows bottom-up
  put16(out, 1);
  put16(out, 24);
  for (int field = 0; field < 6; ++field) put32(out, 0);
  const qsizetype padding = static_cast<qsizetype>(stride - width * 3);
  for (int y = picture.height() - 1; y >= 0; --y) {
    const uchar* row = picture.constScanLine(y);
    for (int x = 0; x < picture.width(); ++x) {
      out.append(static_cast<char>(row[3 * x + 2]));
      out.append(static_cast<char>(row[3 * x + 1]));
      out.append(static_cast<char>(row[3 * x]));
    }
    out.append(padding, '\0');
  }
  return out;
}

QByteArray gifFile(const QImage& source) {
  QImage picture = source.convertToFormat(QImage::Format_RGB888);
  if (picture.isNull() || picture.width() > 65535 || picture.height() > 65535) return {};
  const int width = picture.width(), height = picture.height();
  const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  std::vector<GifByteType> indexes(count);
  std::vector<GifColorType> palette;

  // Exact colours when there are few enough of them.
  std::unordered_map<std::uint32_t, GifByteType> seen;
  bool exact = true;
  for (int y = 0; y < height && exact; ++y) {
    const uchar* row = picture.constScanLine(y);
    for (int x = 0; x < width; ++x) {
      std::uint32_t key = (std::uint32_t{row[3 * x]} << 16) | (std::uint32_t{row[3 * x + 1]} << 8) |
                          row[3 * x + 2];
      auto it = seen.find(key);
      if (it == seen.end()) {
        if (seen.size() == 256) {
          exact = false;
          break;
        }
        it = seen.emplace(key, static_cast<GifByteType>(palette.size())).first;
        palette.push_back({row[3 * x], row[3 * x + 1], row[3 * x + 2]});
      }
      indexes[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] =
          it->second;
    }
  }
  if (!exact) {
    std::vector<GifByteType> red(count), green(count), blue(count);
    for (int y = 0; y < height; ++y) {
      const uchar* row = picture.constScanLine(y);
      for (int x = 0; x < width; ++x) {
        std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x);
        red[i] = row[3 * x];
        green[i] = row[3 * x + 1];
        blue[i] = row[3 * x + 2];
      }
    }
    int size = 256;
    palette.assign(256, GifColorType{0, 0, 0});
    if (GifQuantizeBuffer(static_cast<unsigned>(width), static_cast<unsigned>(height), &size,
                          red.data(), green.data(), blue.data(), indexes.data(),
                          palette.data()) == GIF_ERROR) {
      return {};
    }
    palette.resize(static_cast<std::size_t>(size));
  }
  // The colour table holds a power of two entries, at least two.
  int bits = GifBitSize(static_cast<int>(std::max<std::size_t>(palette.size(), 2)));
  palette.resize(std::size_t{1} << bits, GifColorType{0, 0, 0});
  ColorMapObject* map = GifMakeMapObject(1 << bits, palette.data());
  if (!map) return {};

  QByteArray out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, gifWrite, &error);
  bool ok = gif != nullptr;
  ok = ok && EGifPutScreenDesc(gif, width, height, bits, 0, map) == GIF_OK;
  ok = ok && EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr) == GIF_OK;
  for (int y = 0; ok && y < height; ++y) {
    ok = EGifPutLine(gif, indexes.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width),
                     width) == GIF_OK;
  }
  if (gif && EGifCloseFile(gif, &error) != GIF_OK) ok = false;
  GifFreeMapObject(map);
  return ok ? out : QByteArray();
}

bool savePicture(const QImage& picture, const std::string& fileName, int formatCode) {
  if (formatCode < 0 || formatCode > 4 || picture.isNull() || fileName.empty()) return false;
  QByteArray data;
  if (formatCode == 0) {
    data = bmpFile(picture);
  } else if (formatCode == 2) {
    data = gifFile(picture);
  } else {
    static const char* const kCodecs[] = {nullptr, "jpeg", nullptr, "tiff", "png"};
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, kCodecs[formatCode]);
    if (!writer.write(picture.convertToFormat(QImage::Format_RGB888))) return false;
  }
  if (data.isEmpty()) return false;
  // Write beside the file and rename over it, so a failure never leaves a
  // half-written file in place of a good one.
  QSaveFile file(QFile::decodeName(QByteArray::fromStdString(platform::text::toFileName(fileName))));
  if (!file.open(QIODevice::WriteOnly)) return false;
  if (file.write(data) != data.size()) {
    file.cancelWriting();
    return false;
  }
  return file.commit();
}

}  // namespace graphics::internal
