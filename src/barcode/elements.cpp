#include "barcode/elements.h"

namespace barcode {

ElementWidths elementWidthsFor(int flags) {
  if (flags & FLAG_RATIO_2_5) return {2, 5};
  if (flags & FLAG_RATIO_3) return {1, 3};
  return {1, 2};
}

void appendRun(BitBuffer* bits, bool dark, std::uint32_t modules) {
  bk_bitbuffer_cat_int(bits, dark ? 0xFFFFFFFFu : 0u, modules);
}

void appendCharacter(BitBuffer* bits, unsigned pattern, int count, ElementWidths widths, bool last) {
  for (int e = count - 1; e >= 0; --e)
    appendRun(bits, (count - 1 - e) % 2 == 0, (pattern >> e) & 1u ? widths.wide : widths.narrow);
  if (!last) appendRun(bits, false, widths.narrow);
}

int weightedCheck(const std::vector<int>& values, int maxWeight, int modulus) {
  int sum = 0;
  int weight = 1;
  for (std::size_t i = values.size(); i-- > 0;) {
    sum += weight * values[i];
    weight = weight == maxWeight ? 1 : weight + 1;
  }
  return sum % modulus;
}

}  // namespace barcode
