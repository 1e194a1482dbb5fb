#pragma once
// Helpers shared by the linear symbology tests: owning symbols, their
// modules, and the readers applied to the pictures the toolkit draws.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "barcode/core.h"
#include "barcode/encoders.h"

namespace linear_testing {

struct SymbolDeleter {
  void operator()(barcode::BarcodeSymbol* sym) const { barcode::bk_symbol_destroy(sym); }
};
using Symbol = std::unique_ptr<barcode::BarcodeSymbol, SymbolDeleter>;

using Encoder = barcode::BarcodeSymbol* (*)(const char*, std::uint32_t, int);
Symbol encode(Encoder encoder, const std::string& text, int flags = 0);

// The kept text of an accepted symbol.
std::string keptCode(const barcode::BarcodeSymbol& sym);

// The modules as a string of '1' (dark) and '0' (light).
std::string moduleString(const barcode::BarcodeSymbol& sym);

// What the readers make of the picture that the toolkit's barcode function
// draws for input under the type name ("EAN13", "CODE128", ...) and encoder
// flags: bars moduleWidth pixels per module and height high, the text band
// under them, and a quiet zone of quietModules modules on every side.
struct Readings {
  std::string png;  // the padded picture the readers saw
  std::optional<std::string> zxing;
  std::optional<std::string> zbar;
};
Readings readPicture(const std::string& type, const std::string& input, int flags, const std::string& name,
                     const std::string& zxingFormat, const std::string& zbarSymbologies, int quietModules,
                     int moduleWidth = 3, int height = 80);

// zbarimg with only the listed symbologies enabled (zbar's names, separated
// by commas) and extra decoder settings (for example "i25.min-length=2").
std::optional<std::string> readWithZbarSettings(const std::string& pngPath,
                                                const std::string& symbologies,
                                                const std::vector<std::string>& settings);

// The modules that the zint program draws for data with the given symbology
// and --vers value (0: zint's default, no --vers), as '1'/'0', trailing
// light modules dropped.
std::optional<std::string> zintModules(const std::string& symbology, const std::string& data,
                                       int version);

// A file-name-safe form of a test case label.
std::string safeName(const std::string& label);

}  // namespace linear_testing

namespace linear_testing {

// The modules of a two-width symbol drawn with narrow 1 and wide 2 (the
// default), redrawn with other widths: every run of one module becomes
// narrow modules, every run of two wide modules.
std::string rescaleRuns(const std::string& modules, int narrow, int wide);

}  // namespace linear_testing
