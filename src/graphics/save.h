#pragma once
// Writing bitmaps as picture files: the BMP writer of our own and the codecs.

#include <QByteArray>
#include <QImage>

#include <optional>
#include <string>

#include "graphics/graphics.h"
#include "platform/files/files.h"

namespace graphics::internal {

// A resolution in dots per inch as the picture formats store it: whole
// pixels per metre.
int dotsPerMetre(int dotsPerInch);

// A whole BMP file of a picture: 14-byte file header, 40-byte information
// header, bottom-up rows of blue, green, red padded to 4 bytes. Empty when
// the file would exceed the 32-bit sizes of the format. The pixels per metre
// are 0 unless a resolution is given.
QByteArray bmpFile(const QImage& picture, std::optional<Resolution> resolution = {});

// The GIF data of a picture: an exact palette when it has at most 256
// colours, else giflib's quantiser reduces it to 256. Empty on failure.
QByteArray gifFile(const QImage& picture);

// The bytes of a picture file in the format of the code (0 BMP, 1 JPEG,
// 2 GIF, 3 TIFF, 4 PNG); empty when it cannot be made, and error (when
// given) says why: EINVAL for any other code, a null picture or one the
// encoder refuses, EFBIG for one too large for its format; else 0. A
// resolution, when given, is stored where the format has room for one
// (all but GIF). TIFF is compressed without loss (LZW).
QByteArray pictureFile(const QImage& picture, int formatCode, int* error = nullptr,
                       std::optional<Resolution> resolution = {});

// Writes the picture in the format of the code (0 BMP, 1 JPEG, 2 GIF, 3 TIFF,
// 4 PNG) beside the named file (a Windows-1252 name), which it replaces only
// when everything was written. EINVAL for any other code, a null picture or
// one the encoder refuses; EFBIG for one too large for its format; else what
// writing the file gave.
platform::files::Result savePicture(const QImage& picture, const std::string& fileName, int formatCode);

// The same under a name of the file system (not a program text), holding
// the resolution given.
platform::files::Result savePictureAs(const QImage& picture, const std::string& path, int formatCode,
                                      std::optional<Resolution> resolution);

}  // namespace graphics::internal
