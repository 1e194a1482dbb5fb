#pragma once
// QR Code (ISO/IEC 18004), model 2, versions 1 to 40.
//
// bk_symbol_create_qrcode (declared in encoders.h) encodes the text's bytes
// with the shortest mix of numeric, alphanumeric and byte segments, in the
// smallest version that holds them at the chosen error-correction level,
// under the mask of lowest penalty. The symbol's modules are stored row after
// row with `columns` = the symbol's width in modules; there is no quiet zone.
//
// Text is Windows-1252. Byte segments carry the input bytes unchanged. Readers
// take byte data without an ECI designator as ISO-8859-1, which differs from
// Windows-1252 only in 0x80-0x9F (the euro sign, curly quotes, Š, Ž, ...), so
// a text holding any byte of that range is preceded by the ECI designator
// 000023 (Windows-1252); other texts carry none, which keeps them readable by
// readers without ECI support.

#include <cstdint>
#include <vector>

#include "barcode/core.h"

namespace barcode {

// QR Code's encoder flags: bits 2 and 4 form a two-bit field that chooses the
// error-correction level; M when neither is set. Every other bit (Code 39's 1,
// 64 and 128 among them) is ignored.
enum QrCodeFlags : int {
  FLAG_QR_LEVEL_L = 2,     // about 7 % of the codewords can be restored
  FLAG_QR_LEVEL_Q = 4,     // about 25 %
  FLAG_QR_LEVEL_H = 6,     // about 30 %
  FLAG_QR_LEVEL_MASK = 6,  // the field; 0 is level M, about 15 %
};

namespace qrcode {

enum class Level : int { L = 0, M = 1, Q = 2, H = 3 };

Level levelFromFlags(int flags);

// One symbol as the encoder builds it.
struct Matrix {
  int version = 0;                    // 1 to 40
  int size = 0;                       // 17 + 4 × version modules a side
  int mask = 0;                       // 0 to 7
  Level level = Level::M;
  std::vector<std::uint8_t> modules;  // size × size, row after row, 1 = dark
};

// Encodes length bytes of text at level. mask 0 to 7 forces that mask; any
// other value picks the mask of lowest penalty. Returns false when the data
// does not fit version 40 at that level.
bool encode(const char* text, std::uint32_t length, Level level, int mask, Matrix& out);

// The penalty of a finished symbol (size × size modules, row after row) by the
// four rules that choose the mask: runs of five or more of one colour in a row
// or column, 2 × 2 blocks of one colour, finder-like 1:1:3:1:1 patterns with
// four light modules on one side (outside the symbol counts as light, as the
// quiet zone is), and the departure of the dark share from one half.
int penalty(const std::uint8_t* modules, int size);

}  // namespace qrcode
}  // namespace barcode
