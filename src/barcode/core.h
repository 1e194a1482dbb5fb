#pragma once
// The barcode kit's core: the bit buffer that holds a symbol's modules and
// the symbol record that every encoder fills.

#include <cstdint>

namespace barcode {

struct BitBuffer {
  std::uint8_t* data = nullptr;  // bit i is bit (i % 8) of byte i / 8, LSB first
  std::uint32_t length = 0;      // bits held
  std::uint32_t capacity = 0;    // bytes allocated in data
};

BitBuffer* bk_bitbuffer_create();
void bk_bitbuffer_destroy(BitBuffer* bb);
std::uint32_t bk_bitbuffer_len(const BitBuffer* bb);
std::uint8_t* bk_bitbuffer_buffer(BitBuffer* bb);
int bk_bitbuffer_get(const BitBuffer* bb, std::uint32_t pos);
void bk_bitbuffer_set(BitBuffer* bb, std::uint32_t pos, int value);
void bk_bitbuffer_not(BitBuffer* bb, std::uint32_t pos);
void bk_bitbuffer_cat_int(BitBuffer* bb, std::uint32_t value, std::uint32_t count);
void bk_bitbuffer_cat_int_rev(BitBuffer* bb, std::uint32_t value, std::uint32_t count);

// Symbology codes.
enum SymbolType : int {
  BK_TYPE_EAN13 = 1, BK_TYPE_EAN8 = 2, BK_TYPE_UPCA = 3, BK_TYPE_UPCE = 4,
  BK_TYPE_CODE128 = 5, BK_TYPE_CODE93 = 6, BK_TYPE_CODE39 = 7, BK_TYPE_CODE11 = 8,
  BK_TYPE_CODABAR = 9, BK_TYPE_ITF = 10, BK_TYPE_MSI = 11,
  BK_TYPE_PDF417 = 257, BK_TYPE_DATAMATRIX = 258, BK_TYPE_QRCODE = 259,
};

// Error codes.
enum SymbolError : int {
  BK_ERROR_NONE = 0,
  BK_ERROR_INVALID_CODE = 1,   // a character outside the set, or a wrong length
  BK_ERROR_CHECK_DIGIT = 2,    // the check digit given does not match
  BK_ERROR_TOO_LARGE = 3,      // the data does not fit the largest symbol
  BK_ERROR_NOT_STORED = 101,   // the drawing walk on a symbol in error
};

// Encoder flags.
enum SymbolFlags : int {
  FLAG_CHECK_CHAR = 1,
  FLAG_RATIO_2_5 = 64,
  FLAG_RATIO_3 = 128,
};

struct BarcodeSymbol {
  int type = 0;
  int error = 0;
  int columns = 0;            // modules per row of a matrix symbol; 0 for linear ones
  char* code = nullptr;       // the input, NUL-terminated; only when accepted
  BitBuffer* bits = nullptr;  // modules, 1 = dark; only when accepted
};

BarcodeSymbol* bk_symbol_create();
void bk_symbol_destroy(BarcodeSymbol* sym);

// Sets code (a copy of length bytes and a NUL) and a new empty bits buffer:
// the step every encoder takes once it has accepted its input.
void bk_symbol_accept(BarcodeSymbol* sym, const char* text, std::uint32_t length);

}  // namespace barcode
