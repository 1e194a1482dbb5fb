#include "barcode/core.h"

#include <cstdlib>
#include <cstring>

namespace barcode {
namespace {

// Grows data to newCapacity bytes, the new bytes zero. Allocation failure
// leaves the buffer as it was.
bool growTo(BitBuffer* bb, std::uint32_t newCapacity) {
  if (newCapacity <= bb->capacity) return true;
  auto* grown = static_cast<std::uint8_t*>(std::realloc(bb->data, newCapacity));
  if (!grown) return false;
  std::memset(grown + bb->capacity, 0, newCapacity - bb->capacity);
  bb->data = grown;
  bb->capacity = newCapacity;
  return true;
}

// Step 1 of the growth rules: room for the bit at pos.
bool ensureBit(BitBuffer* bb, std::uint32_t pos) {
  if (static_cast<std::uint64_t>(pos) < static_cast<std::uint64_t>(bb->capacity) * 8) return true;
  return growTo(bb, (pos + bb->capacity / 2 + 8) / 8);
}

// Step 2: one growth before an append of count bits.
void growForAppend(BitBuffer* bb, std::uint32_t count) {
  if (static_cast<std::uint64_t>(bb->length) + count >= static_cast<std::uint64_t>(bb->capacity) * 8) {
    growTo(bb, bb->capacity + (count + bb->capacity / 2 + 7) / 8);
  }
}

void appendBit(BitBuffer* bb, int value) {
  if (!ensureBit(bb, bb->length)) return;
  std::uint32_t pos = bb->length;
  if (value) {
    bb->data[pos / 8] = static_cast<std::uint8_t>(bb->data[pos / 8] | (1u << (pos % 8)));
  } else {
    bb->data[pos / 8] = static_cast<std::uint8_t>(bb->data[pos / 8] & ~(1u << (pos % 8)));
  }
  ++bb->length;
}

// Whether count more bits fit without growing: after growForAppend they do,
// unless its allocation failed, and appending bit by bit then grows (or
// drops) each bit as appendBit does.
bool hasRoomFor(const BitBuffer* bb, std::uint32_t count) {
  return static_cast<std::uint64_t>(bb->length) + count <= static_cast<std::uint64_t>(bb->capacity) * 8;
}

void appendBitWithinRoom(BitBuffer* bb, std::uint32_t value) {
  const std::uint32_t pos = bb->length++;
  std::uint8_t& byte = bb->data[pos / 8];
  byte = static_cast<std::uint8_t>((byte & ~(1u << (pos % 8))) | (value << (pos % 8)));
}

}  // namespace

BitBuffer* bk_bitbuffer_create() { return new BitBuffer{}; }

void bk_bitbuffer_destroy(BitBuffer* bb) {
  if (!bb) return;
  std::free(bb->data);
  delete bb;
}

std::uint32_t bk_bitbuffer_len(const BitBuffer* bb) { return bb->length; }

std::uint8_t* bk_bitbuffer_buffer(BitBuffer* bb) { return bb->data; }

int bk_bitbuffer_get(const BitBuffer* bb, std::uint32_t pos) {
  if (pos >= bb->length) return 0;
  return (bb->data[pos / 8] >> (pos % 8)) & 1;
}

void bk_bitbuffer_set(BitBuffer* bb, std::uint32_t pos, int value) {
  if (!ensureBit(bb, pos)) return;
  if (value) {
    bb->data[pos / 8] = static_cast<std::uint8_t>(bb->data[pos / 8] | (1u << (pos % 8)));
  } else {
    bb->data[pos / 8] = static_cast<std::uint8_t>(bb->data[pos / 8] & ~(1u << (pos % 8)));
  }
  if (pos >= bb->length) bb->length = pos + 1;
}

void bk_bitbuffer_not(BitBuffer* bb, std::uint32_t pos) {
  if (!ensureBit(bb, pos)) return;
  bb->data[pos / 8] = static_cast<std::uint8_t>(bb->data[pos / 8] ^ (1u << (pos % 8)));
}

void bk_bitbuffer_cat_int(BitBuffer* bb, std::uint32_t value, std::uint32_t count) {
  growForAppend(bb, count);
  if (count > 32) count = 32;
  if (hasRoomFor(bb, count)) {
    for (std::uint32_t i = 0; i < count; ++i) appendBitWithinRoom(bb, (value >> i) & 1u);
    return;
  }
  for (std::uint32_t i = 0; i < count; ++i) appendBit(bb, static_cast<int>((value >> i) & 1u));
}

void bk_bitbuffer_cat_int_rev(BitBuffer* bb, std::uint32_t value, std::uint32_t count) {
  growForAppend(bb, count);
  if (count > 32) count = 32;
  if (hasRoomFor(bb, count)) {
    for (std::uint32_t i = count; i-- > 0;) appendBitWithinRoom(bb, (value >> i) & 1u);
    return;
  }
  for (std::uint32_t i = count; i-- > 0;) appendBit(bb, static_cast<int>((value >> i) & 1u));
}

BarcodeSymbol* bk_symbol_create() { return new BarcodeSymbol{}; }

void bk_symbol_destroy(BarcodeSymbol* sym) {
  if (!sym) return;
  delete[] sym->code;
  bk_bitbuffer_destroy(sym->bits);
  delete sym;
}

void bk_symbol_accept(BarcodeSymbol* sym, const char* text, std::uint32_t length) {
  sym->code = new char[length + 1];
  if (length) std::memcpy(sym->code, text, length);
  sym->code[length] = '\0';
  sym->bits = bk_bitbuffer_create();
}

}  // namespace barcode
