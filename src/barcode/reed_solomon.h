#pragma once
// Reed-Solomon check codewords over GF(256), the field of 256 elements in
// which QR Code and Data Matrix compute their error correction. The
// symbologies differ in the field's reducing polynomial and in the first
// root of the generator polynomial, so both are parameters.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace barcode {

class GaloisField256 {
 public:
  // primitive: the reducing polynomial with its x^8 term, for example 0x11D
  // (QR Code) or 0x12D (Data Matrix). The element x (2) is the generator α.
  explicit GaloisField256(unsigned primitive);

  // False when the polynomial is not primitive (α does not reach all 255
  // non-zero elements); such a field gives meaningless codes.
  bool valid() const { return valid_; }

  std::uint8_t multiply(std::uint8_t a, std::uint8_t b) const {
    if (a == 0 || b == 0) return 0;
    return exp_[log_[a] + log_[b]];
  }
  // α^exponent.
  std::uint8_t power(unsigned exponent) const { return exp_[exponent % 255]; }

 private:
  std::uint8_t exp_[510] = {};  // doubled so that a sum of two logarithms needs no reduction
  std::uint8_t log_[256] = {};
  bool valid_ = false;
};

class ReedSolomonEncoder {
 public:
  // The generator is the product of (x − α^(firstRoot + i)) for i from 0 to
  // eccCount − 1: QR Code starts at α^0, Data Matrix at α^1. The field must
  // outlive the encoder. eccCount is at least 1.
  ReedSolomonEncoder(const GaloisField256& field, std::size_t eccCount, unsigned firstRoot);

  std::size_t eccCount() const { return generator_.size(); }

  // The eccCount check codewords of length data codewords, first codeword the
  // highest-order coefficient: the remainder of data(x) · x^eccCount divided
  // by the generator.
  void encode(const std::uint8_t* data, std::size_t length, std::uint8_t* ecc) const;
  std::vector<std::uint8_t> encode(const std::vector<std::uint8_t>& data) const;

 private:
  const GaloisField256& field_;
  std::vector<std::uint8_t> generator_;  // monic; the coefficients below x^eccCount, highest first
};

}  // namespace barcode
