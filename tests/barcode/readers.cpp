#define ZX_USE_UTF8 1
#include "readers.h"

#include <ZXing/ReadBarcode.h>

#include <QPainter>
#include <QProcess>
#include <QStringList>

namespace barcode_testing {

std::optional<std::string> readWithZxing(const QImage& image, const std::string& format) {
  return readWithZxing(image, format, ZxingOptions{});
}

std::optional<std::string> readWithZxing(const QImage& image, const std::string& format,
                                         const ZxingOptions& options) {
  QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
  ZXing::ImageView view(gray.constBits(), gray.width(), gray.height(), ZXing::ImageFormat::Lum,
                        static_cast<int>(gray.bytesPerLine()));
  ZXing::DecodeHints hints;
  hints.setFormats(ZXing::BarcodeFormatFromString(format));
  hints.setTryHarder(true);
  hints.setValidateCode39CheckSum(options.validateCode39CheckSum);
  ZXing::Result result = ZXing::ReadBarcode(view, hints);
  if (!result.isValid()) return std::nullopt;
  const auto& bytes = result.bytes();
  return std::string(bytes.begin(), bytes.end());
}

std::optional<std::string> readWithZxing(const std::string& pngPath, const std::string& format) {
  QImage image(QString::fromStdString(pngPath));
  if (image.isNull()) return std::nullopt;
  return readWithZxing(image, format);
}

ProgramResult runProgram(const std::string& program, const std::vector<std::string>& args) {
  QProcess process;
  QStringList list;
  for (const auto& a : args) list << QString::fromStdString(a);
  process.start(QString::fromStdString(program), list);
  ProgramResult result;
  if (!process.waitForFinished(60000)) return result;
  result.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  result.out = process.readAllStandardOutput().toStdString();
  return result;
}

namespace {
std::optional<std::string> stripOneNewline(const ProgramResult& r) {
  if (r.status != 0) return std::nullopt;
  std::string out = r.out;
  if (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}
}  // namespace

std::optional<std::string> readWithZbar(const std::string& pngPath, const std::string& symbology) {
  return stripOneNewline(runProgram(
      "zbarimg", {"--quiet", "--raw", "--nodbus", "-Sdisable", "-S" + symbology + ".enable",
                  pngPath}));
}

std::optional<std::string> readWithDmtx(const std::string& pngPath) {
  ProgramResult r = runProgram("dmtxread", {"--stop-after=1", pngPath});
  if (r.status != 0 || r.out.empty()) return std::nullopt;
  return r.out;
}

QImage padWithWhite(const QImage& image, int margin) {
  QImage padded(image.width() + 2 * margin, image.height() + 2 * margin, QImage::Format_RGB888);
  padded.fill(Qt::white);
  QPainter painter(&padded);
  painter.drawImage(margin, margin, image);
  return padded;
}

}  // namespace barcode_testing
