#include "barcode/reed_solomon.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

using barcode::GaloisField256;
using barcode::ReedSolomonEncoder;

namespace {

// c(x) at α^k, first codeword the highest-order coefficient (Horner).
std::uint8_t evaluate(const GaloisField256& field, const std::vector<std::uint8_t>& c, unsigned k) {
  const std::uint8_t x = field.power(k);
  std::uint8_t y = 0;
  for (std::uint8_t coefficient : c) y = field.multiply(y, x) ^ coefficient;
  return y;
}

}  // namespace

TEST(GaloisField256, KnowsPrimitivePolynomialsFromMerelyIrreducibleOnes) {
  EXPECT_TRUE(GaloisField256(0x11D).valid());   // QR Code
  EXPECT_TRUE(GaloisField256(0x12D).valid());   // Data Matrix
  EXPECT_FALSE(GaloisField256(0x11B).valid());  // irreducible, but x has order 51 only
  EXPECT_FALSE(GaloisField256(0x1D).valid());   // no x^8 term
}

TEST(GaloisField256, MultiplicationMatchesCarrylessProductReduced) {
  for (unsigned poly : {0x11Du, 0x12Du}) {
    GaloisField256 field(poly);
    for (unsigned a = 0; a < 256; a += 7)
      for (unsigned b = 0; b < 256; b += 5) {
        unsigned product = 0;
        for (int i = 0; i < 8; ++i)
          if ((b >> i) & 1u) product ^= a << i;
        for (int i = 15; i >= 8; --i)
          if ((product >> i) & 1u) product ^= poly << (i - 8);
        ASSERT_EQ(field.multiply(static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(b)), product)
            << std::hex << poly << " " << a << " * " << b;
      }
  }
}

// Version 1-M, "01234567": the worked example of the QR Code standard.
TEST(ReedSolomonEncoder, QrCodeWorkedExample) {
  GaloisField256 field(0x11D);
  ReedSolomonEncoder rs(field, 10, 0);
  const std::vector<std::uint8_t> data{0x10, 0x20, 0x0C, 0x56, 0x61, 0x80, 0xEC, 0x11,
                                       0xEC, 0x11, 0xEC, 0x11, 0xEC, 0x11, 0xEC, 0x11};
  EXPECT_EQ(rs.encode(data),
            (std::vector<std::uint8_t>{0xA5, 0x24, 0xD4, 0xC1, 0xED, 0x36, 0xC7, 0x87, 0x2C, 0x55}));
}

// "123456" in Data Matrix 10 × 10: the worked example of the Data Matrix standard.
TEST(ReedSolomonEncoder, DataMatrixWorkedExample) {
  GaloisField256 field(0x12D);
  ReedSolomonEncoder rs(field, 5, 1);
  EXPECT_EQ(rs.encode({142, 164, 186}), (std::vector<std::uint8_t>{114, 25, 5, 88, 102}));
}

// Every codeword (data then check codewords) must vanish at each root of the
// generator, and a single changed codeword must not.
TEST(ReedSolomonEncoder, CodewordsVanishAtTheGeneratorRoots) {
  struct Case {
    unsigned poly;
    unsigned firstRoot;
    std::size_t ecc;
    std::size_t data;
  };
  const Case cases[] = {{0x11D, 0, 7, 19},  {0x11D, 0, 30, 118}, {0x11D, 0, 68, 1},
                        {0x12D, 1, 5, 3},   {0x12D, 1, 62, 156}, {0x11D, 0, 1, 200}};
  std::mt19937 random(1234);
  for (const Case& c : cases) {
    GaloisField256 field(c.poly);
    ReedSolomonEncoder rs(field, c.ecc, c.firstRoot);
    ASSERT_EQ(rs.eccCount(), c.ecc);
    std::vector<std::uint8_t> word(c.data);
    for (auto& b : word) b = static_cast<std::uint8_t>(random());
    const std::vector<std::uint8_t> ecc = rs.encode(word);
    word.insert(word.end(), ecc.begin(), ecc.end());
    for (std::size_t i = 0; i < c.ecc; ++i)
      EXPECT_EQ(evaluate(field, word, c.firstRoot + static_cast<unsigned>(i)), 0)
          << "poly " << c.poly << " ecc " << c.ecc << " root " << i;
    word[word.size() / 2] ^= 0x5A;
    bool anyNonZero = false;
    for (std::size_t i = 0; i < c.ecc; ++i)
      anyNonZero |= evaluate(field, word, c.firstRoot + static_cast<unsigned>(i)) != 0;
    EXPECT_TRUE(anyNonZero);
  }
}
