#pragma once
// Pieces shared by the linear encoders: runs of modules, the narrow and wide
// elements of the two-width symbologies (Code 11, Codabar, ITF, MSI) and
// check characters weighted from the right (Code 11, Code 93).

#include <cstdint>
#include <vector>

#include "barcode/core.h"

namespace barcode {

struct ElementWidths {
  std::uint32_t narrow, wide;
};

// FLAG_RATIO_2_5: narrow 2 modules, wide 5; else FLAG_RATIO_3: 1 and 3;
// else 1 and 2.
ElementWidths elementWidthsFor(int flags);

void appendRun(BitBuffer* bits, bool dark, std::uint32_t modules);

// Appends count elements of a character, a bar first and then alternately a
// space and a bar, from bit count - 1 of pattern down to bit 0 (a set bit is
// a wide element), then a narrow space unless it is the last character.
void appendCharacter(BitBuffer* bits, unsigned pattern, int count, ElementWidths widths, bool last);

// The values weighted 1, 2, ... from the rightmost, the weight starting
// again at 1 after maxWeight, summed modulo modulus.
int weightedCheck(const std::vector<int>& values, int maxWeight, int modulus);

}  // namespace barcode
