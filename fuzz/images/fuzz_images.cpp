// Feeds arbitrary bytes to the picture decoder (every image codec and the
// EMF player behind it). Run with the seeds of tests/data/images.

#include <QApplication>

#include <cstdint>
#include <cstdlib>

#include "platform/images/images.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // Metafiles are drawn through memory contexts that ask for the screen's
  // metrics, which need the application object.
  static QApplication app(*argc, *argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  QImage picture = platform::images::decodePicture(bytes);
  if (!picture.isNull() && picture.format() != QImage::Format_RGB888) std::abort();
  return 0;
}
