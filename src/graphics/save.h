#pragma once
// Writing bitmaps as picture files: the BMP writer of our own and the codecs.

#include <QByteArray>
#include <QImage>

#include <string>

namespace graphics::internal {

// A whole BMP file of a picture: 14-byte file header, 40-byte information
// header, bottom-up rows of blue, green, red padded to 4 bytes. Empty when
// the file would exceed the 32-bit sizes of the format.
QByteArray bmpFile(const QImage& picture);

// The GIF data of a picture: an exact palette when it has at most 256
// colours, else giflib's quantiser reduces it to 256. Empty on failure.
QByteArray gifFile(const QImage& picture);

// Writes the picture in the format of the code (0 BMP, 1 JPEG, 2 GIF, 3 TIFF,
// 4 PNG) to a temporary file beside the named one, which replaces it only
// when everything was written. False for any other code or any failure.
bool savePicture(const QImage& picture, const std::string& fileName, int formatCode);

}  // namespace graphics::internal
