#include "barcode/reed_solomon.h"

#include <algorithm>

namespace barcode {

GaloisField256::GaloisField256(unsigned primitive) {
  unsigned value = 1;
  bool repeats = false;
  for (int i = 0; i < 255; ++i) {
    if (i > 0 && value == 1) repeats = true;  // α's order is below 255
    exp_[i] = static_cast<std::uint8_t>(value);
    exp_[i + 255] = static_cast<std::uint8_t>(value);
    log_[value] = static_cast<std::uint8_t>(i);
    value <<= 1;
    if (value & 0x100) value ^= primitive;
    value &= 0xFF;
  }
  valid_ = primitive >= 0x100 && primitive < 0x200 && !repeats && value == 1;
}

ReedSolomonEncoder::ReedSolomonEncoder(const GaloisField256& field, std::size_t eccCount,
                                       unsigned firstRoot)
    : field_(field) {
  // Coefficients highest first, the leading 1 included while building.
  std::vector<std::uint8_t> g{1};
  for (std::size_t i = 0; i < eccCount; ++i) {
    const std::uint8_t root = field.power(firstRoot + static_cast<unsigned>(i));
    std::vector<std::uint8_t> next(g.size() + 1, 0);
    for (std::size_t k = 0; k < g.size(); ++k) {
      next[k] ^= g[k];                                              // g · x
      next[k + 1] ^= field.multiply(g[k], root);                    // g · root (− is + here)
    }
    g = std::move(next);
  }
  generator_.assign(g.begin() + 1, g.end());
}

void ReedSolomonEncoder::encode(const std::uint8_t* data, std::size_t length,
                                std::uint8_t* ecc) const {
  const std::size_t n = generator_.size();
  if (n == 0) return;
  std::fill(ecc, ecc + n, 0);
  // Long division, one data codeword at a time, keeping only the remainder.
  for (std::size_t i = 0; i < length; ++i) {
    const std::uint8_t factor = data[i] ^ ecc[0];
    std::copy(ecc + 1, ecc + n, ecc);
    ecc[n - 1] = 0;
    if (factor == 0) continue;
    for (std::size_t k = 0; k < n; ++k) ecc[k] ^= field_.multiply(generator_[k], factor);
  }
}

std::vector<std::uint8_t> ReedSolomonEncoder::encode(const std::vector<std::uint8_t>& data) const {
  std::vector<std::uint8_t> ecc(generator_.size());
  if (!ecc.empty()) encode(data.data(), data.size(), ecc.data());
  return ecc;
}

}  // namespace barcode
