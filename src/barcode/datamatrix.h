#pragma once
// Data Matrix ECC 200: the encoder itself is bk_symbol_create_datamatrix
// (encoders.h). These are its steps, open to the tests so that they can
// check the codeword stream apart from the picture.
//
// Flags: none are read. The smallest square symbol that holds the data is
// chosen, and its size fixes the error correction; bits 1, 64 and 128 keep
// their Code 39 meanings elsewhere and mean nothing here.

#include <cstdint>
#include <optional>
#include <vector>

namespace barcode::datamatrix {

// Data codewords in ASCII encodation: a pair of digits in one codeword,
// bytes of 128 and above behind an upper shift. No padding.
std::vector<std::uint8_t> encodeAscii(const char* text, std::uint32_t length);

// Side in modules of the smallest square symbol with room for count data
// codewords; nothing when even 144 x 144 has too little.
std::optional<int> symbolSideFor(std::size_t count);

// The whole codeword stream of the symbol chosen for the text: data,
// padding, then the error correction codewords, blocks interleaved as they
// are placed. Empty when the text does not fit.
std::vector<std::uint8_t> symbolCodewords(const char* text, std::uint32_t length);

}  // namespace barcode::datamatrix
