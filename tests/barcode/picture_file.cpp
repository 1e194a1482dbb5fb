#include "picture_file.h"

#include <QDir>
#include <QImage>
#include <QString>

#include "barcode/core.h"
#include "barcode/pictures.h"
#include "graphics/graphics.h"
#include "readers.h"
#include "support/scripted_services.h"

namespace barcode_testing {

using barcode::Color;
using barcode::Handle;

namespace {
constexpr int kPictureArgumentFlags = barcode::FLAG_CHECK_CHAR | barcode::FLAG_RATIO_2_5 | barcode::FLAG_RATIO_3;
constexpr Color kBlack{0, 0, 0};
constexpr Color kWhite{255, 255, 255};

bool writeThroughPictureFunction(const BarcodePicture& p, const std::string& path) {
  if ((p.flags & ~kPictureArgumentFlags) == 0) {
    return barcode::TK_CREATEBARCODE(p.code, p.type, p.moduleWidth, p.barHeight, p.showText, path, kBlack, kWhite,
                                     (p.flags & barcode::FLAG_CHECK_CHAR) != 0,
                                     (p.flags & barcode::FLAG_RATIO_2_5) != 0,
                                     (p.flags & barcode::FLAG_RATIO_3) != 0) == 1;
  }
  const Handle bitmap = barcode::TK_BC_CREATEBITMAPBARCODE(kBlack, kWhite, p.moduleWidth, p.barHeight, p.type,
                                                           p.code, p.flags, p.showText);
  if (bitmap == 0) return false;
  const bool saved = graphics::GX_BITMAPSAVEFILE(bitmap, path, graphics::FORMAT_PNG);
  graphics::GX_BITMAPRELEASE(bitmap);
  return saved;
}
}  // namespace

std::optional<PictureFiles> writeBarcodePicture(const BarcodePicture& picture, const std::string& folder,
                                                const std::string& name, int quietPixels) {
  QDir().mkpath(QString::fromStdString(folder));
  PictureFiles files{folder + "/" + name + ".png", folder + "/" + name + "_quiet.png"};
  QFile::remove(QString::fromStdString(files.plain));

  testing_support::ScriptedServices services;  // a refused code shows a box here, not on the screen
  if (!writeThroughPictureFunction(picture, files.plain) || !services.boxes.empty()) return std::nullopt;

  const QImage image(QString::fromStdString(files.plain));
  if (image.isNull()) return std::nullopt;
  if (!padWithWhite(image, quietPixels).save(QString::fromStdString(files.padded), "PNG")) return std::nullopt;
  return files;
}

}  // namespace barcode_testing
