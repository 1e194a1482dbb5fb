#pragma once
// Independent barcode readers that judge what the kit draws: zxing-cpp (the
// library), zbarimg, dmtxread and zint (the programs). Each returns the
// decoded bytes, or nothing when the reader found no symbol.

#include <QImage>

#include <optional>
#include <string>
#include <vector>

namespace barcode_testing {

// format: a zxing-cpp format name ("Code39", "EAN13", "QRCode", ...).
std::optional<std::string> readWithZxing(const QImage& image, const std::string& format);
std::optional<std::string> readWithZxing(const std::string& pngPath, const std::string& format);

// With zxing-cpp's own check of the Code 39 modulo-43 character: a symbol
// whose check character is wrong gives nothing.
struct ZxingOptions {
  bool validateCode39CheckSum = false;
};
std::optional<std::string> readWithZxing(const QImage& image, const std::string& format,
                                         const ZxingOptions& options);

// zbarimg --raw of a picture file; symbology: zbar's name ("code39", "ean13", ...).
std::optional<std::string> readWithZbar(const std::string& pngPath, const std::string& symbology);

std::optional<std::string> readWithDmtx(const std::string& pngPath);

// White border of margin pixels around a picture (the quiet zone a label gives it).
QImage padWithWhite(const QImage& image, int margin);

// Runs a program with arguments (no shell); gives its standard output and
// exit status.
struct ProgramResult { int status = -1; std::string out; };
ProgramResult runProgram(const std::string& program, const std::vector<std::string>& args);

}  // namespace barcode_testing
