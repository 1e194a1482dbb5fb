#include <gtest/gtest.h>

#include <memory>

#include "barcode/core.h"

using namespace barcode;

namespace {
struct BufferDeleter {
  void operator()(BitBuffer* bb) const { bk_bitbuffer_destroy(bb); }
};
using Buffer = std::unique_ptr<BitBuffer, BufferDeleter>;
Buffer newBuffer() { return Buffer(bk_bitbuffer_create()); }
}  // namespace

TEST(BitBuffer, NewBufferIsEmpty) {
  auto bb = newBuffer();
  EXPECT_EQ(bk_bitbuffer_len(bb.get()), 0u);
  EXPECT_EQ(bb->capacity, 0u);
  EXPECT_EQ(bk_bitbuffer_buffer(bb.get()), nullptr);
  EXPECT_EQ(bk_bitbuffer_get(bb.get(), 0), 0);
}

TEST(BitBuffer, SetGrowsByTheStatedFormulaAndExtendsLength) {
  auto bb = newBuffer();
  bk_bitbuffer_set(bb.get(), 0, 1);
  EXPECT_EQ(bb->capacity, 1u);  // (0 + 0 + 8) / 8
  EXPECT_EQ(bb->length, 1u);
  bk_bitbuffer_set(bb.get(), 100, 5);
  EXPECT_EQ(bb->capacity, 13u);  // (100 + 0 + 8) / 8
  EXPECT_EQ(bb->length, 101u);
  EXPECT_EQ(bk_bitbuffer_get(bb.get(), 100), 1);
  EXPECT_EQ(bk_bitbuffer_get(bb.get(), 50), 0);
  EXPECT_EQ(bk_bitbuffer_get(bb.get(), 101), 0);  // past the end
  EXPECT_EQ(bb->data[12], 0x10);
}

TEST(BitBuffer, NotInvertsWithoutChangingLength) {
  auto bb = newBuffer();
  bk_bitbuffer_not(bb.get(), 3);
  EXPECT_EQ(bb->length, 0u);
  EXPECT_EQ(bb->data[0], 0x08);
  EXPECT_EQ(bk_bitbuffer_get(bb.get(), 3), 0);  // beyond length reads 0
  bk_bitbuffer_set(bb.get(), 4, 0);
  EXPECT_EQ(bk_bitbuffer_get(bb.get(), 3), 1);
}

TEST(BitBuffer, CatIntAppendsLowBitsFirstAndReversedHighBitsFirst) {
  auto bb = newBuffer();
  bk_bitbuffer_cat_int(bb.get(), 0b1101, 4);
  bk_bitbuffer_cat_int_rev(bb.get(), 0b1101, 4);
  const int expected[] = {1, 0, 1, 1, 1, 1, 0, 1};
  ASSERT_EQ(bb->length, 8u);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(bk_bitbuffer_get(bb.get(), i), expected[i]) << i;
}

TEST(BitBuffer, CatIntCountsAreLimitedTo32AndZeroAppendsNothing) {
  auto bb = newBuffer();
  bk_bitbuffer_cat_int(bb.get(), 0xFFFFFFFFu, 0);
  EXPECT_EQ(bb->length, 0u);
  bk_bitbuffer_cat_int(bb.get(), 0x80000001u, 40);
  EXPECT_EQ(bb->length, 32u);
  EXPECT_EQ(bb->capacity, 5u);  // grown once by (40 + 0 + 7) / 8 before appending
  EXPECT_EQ(bk_bitbuffer_get(bb.get(), 0), 1);
  EXPECT_EQ(bk_bitbuffer_get(bb.get(), 31), 1);
  bk_bitbuffer_cat_int_rev(bb.get(), 0x80000000u, 33);
  EXPECT_EQ(bb->length, 64u);
  EXPECT_EQ(bk_bitbuffer_get(bb.get(), 32), 1);  // bit 31 comes first
  EXPECT_EQ(bk_bitbuffer_get(bb.get(), 33), 0);
}

TEST(BarcodeSymbol, NewSymbolIsZeroAndAcceptCopiesTheText) {
  BarcodeSymbol* sym = bk_symbol_create();
  EXPECT_EQ(sym->type, 0);
  EXPECT_EQ(sym->error, 0);
  EXPECT_EQ(sym->code, nullptr);
  EXPECT_EQ(sym->bits, nullptr);
  bk_symbol_accept(sym, "AB\0C", 4);
  EXPECT_EQ(std::string(sym->code, 4), std::string("AB\0C", 4));
  EXPECT_EQ(sym->code[4], '\0');
  ASSERT_NE(sym->bits, nullptr);
  bk_symbol_destroy(sym);
}
