#pragma once
// The kit's encoders, one per symbology. Each takes length bytes of text and
// the encoder flags and always returns a new symbol; the caller reads its
// error and destroys it with bk_symbol_destroy.

#include <cstdint>

#include "barcode/core.h"

namespace barcode {

BarcodeSymbol* bk_symbol_create_ean13(const char* text, std::uint32_t length, int flags);
BarcodeSymbol* bk_symbol_create_ean8(const char* text, std::uint32_t length, int flags);
BarcodeSymbol* bk_symbol_create_upca(const char* text, std::uint32_t length, int flags);
BarcodeSymbol* bk_symbol_create_upce(const char* text, std::uint32_t length, int flags);
BarcodeSymbol* bk_symbol_create_code128(const char* text, std::uint32_t length, int flags);
BarcodeSymbol* bk_symbol_create_code93(const char* text, std::uint32_t length, int flags);
BarcodeSymbol* bk_symbol_create_code39(const char* text, std::uint32_t length, int flags);
BarcodeSymbol* bk_symbol_create_code11(const char* text, std::uint32_t length, int flags);
BarcodeSymbol* bk_symbol_create_codabar(const char* text, std::uint32_t length, int flags);
BarcodeSymbol* bk_symbol_create_itf(const char* text, std::uint32_t length, int flags);
BarcodeSymbol* bk_symbol_create_msi(const char* text, std::uint32_t length, int flags);
BarcodeSymbol* bk_symbol_create_pdf417(const char* text, std::uint32_t length, int flags);
BarcodeSymbol* bk_symbol_create_datamatrix(const char* text, std::uint32_t length, int flags);
BarcodeSymbol* bk_symbol_create_qrcode(const char* text, std::uint32_t length, int flags);

}  // namespace barcode
