#pragma once
// Loading pictures: the program's picture resources and image files (BMP,
// PNG, JPEG, GIF, TIFF, icons and EMF page files) as 24-bit bitmaps.

#include <QByteArray>
#include <QImage>
#include <QString>

#include <string>

#include "platform/gdi/gdi.h"

namespace platform::images {

// A picture held in memory as its format holds it (with its transparency),
// read by the decoder its first bytes name. A null image when none of the
// platform's decoders reads it or it is damaged.
QImage decodeAsIs(const QByteArray& data);
// The picture file (or resource) of that name, as decodeAsIs reads it.
QImage readPicture(const QString& name);

// A picture held in memory, decoded into 24 bits with its transparent parts
// on black. A null image when no decoder reads it or it is damaged.
QImage decodePicture(const QByteArray& data);

// The picture resource ":/bitmaps/<name>" of the program, else the file of
// that name (Windows-1252; a relative name from the current folder), as a
// new 24-bit bitmap that the caller owns. 0 when neither yields a picture;
// nothing is reported.
gdi::Handle TK_LoadImage(const std::string& name);

}  // namespace platform::images
