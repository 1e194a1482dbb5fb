#pragma once
// Code 128.
//
// Every byte is accepted: 0 to 127 directly in code set A or B, 128 to 255
// as FNC4 followed by the byte less 128. The code sets are chosen for the
// fewest codewords over all uses of start codes, code set changes, the
// one-character shift between A and B and set C digit pairs (a shortest
// path over positions and code sets). A shift is not combined with FNC4
// (readers disagree on the order of the two), and FNC4 is always the
// single-character form, never the two-FNC4 latch. An empty text is error 1.
//
// The symbol is the start code, the data, the modulo-103 check character
// and the stop pattern with its final bar. The text kept is the input
// unchanged. Flags: none are read (the element widths are fixed and the
// check character is part of every symbol).

#include <cstdint>
#include <vector>

#include "barcode/encoders.h"

namespace barcode {

// The codewords of the shortest encoding of text: the start code, the data
// codewords and the check character, without the stop pattern. Empty for an
// empty text.
std::vector<int> bk_code128_codewords(const char* text, std::uint32_t length);

}  // namespace barcode
